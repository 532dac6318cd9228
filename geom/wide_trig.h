// The cosine and sine of an angle in [0, 2pi], and the angle of a
// direction, in the wide type without the C library: a reduction by
// multiples of pi/2 in three parts and two short polynomials; an octant
// reduction, a table of atan(k / 64) and a short series. The results are
// within kWideTrigError and kWideAtanError of the true values; they are not
// the library's bits, so a caller uses them only where it can show that its
// own result, rounded to double, does not depend on the difference (the
// segment rule's crossings do so, and take the library's values wherever
// they cannot).
#pragma once

#include <cmath>

#include "geom/MyFunc.h"

// A bound on the distance of WideCosSin's cosine and sine from the true
// values: 2.5 units of 2^-64. The error analysis below gives at most 2.0
// units for the sine and 2.37 for the cosine; the unit test sweeps a million
// angles and the runs around every multiple of pi/4 against a reference of
// 113 bits and asserts it. The segment rule's certificate (CertainMeet)
// rests on this bound.
inline constexpr JwwWide kWideTrigError = 0x1.4p-63L;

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
// Reduction. n = the integer nearest 2h/pi (the count of the odd multiples
// of pi/4, rounded to double, below h; an n off by one at a boundary only
// takes |r| a hair past pi/4), r = h - n pi/2:
// - n P1 is exact: P1 has 50 significant bits and n <= 4 adds at most 2.
// - h - n P1 is exact: for n >= 1, h > 0.78, so h is a multiple of 2^-53,
//   and so is n P1 (a multiple of 2^-49); their difference is below 1 in
//   magnitude, so it has at most 53 significant bits. For n = 0 it is h.
// - n P2 is exact (56 + 2 bits); subtracting it rounds once, and
//   subtracting n P3 (below 2^-111, itself rounded by less than 2^-175 at
//   compile time)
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
// the correction terms r z S(z) and z C(z) are below 0.081 and 0.294 in
// magnitude (at |r| = 0.786). Their relative errors, in units of 2^-64:
// z = r^2 rounds once (1), each product once more (1 each), and S(z) and
// C(z), near 1/6 and 1/2, carry the rounding of their leading coefficient
// and the three roundings of Estrin's last additions, half a unit of their
// last place each, plus the small terms' own errors: about 3.1 relative for
// S and 1.75 for C. So at most 1 + 1 + 1 + 3.1 = 6.1 units of 0.081 for the
// sine and 1 + 1 + 1.75 = 3.75 units of 0.294 for the cosine: 0.49 and 1.1
// units absolute. The final addition rounds by at most half a unit (a
// result below 1). The reduction's error of at most 1 unit moves sin r by
// at most 1 (cos r <= 1) and cos r by at most 0.71 (|sin r| <= 0.71). In
// all, at most 1 + 0.49 + 0.5 = 2.0 units for the sine and 0.71 + 1.1 +
// 0.5 + 0.06 (the truncation) = 2.37 for the cosine, below kWideTrigError
// (2.5 units); the unit test measures 1.64. Then the quadrant: exact swaps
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
  // n from h's place among the odd multiples of pi/4 (as doubles), and
  // n P1, n P2, n P3 from a table: the products of the analysis below,
  // without their multiplications on the way to r.
  const int n = (h > 0.7853981633974483) + (h > 2.356194490192345) + (h > 3.9269908169872414) +
                (h > 5.497787143782138);
  static constexpr JwwWide kParts[5][3] = {
      {0, 0, 0},
      {kP1, kP2, kP3},
      {2 * kP1, 2 * kP2, 2 * kP3},
      {3 * kP1, 3 * kP2, 3 * kP3},
      {4 * kP1, 4 * kP2, 4 * kP3},
  };
  const JwwWide* part = kParts[n];
  const JwwWide r = ((static_cast<JwwWide>(h) - part[0]) - part[1]) - part[2];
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
// 2^-61, eight units of 2^-64 (see the analysis below: about 6).
inline constexpr JwwWide kWideAtanError = 0x1p-61L;

namespace wide_trig {

// atan(k / 64) for k = 0 .. 64 as the wide value nearest it and the wide
// value nearest the rest (a 128-bit pair), from a reference of 400 bits.
inline constexpr JwwWide kAtanTable[65][2] = {
    {0x0p+0L, 0x0p+0L},
    {0xfffaaadddb94d5bcp-70L, -0xc39d4dff5044fdbfp-137L},
    {0xffeaaddd4bb12542p-69L, 0xef3aeedbb518c427p-134L},
    {0xbfdc0c2186d14fcfp-68L, 0x8838435877d5bb1cp-134L},
    {0xffaaddb967ef4e37p-68L, -0xd361b48fc747cabbp-134L},
    {0x9facf873e2aceb59p-67L, -0xcc75e881ee326413p-132L},
    {0xbf70c13017887461p-67L, -0xd953030f660f9313p-132L},
    {0xdf1cf5f3783e1befp-67L, 0xe3ca681661cbb3ddp-132L},
    {0xfeadd4d5617b6e33p-67L, -0xdda19d8305ddc422p-133L},
    {0x8f0fd7d821b93726p-66L, -0x85914dacf8bea0ccp-131L},
    {0x9eb77746331362c3p-66L, 0x8ec33a4a06c1fd0bp-131L},
    {0xae4c08f1f6134efbp-66L, -0x95658021e7a42cd8p-131L},
    {0xbdcbda5e72d81134p-66L, 0xf6169f103938e90fp-131L},
    {0xcd35474b643130e8p-66L, -0x9fe184bcb722298bp-131L},
    {0xdc86ba9493051023p-66L, -0x9de5a3e34aad0fd8p-134L},
    {0xebbeaef902b9b38dp-66L, -0xdcbab2e9a0850e31p-131L},
    {0xfadbafc96406eb15p-66L, 0xdb8f3debef442fcbp-131L},
    {0x84ee2cbec31b12c6p-65L, -0xdc6379a3cd50b175p-131L},
    {0x8c5fad185f8bc131p-65L, -0xd6e2dd3901df59ccp-131L},
    {0x93c1b902bf7a2df1p-65L, 0xc8b2480dfc288f49p-134L},
    {0x9b13b9b83f5e5e6ap-65L, -0xe9512d9cb6143360p-131L},
    {0xa25521b615784d45p-65L, 0x86f0ea931171b3c7p-130L},
    {0xa9856cca8e6a4edbp-65L, -0xcc901108104c2e7ep-130L},
    {0xb0a420184e7f0cb2p-65L, -0x95c55c47bfebe07bp-130L},
    {0xb7b0ca0f26f78474p-65L, -0xeab9bdba460376fap-130L},
    {0xbeab025b1d9fbad4p-65L, -0xdde8f536d97ddfb4p-130L},
    {0xc59269ca50d92b6ep-65L, -0xbd1722dc15ebae44p-130L},
    {0xcc66aa2a6b58c33dp-65L, -0x9b3b817ac49920f2p-131L},
    {0xd327761e611fe5b6p-65L, 0x84f92bd2003ce26dp-130L},
    {0xd9d488ed32e3635cp-65L, 0xc3d8e5282018d175p-131L},
    {0xe06da64a764f7c68p-65L, -0xe73849a619cd1ff1p-131L},
    {0xe6f29a19609a84bap-65L, 0xc16ef9c394db8591p-130L},
    {0xed63382b0dda7b45p-65L, 0xdfc88bd978751a07p-130L},
    {0xf3bf5bf8bad1a21dp-65L, -0xb08f9032f2a4180cp-130L},
    {0xfa06e85aa0a0be5cp-65L, 0xcda478fabb91d984p-130L},
    {0x801ce39e0d205c9ap-64L, -0xb252727564d8f4d3p-129L},
    {0x832bf4a6d9867e2ap-64L, 0x96d41396c34a2b82p-129L},
    {0x8630a2dada1ed066p-64L, -0xb05ec4abfb0d720ap-130L},
    {0x892aecdfde9547b5p-64L, 0x94478fc472b4afb9p-132L},
    {0x8c1ad445f3e09b8cp-64L, 0x873b0030c040b242p-129L},
    {0x8f005d5ef7f59f9bp-64L, 0xb906bc2ccb886e8fp-129L},
    {0x91db8f1664f350e2p-64L, 0x8727ce08937010ffp-131L},
    {0x94ac72c9847186f6p-64L, 0xc6279c9fbc5197c8p-131L},
    {0x97731420365e538cp-64L, -0xa85803cc1ca2929bp-129L},
    {0x9a2f80e671bdda20p-64L, 0x844df1c4409fe77ap-129L},
    {0x9ce1c8e6a0b8cdbap-64L, -0x8663b17e8b30ee3ap-132L},
    {0x9f89fdc4f4b7a1edp-64L, -0xe96db3761f1fc40cp-133L},
    {0xa22832dbcadaae09p-64L, -0xda02c7ef390a1e34p-129L},
    {0xa4bc7d1934f70924p-64L, 0xcd43f9522bed64f7p-131L},
    {0xa746f2ddb7602294p-64L, 0xcf6facde5ae9c032p-129L},
    {0xa9c7abdc4830f5c9p-64L, -0xdd2af694830d9814p-129L},
    {0xac3ec0fb997dd6a2p-64L, -0xb93b18b52a0ae218p-129L},
    {0xaeac4c38b4d8c080p-64L, 0xa392f179f2903850p-131L},
    {0xb110688aebdc6f6ap-64L, 0x87acaf1173ed4f6ap-129L},
    {0xb36b31c91f043691p-64L, 0xb20282e888c5f274p-129L},
    {0xb5bcc49059ecc4b0p-64L, -0xe186231438df0551p-133L},
    {0xb8053e2bc2319e74p-64L, -0xd3496ab7bd6eef0bp-130L},
    {0xba44bc7dd470782fp-64L, 0xca9859621285c70cp-129L},
    {0xbc7b5deae98af281p-64L, -0xafbb3fe45fc135c0p-130L},
    {0xbea94144fd049aacp-64L, 0x821e2f3aa94173e8p-131L},
    {0xc0ce85b8ac526641p-64L, -0xec453a7722da0bb6p-129L},
    {0xc2eb4abb661628b6p-64L, -0x9918037473c88c0ap-129L},
    {0xc4ffaffabf8fbd55p-64L, -0xe69785de86c3fbbdp-129L},
    {0xc70bd54ce602ee14p-64L, -0xc1558217b06a0e40p-131L},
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
// in [0, pi/4]; the angle is phi, pi/2 - phi (|y| > |x|), pi - phi (x < 0)
// or pi/2 + phi (both), negated where y < 0: the addition of a pair's high
// part, then of its low part. None cancels: each result is at least phi
// or at least pi/4.
//
// phi: k = the integer nearest 64 n / m (the double quotient only chooses
// k: any k of 0 .. 64 keeps the identity below, and this one keeps
// |n / m - k / 64| <= 1/128 + 2^-52), c = k / 64, and
//   atan(n / m) = atan(c) + atan(u),  u = (n - c m) / (m + c n)
// (the addition formula, valid as c n / m > -1). c m and c n are exact in
// the wide type (7 and 53 significant bits); the subtraction, the addition
// and the division each round once, so u is within 3 * 2^-64 of its value,
// relative, and |u| <= 1/128 + 2^-52 < 2^-6.99. Then
//   atan u = u (1 - z / 3 + z^2 / 5 - z^3 / 7 + z^4 / 9),  z = u^2,
// an alternating series with falling terms: the truncation is below
// u^11 / 11, a relative 2^-69.9 / 11 of u. The polynomial's own rounding
// errors are a few units of 2^-64 of its correction u z P(z), which is
// below 2^-15 of u: negligible. So atan u is within about 3.1 * 2^-64 of
// its value relative to u, and |u| <= phi (for k = 0 they are equal; for
// k >= 1, phi >= atan(1/64) - |u| > 2^-7 > |u|). The table's pair is
// within 2^-128 relative of atan c; the two additions round by at most
// 2^-64 of phi. So phi is within about 4.1 * 2^-64 of atan(n / m),
// relative, and the octant step adds at most 2 * 2^-64 of its result
// (two roundings) while keeping or shrinking phi's relative error: below
// 6.2 * 2^-64 in all, under kWideAtanError (8 units).
inline bool WideAtan2(double y, double x, JwwWide& a) {
  using namespace wide_trig;
  if (!(std::isfinite(x) && std::isfinite(y)) || x == 0 || y == 0) return false;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  const double n = steep ? ax : ay;
  const double m = steep ? ay : ax;
  const int k = static_cast<int>(n / m * 64 + 0.5);
  const JwwWide c = static_cast<JwwWide>(k) * 0.015625L;
  const JwwWide u = (n - c * m) / (m + c * n);
  const JwwWide z = u * u;
  const JwwWide p = (1.0L / 3 - z * (1.0L / 5)) + (z * z) * (1.0L / 7 - z * (1.0L / 9));
  const JwwWide phi = kAtanTable[k][0] + (kAtanTable[k][1] + (u - u * z * p));
  // The octant in one step, (hi + sign phi) + lo from a table, without a
  // branch: phi itself as (0 + phi) + 0, pi/2 - phi, pi - phi, and
  // pi - (pi/2 - phi) as pi/2 + phi; all three negated where y < 0, which
  // negates the result exactly.
  static constexpr JwwWide kOctant[8][3] = {
      {0, 1, 0},           {kHalfPiHi, -1, kHalfPiLo},
      {kPiHi, -1, kPiLo},  {kHalfPiHi, 1, kHalfPiLo},
      {-0.0L, -1, -0.0L},  {-kHalfPiHi, 1, -kHalfPiLo},
      {-kPiHi, 1, -kPiLo}, {-kHalfPiHi, -1, -kHalfPiLo},
  };
  const JwwWide* o = kOctant[steep + 2 * std::signbit(x) + 4 * std::signbit(y)];
  a = (o[0] + o[1] * phi) + o[2];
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
