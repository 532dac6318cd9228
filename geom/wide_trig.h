// The cosine and sine of an angle in [0, 2pi], and the angle of a
// direction, in the wide type without the C library: a reduction by
// multiples of pi/2 in three parts and two short polynomials; an octant
// reduction, a table of atan(k / 16) and a short series. The results are
// within kWideTrigError and kWideAtanError of the true values; they are not
// the library's bits, so a caller uses them only where it can show that its
// own result, rounded to double, does not depend on the difference (the
// segment rule's crossings do so, and take the library's values wherever
// they cannot).
#pragma once

#include <cmath>

#include "geom/MyFunc.h"

// A bound on the distance of WideCosSin's cosine and sine from the true
// values: 2^-62, four units of 2^-64. The error analysis below gives less
// than 2.5 units; the unit test sweeps a million angles and the runs around
// every multiple of pi/4 against a reference of 113 bits and asserts it.
inline constexpr JwwWide kWideTrigError = 0x1p-62L;

namespace wide_trig {

// pi/2 = P1 + P2 + P3 + e with |e| < 1.1e-54. P1 is pi/2 cut to 50
// significant bits and P2 the rest cut to 56, so that n P1 and n P2 are
// exact for the n (0 to 4) used; P3 is the rest rounded to the wide type.
inline constexpr JwwWide kP1 = 0xc90fdaa22168c000p-63L;
inline constexpr JwwWide kP2 = 0x8d313198a2e03700p-117L;
inline constexpr JwwWide kP3 = 0xe68948127044533ep-178L;
// The largest double not above 2pi.
inline constexpr double kTwoPiDouble = 6.283185307179586;

// 1 / k! for the Taylor series; k! is exact in the wide type for k <= 20,
// so each constant is one correctly rounded division at compile time.
inline constexpr JwwWide InvFact(int k) {
  JwwWide f = 1;
  for (int i = 2; i <= k; ++i) f *= i;
  return 1 / f;
}

}  // namespace wide_trig

// cos h and sin h for a double h with 0 <= h <= 2pi (-0 included), within
// kWideTrigError each; false, with c and s untouched, for anything else
// (negative, above 2pi, NaN).
//
// Reduction. n = the integer nearest 2h/pi (computed in double; an n off by
// one at a boundary only takes |r| a hair past pi/4), r = h - n pi/2:
// - n P1 is exact: P1 has 50 significant bits and n <= 4 adds at most 2.
// - h - n P1 is exact: for n >= 1, h > 0.78, so h is a multiple of 2^-53,
//   and so is n P1 (a multiple of 2^-49); their difference is below 1 in
//   magnitude, so it has at most 53 significant bits. For n = 0 it is h.
// - n P2 is exact (56 + 2 bits); subtracting it rounds once, and
//   subtracting n P3 (below 2^-111, itself rounded by less than 2^-175)
//   rounds once more: two half-units of the last place of a value below
//   0.79, under 2^-64 together, plus n |e|.
// So |r_computed - r| < 2^-64 + 5e-54, and |r| <= 0.786.
//
// Polynomials on |r| <= 0.786, with z = r^2:
//   sin r = r + r z (-1/3! + z (1/5! - ... + z (1/19!)))   (through r^19)
//   cos r = 1 + z (-1/2! + z (1/4! - ... + z (1/18!)))     (through r^18)
// The series alternate with falling terms, so the truncation is below the
// first term left out: r^21 / 21! < 1.3e-22 < 2^-72 for the sine and
// r^20 / 20! < 3.4e-21 < 2^-67 for the cosine. Evaluated in the wide type
// (by Estrin's scheme, the same terms as Horner's rule in another order):
// the correction terms r z S(z) and z C(z) are below 0.081 and 0.309 in
// magnitude, each with a relative error of at most about 4 units of 2^-64
// (z, the rounded coefficients, the steps, the products), so at most 0.33
// and 1.24 units of 2^-64 in absolute value; the final addition rounds by
// at most half a unit (a result below 1). The reduction's error of at most
// 1 unit moves sin r by at most 1 (cos r <= 1) and cos r by at most 0.71
// (|sin r| <= 0.71). In all, at most 1 + 0.33 + 0.5 = 1.83 units for the
// sine and 0.71 + 1.24 + 0.5 = 2.45 for the cosine, below kWideTrigError
// (4 units); the unit test measures 1.64. Then the quadrant: exact swaps
// and negations.
//
// h = +-0 gives (1, h) exactly, the library's values.
inline bool WideCosSin(double h, JwwWide& c, JwwWide& s) {
  using namespace wide_trig;
  if (!(h >= 0 && h <= kTwoPiDouble)) return false;
  if (h == 0) {
    c = 1;
    s = h;
    return true;
  }
  const int n = static_cast<int>(h * 0.63661977236758134 + 0.5);  // 2/pi
  const JwwWide nw = n;
  const JwwWide r = ((static_cast<JwwWide>(h) - nw * kP1) - nw * kP2) - nw * kP3;
  const JwwWide z = r * r;
  const JwwWide z2 = z * z;
  const JwwWide z4 = z2 * z2;
  // The polynomials in z by Estrin's scheme (pairs, then pairs of pairs),
  // which shortens the chain of dependent steps; the terms and their
  // rounding errors are those of Horner's rule in another order.
  const JwwWide ps =
      ((InvFact(3) - z * InvFact(5)) + z2 * (InvFact(7) - z * InvFact(9))) +
      z4 * (((InvFact(11) - z * InvFact(13)) + z2 * (InvFact(15) - z * InvFact(17))) +
            z4 * InvFact(19));
  const JwwWide pc =
      ((InvFact(2) - z * InvFact(4)) + z2 * (InvFact(6) - z * InvFact(8))) +
      z4 * (((InvFact(10) - z * InvFact(12)) + z2 * (InvFact(14) - z * InvFact(16))) +
            z4 * InvFact(18));
  const JwwWide sr = r - r * z * ps;
  const JwwWide cr = 1 - z * pc;
  // Quadrant n: (cos, sin) = (cr, sr), (-sr, cr), (-cr, -sr), (sr, -cr).
  const bool odd = (n & 1) != 0;
  const JwwWide cm = odd ? sr : cr;
  const JwwWide sm = odd ? cr : sr;
  c = ((n + 1) & 2) != 0 ? -cm : cm;
  s = (n & 2) != 0 ? -sm : sm;
  return true;
}

// A bound on |WideAtan2(y, x) - atan2(y, x)| relative to the result:
// 2^-61, eight units of 2^-64 (see the analysis below: less than 6).
inline constexpr JwwWide kWideAtanError = 0x1p-61L;

namespace wide_trig {

// atan(k / 16) for k = 0 .. 16 as the wide value nearest it and the wide
// value nearest the rest (a 128-bit pair), from a reference of 400 bits.
inline constexpr JwwWide kAtanTable[17][2] = {
    {0x0p+0L, 0x0p+0L},
    {0xffaaddb967ef4e37p-68L, -0xd361b48fc747cabbp-134L},
    {0xfeadd4d5617b6e33p-67L, -0xdda19d8305ddc422p-133L},
    {0xbdcbda5e72d81134p-66L, 0xf6169f103938e90fp-131L},
    {0xfadbafc96406eb15p-66L, 0xdb8f3debef442fcbp-131L},
    {0x9b13b9b83f5e5e6ap-65L, -0xe9512d9cb6143360p-131L},
    {0xb7b0ca0f26f78474p-65L, -0xeab9bdba460376fap-130L},
    {0xd327761e611fe5b6p-65L, 0x84f92bd2003ce26dp-130L},
    {0xed63382b0dda7b45p-65L, 0xdfc88bd978751a07p-130L},
    {0x832bf4a6d9867e2ap-64L, 0x96d41396c34a2b82p-129L},
    {0x8f005d5ef7f59f9bp-64L, 0xb906bc2ccb886e8fp-129L},
    {0x9a2f80e671bdda20p-64L, 0x844df1c4409fe77ap-129L},
    {0xa4bc7d1934f70924p-64L, 0xcd43f9522bed64f7p-131L},
    {0xaeac4c38b4d8c080p-64L, 0xa392f179f2903850p-131L},
    {0xb8053e2bc2319e74p-64L, -0xd3496ab7bd6eef0bp-130L},
    {0xc0ce85b8ac526641p-64L, -0xec453a7722da0bb6p-129L},
    {0xc90fdaa22168c235p-64L, -0xece675d1fc8f8cbbp-130L},
};
// pi and pi/2 as such pairs.
inline constexpr JwwWide kPiHi = 0xc90fdaa22168c235p-62L, kPiLo = -0xece675d1fc8f8cbbp-128L;
inline constexpr JwwWide kHalfPiHi = 0xc90fdaa22168c235p-63L;
inline constexpr JwwWide kHalfPiLo = -0xece675d1fc8f8cbbp-129L;

}  // namespace wide_trig

// atan2(y, x) for finite, nonzero doubles x and y, within kWideAtanError
// of it relative to the result; false, with a untouched, where either is a
// zero, an infinity or a NaN.
//
// Octants: with n = min(|x|, |y|) and m = max(|x|, |y|), phi = atan(n / m)
// in [0, pi/4]; the angle is phi, pi/2 - phi (|y| > |x|), then pi minus
// that (x < 0), then negated (y < 0), each a subtraction from the pair's
// high part followed by the addition of its low part. None of these subtractions cancels:
// pi/2 - phi >= pi/4 and pi - (an angle <= pi/2) >= pi/2.
//
// phi: k = the integer nearest 16 n / m (the double quotient only chooses
// k: any k of 0 .. 16 keeps the identity below, and this one keeps
// |n / m - k / 16| <= 1/32 + 2^-53), c = k / 16, and
//   atan(n / m) = atan(c) + atan(u),  u = (n - c m) / (m + c n)
// (the addition formula, valid as c n / m > -1). c m and c n are exact in
// the wide type (5 and 53 significant bits); the subtraction, the addition
// and the division each round once, so u is within 3 * 2^-64 of its value,
// relative, and |u| <= (1/32 + 2^-53) / (1 + c n / m) < 2^-4.99. Then
//   atan u = u (1 - z / 3 + z^2 / 5 - ... + z^6 / 13),  z = u^2,
// an alternating series with falling terms: the truncation is below
// u^15 / 15, a relative 2^-69.8 / 15 of u. The polynomial's own rounding
// errors are a few units of 2^-64 of its correction u z P(z), which is
// below 2^-10 of u: negligible. So atan u is within about 3.1 * 2^-64 of
// its value relative to u, and |u| <= phi (k = 0) or |u| < phi / 1.9 (for
// k >= 1, phi >= atan(1/32) > 1.9 |u|). The table's pair is within 2^-128
// relative of atan c; the two additions round by at most 2^-64 of phi.
// So phi is within about 4.1 * 2^-64 of atan(n / m), relative, and each
// subtraction from pi/2 or pi (pairs as well) adds at most 2 * 2^-64 of
// its result while shrinking phi's relative error: below 6 * 2^-64 in all.
inline bool WideAtan2(double y, double x, JwwWide& a) {
  using namespace wide_trig;
  if (!(std::isfinite(x) && std::isfinite(y)) || x == 0 || y == 0) return false;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  const double n = steep ? ax : ay;
  const double m = steep ? ay : ax;
  const int k = static_cast<int>(n / m * 16 + 0.5);
  const JwwWide c = static_cast<JwwWide>(k) * 0.0625L;
  const JwwWide u = (n - c * m) / (m + c * n);
  const JwwWide z = u * u;
  const JwwWide z2 = z * z;
  const JwwWide p = ((1.0L / 3 - z * (1.0L / 5)) + z2 * (1.0L / 7 - z * (1.0L / 9))) +
                    z2 * z2 * ((1.0L / 11 - z * (1.0L / 13)));
  JwwWide phi = kAtanTable[k][0] + (kAtanTable[k][1] + (u - u * z * p));
  // pi/2 - phi where steep and pi - phi where x < 0, as (hi + sign phi) + lo
  // from tables, without a branch: the other entry, (0 + phi) + 0, is phi
  // exactly, and a product by -1 or 1 is exact.
  static constexpr JwwWide kSign[2] = {1, -1};
  static constexpr JwwWide kHalfPi[2][2] = {{0, 0}, {kHalfPiHi, kHalfPiLo}};
  static constexpr JwwWide kPi[2][2] = {{0, 0}, {kPiHi, kPiLo}};
  phi = (kHalfPi[steep][0] + kSign[steep] * phi) + kHalfPi[steep][1];
  const bool west = std::signbit(x);
  phi = (kPi[west][0] + kSign[west] * phi) + kPi[west][1];
  a = kSign[std::signbit(y)] * phi;
  return true;
}

// A test seam: VecAngle(dx, dy) computed from WideAtan2, as the circle and
// prepared crossings try it first where kJwwOddTrig holds: true with h set,
// or false, with h untouched, where its rounding to double is not certain.
bool VecAngleOwnTrig(double dx, double dy, double& h);

// A test seam: LineCircleCross(x1, ..., r, ...) computed from WideCosSin of
// the line's angle (itself from VecAngleOwnTrig where certain) instead of the library's cosine and
// sine, as the circle and prepared crossings try it first where kJwwOddTrig holds: the count, with
// the results written only when it is not 0, or -1, with the results untouched, where a rounding to
// double is not certain (the crossings then take the library's turn). Finite arguments only.
int CircleCrossOwnTurn(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                       double& ix1, double& iy1, double& ix2, double& iy2);
