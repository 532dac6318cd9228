// Plane geometry: distances, direction angles, rotations, the elliptic
// distance and the intersection of a line with a circle or a tilted ellipse.
//
// The arithmetic runs in JwwWide (a 64-bit mantissa). Each routine's result
// is rounded to double, and so are the few intermediate values that the
// algorithm stores as doubles (marked "to double" below); everything else
// stays wide. Arguments passed on to another routine are doubles, so an
// expression handed over as an argument is rounded to double too. Both
// roundings are written as ToDouble so that they stay visible.

#include "geom/MyFunc.h"

#include <cmath>

#include "geom/wide_trig.h"

namespace {

constexpr JwwWide kZeroVector = 1e-10L;  // a shorter direction has angle 0
constexpr JwwWide kGrid = 1e-8L;         // radius, flatness and tangent tolerance
constexpr JwwWide kTwoPi = 6.283185307179586476925286766559005768L;

inline double ToDouble(JwwWide v) {
  return static_cast<double>(v);
}

inline bool Finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Count 0 with the results set to P1 and P2.
inline int Endpoints(double x1, double y1, double x2, double y2, double& ix1, double& iy1,
                     double& ix2, double& iy2) {
  ix1 = x1;
  iy1 = y1;
  ix2 = x2;
  iy2 = y2;
  return 0;
}

// Writes the four results when all are finite and tells whether it did, so
// that no infinity or NaN is ever written as an intersection.
inline bool PutFinite(double a1, double b1, double a2, double b2, double& ix1, double& iy1,
                      double& ix2, double& iy2) {
  if (!Finite(a1, b1, a2, b2)) return false;
  ix1 = a1;
  iy1 = b1;
  ix2 = a2;
  iy2 = b2;
  return true;
}

// The cosine and sine of a turn. A routine that turns several points by the
// same angle takes them once: the same functions of the same argument, so
// every turned point comes out as if each had taken its own.
struct TTurn {
  JwwWide C, S;
};
inline TTurn TurnOf(double angle) {
  return {std::cos(static_cast<JwwWide>(angle)), std::sin(static_cast<JwwWide>(angle))};
}

// The turn by -angle from the turn by angle, where kJwwOddTrig allows it:
// the same cosine and the sine negated.
inline TTurn Reverse(TTurn t) {
  return {t.C, -t.S};
}

// (c (x - cx) + cx) - s (y - cy)
inline double TurnX(double x, double y, double cx, double cy, TTurn t) {
  return ToDouble((t.C * (static_cast<JwwWide>(x) - cx) + cx) -
                  t.S * (static_cast<JwwWide>(y) - cy));
}
// (s (x - cx) + cy) + c (y - cy)
inline double TurnY(double x, double y, double cx, double cy, TTurn t) {
  return ToDouble((t.S * (static_cast<JwwWide>(x) - cx) + cy) +
                  t.C * (static_cast<JwwWide>(y) - cy));
}

// The flatness that EllipticDist divides by: k, but at least 1e-8.
inline JwwWide DistFlatness(double k) {
  return k < kGrid ? kGrid : static_cast<JwwWide>(k);
}

// No line meets the ellipse: |r| < 1e-8 (or r NaN), or the flatness is
// exactly 0, for which the ellipse's frame does not exist.
inline bool NoCross(double r, double k) {
  return !(std::fabs(static_cast<JwwWide>(r)) >= kGrid) || k == 0;
}

// The sign of q = trunc(D / 1e-8 + 0.5) 1e-8 rounded to double, the snapped
// squared half chord: 1 when q > 0, 0 when q is a zero, -1 when q < 0 or
// NaN.
inline int SnappedSign(JwwWide D) {
  const double q = ToDouble(std::trunc(D / kGrid + 0.5L) * kGrid);
  if (!(q >= 0)) return -1;
  return q > 0 ? 1 : 0;
}

// SnappedSign without the division and the truncation where D lies clearly
// outside the band -3e-8 <= D <= 2e-8. Why: the wide quotient D / 1e-8 is
// within 2^-63 of the exact one, so D > 2e-8 gives D / 1e-8 + 0.5 > 2.49,
// a truncation of at least 2 and q >= 2e-8 > 0; D < -3e-8 gives at most
// -2.49, a truncation of at most -2 and q <= -2e-8 < 0. An infinite D falls
// on its side (q is that infinity); a NaN fails both tests and takes the
// snapped path, as every D inside the band does.
inline int SnapSign(JwwWide D) {
  if (D > 2 * kGrid) return 1;
  if (D < -3 * kGrid) return -1;
  return SnappedSign(D);
}

// The crossing's half chord once the turned start's y, ry, is known: the
// count of meeting points (0 for a miss, NaN from a non-finite input
// counting as one too; 1 at a snapped touch; else 2), with t the half
// chord (0 at a touch) and d the line's offset from the centre across it,
// both rounded to double. kClearSign as for MeetAlong.
template <bool kClearSign>
inline int HalfChord(double ry, double cy, double r, double& t, double& d) {
  const JwwWide across = static_cast<JwwWide>(ry) - cy;
  const JwwWide D = static_cast<JwwWide>(r) * r - across * across;
  const int sign = kClearSign ? SnapSign(D) : SnappedSign(D);
  t = 0;
  d = ToDouble(across);  // to double
  if (sign < 0) return 0;
  if (sign == 0) return 1;
  t = ToDouble(std::sqrt(D));  // of the unsnapped D; to double
  return 2;
}

// The box of the angle's certificate, relative to the angle: 11 units of
// 2^-64; see CertainVecAngle.
constexpr JwwWide kAngleBox = 0x1.6p-61L;
static_assert(kAngleBox > kWideAtanError + 0x1p-63L, "the box must hold the library's angle");

// VecAngle(dx, dy) from WideAtan2 where its rounding to double is certain:
// true with h set to VecAngle's result, else false. Why it is the same:
// WideAtan2 is within kWideAtanError (8 units of 2^-64) of the true angle
// and glibc's wide atan2l within one unit of its last place, 2^-63, both
// relative, so the library's value lies within 10 units of |a| of ours.
// The box a -+ w, w = |a| 11 units rounded to the wide type (by at most
// 2^-64 of w), holds it with most of a unit to spare; rounding a - w and
// a + w loses nothing (the library's value is a wide number inside them,
// and a rounding to nearest is monotone and keeps it). The rounding to
// double is monotone, so where both ends round to one double, not a zero
// (a result in the double's subnormal range or below), the library's angle
// rounds to it too, and the rest of VecAngle (+2pi for a negative angle) is
// the same step on the same double. o is the octant of (dx, dy), both
// finite and nonzero.
//
// The result does not wait for the certificate: where lo and hi are one
// double, a (between a - w and a + w, and a wide number) rounds to it too,
// so h is rounded from a itself while the box is checked beside it, and
// only the test waits for the box. The step by 2pi takes no branch: a
// drawing's segments point up and down alike, and the mispredicted branch
// cost about 3 % of the crossing. With dx and dy nonzero, WideAtan2Of gives
// a the sign of dy, the octant's bit 2 (its phi is positive, and where
// y < 0 the result is negated), and the rounding keeps that sign; so where
// lo is kept, ToDouble(a) = lo is below 0 exactly when that bit is set:
// there ToDouble(a) + 2pi is VecAngle's step, and elsewhere the wide sum
// ToDouble(a) + 0 is that double again, which its rounding keeps.
inline bool CertainAngleOf(const TWideOctant& o, double& h) {
  static constexpr JwwWide kWrap[2] = {0, kTwoPi};
  const JwwWide a = WideAtan2Of(o);
  const double angle = ToDouble(ToDouble(a) + kWrap[o.Index >> 2]);
  const JwwWide w = std::fabs(a) * kAngleBox;
  const double lo = ToDouble(a - w);
  if (!(lo == ToDouble(a + w) && lo != 0)) return false;
  h = angle;
  return true;
}

// CertainAngleOf for any dx and dy: the zero vector's angle 0, and false
// where WideAtan2 declines.
inline bool CertainVecAngle(double dx, double dy, double& h) {
  if (std::fabs(dx) < kZeroVector && std::fabs(dy) < kZeroVector) {
    h = 0;
    return true;
  }
  TWideOctant o;
  if (dx == 0 || dy == 0 || !WideOctantOf(dy, dx, o)) return false;
  return CertainAngleOf(o, h);
}

// What the crossing needs of the line: the angle h of P1 -> P2, VecAngle's.
inline double LineAngle(double x1, double y1, double x2, double y2) {
  const double dx = ToDouble(static_cast<JwwWide>(x2) - x1);
  const double dy = ToDouble(static_cast<JwwWide>(y2) - y1);
  return VecAngle(dx, dy);
}

// The same angle h with our own turn of it: from CertainAngleOf where that
// is certain, else VecAngle's, and the turn from WideTurnOf. False, with h
// VecAngle's and the turn untouched, where the direction has no octant or
// is shorter than VecAngle's zero vector (whose angle is 0).
inline bool LineAngleOwnTurn(double x1, double y1, double x2, double y2, double& h, TTurn& turn) {
  const double dx = ToDouble(static_cast<JwwWide>(x2) - x1);
  const double dy = ToDouble(static_cast<JwwWide>(y2) - y1);
  TWideOctant o;
  if ((std::fabs(dx) < kZeroVector && std::fabs(dy) < kZeroVector) || !WideOctantOf(dy, dx, o)) {
    h = VecAngle(dx, dy);
    return false;
  }
  if (dx == 0 || dy == 0 || !CertainAngleOf(o, h)) h = VecAngle(dx, dy);
  WideTurnOf(h, o, turn.C, turn.S);
  return true;
}

// LineCircleCross with the line's angle h known. With kOneTurn the turn by
// -h is taken from the turn by h (Reverse), which kJwwOddTrig makes the same
// values; without it each has its own, as the general routines do. With
// kClearSign the snapped half chord's sign is read from D itself wherever D
// lies clearly away from the grid's band (SnapSign). The results are the
// same either way.
template <bool kOneTurn, bool kClearSign>
int MeetAlong(double h, double x1, double y1, double cx, double cy, double r, double& ix1,
              double& iy1, double& ix2, double& iy2) {
  // P1 turned by -h about the centre: RotateY(x1, y1, cx, cy, -h).
  TTurn ahead{};
  if constexpr (kOneTurn) ahead = TurnOf(h);
  const double ry = TurnY(x1, y1, cx, cy, kOneTurn ? Reverse(ahead) : TurnOf(-h));
  double t, d;
  const int count = HalfChord<kClearSign>(ry, cy, r, t, d);
  if (count == 0) return 0;
  if constexpr (!kOneTurn) ahead = TurnOf(h);
  const JwwWide c = ahead.C;
  const JwwWide s = ahead.S;
  const JwwWide tw = t;
  const JwwWide dw = d;
  const double a1 = ToDouble((c * tw + cx) - s * dw);
  const double b1 = ToDouble((s * tw + cy) + c * dw);
  const double a2 = ToDouble((c * -tw + cx) - s * dw);
  const double b2 = ToDouble((s * -tw + cy) + c * dw);
  return PutFinite(a1, b1, a2, b2, ix1, iy1, ix2, iy2) ? count : 0;
}

// --- The crossing with a turn of our own, where it is certain ------------
//
// MeetAlong<true, ...> takes from the turn (c, s) of h only five values,
// each a wide expression rounded to double:
//   ry = ((-s) X + cy) + c Y            X = x1 - cx, Y = y1 - cy (wide)
//   a1 = (c t + cx) + (-s) d,  b1 = (s t + cy) + c d,
//   a2 = (c (-t) + cx) + (-s) d,  b2 = (s (-t) + cy) + c d
// (x - y and x + (-y) are the same operation, and (-s) d = -(s d) exactly).
// Each has the form V(p, q) = (p A + B) + q C, every step rounded to
// nearest in the wide type, and with A, B, C fixed it is monotone in p and
// in q separately: a product p A rises with p when A >= 0 and falls when
// A < 0, and a rounding to nearest never reverses an order. So when the
// library's (c, s) lie within Delta of ours, V at the library's values lies
// between V at the two corners of the box [p - w, p + w] x [q - w, q + w]
// (w >= Delta) chosen by the signs of A and C, and the rounding to double,
// monotone as well, puts the library's rounded V between the corners'
// rounded values. Where those two are one double, not a zero (whose sign
// the order does not tell), that double is the library's result; a NaN
// compares unequal and fails too.
//
// Delta: our values are within kWideTurnError (0.5625 units of 2^-64, the
// proven bound) of the true ones; glibc's wide cosine and sine are accurate
// to one unit in their last place, at most 2^-64 for a value below 1 in
// magnitude (the unit test measures 0.53 units). So the two are within
// Delta = 1.5625 units of each other. The box takes w = 1.625 units: a
// sixteenth of a unit beyond Delta. Rounding the corners
// p +- w to the wide type loses nothing: the library's value L is a wide
// number with p - w <= L <= p + w, and a rounding to nearest is monotone
// and leaves L itself unchanged, so the rounded corners still hold L.
//
// Once ry is certain, D, the sign, t and d are the library's, so the
// four results need only their own boxes. Where any of the five is not
// certain, the caller takes the library's turn and the ordinary path: the
// output is the library's, bit for bit, either way.
constexpr JwwWide kTurnBox = 0x1.ap-64L;
static_assert(kTurnBox >= kWideTurnError + 0x1p-64L, "the box must hold the library's turn");

// The box's half width with the sign of a factor: +w where the factor is
// >= 0 (p + w then raises p A), -w where it is below 0; picked by the sign
// bit of a double with the factor's sign, without a branch. A factor of
// zero makes p A a zero at either corner, so its pick does not matter.
inline JwwWide BoxToward(double factor) {
  static constexpr JwwWide kBox[2] = {kTurnBox, -kTurnBox};
  return kBox[std::signbit(factor)];
}

// (P + B) + Q at a corner. Where B is zero, P + Q: P + 0 is P but for the
// sign of a zero, and a sum that takes it, P and Q both zeros, is a zero,
// which the certificates never keep; so the bounds they keep are the same.
// The crossings' own centre is the origin, so their sums skip the addition.
inline JwwWide CornerSum(JwwWide P, JwwWide B, JwwWide Q) {
  return B == 0 ? P + Q : (P + B) + Q;
}

// V(p, q) = (p A + B) + q C at the corners (p -+ pw, q -+ qw), pw and qw
// from BoxToward of A and C; true with v set when both round to one double
// that is not a zero.
inline bool CertainRound(JwwWide p, JwwWide A, JwwWide pw, JwwWide B, JwwWide q, JwwWide C,
                         JwwWide qw, double& v) {
  const double lo = ToDouble(CornerSum((p - pw) * A, B, (q - qw) * C));
  const double hi = ToDouble(CornerSum((p + pw) * A, B, (q + qw) * C));
  v = lo;
  return lo == hi && lo != 0;
}

// CertainRound of the two meeting points' coordinates V1 = (p t + B) + q C
// and V2 = (p (-t) + B) + q C for t >= 0, from the products at the corners:
// Plo = (p - w) t and Phi = (p + w) t, Qlo and Qhi the products q C at
// q -+ qw; true with v1 and v2 set when each pair of corners rounds to one
// double that is not a zero.
inline bool CertainPair(JwwWide Plo, JwwWide Phi, JwwWide B, JwwWide Qlo, JwwWide Qhi, double& v1,
                        double& v2) {
  const double lo1 = ToDouble(CornerSum(Plo, B, Qlo));
  const double hi1 = ToDouble(CornerSum(Phi, B, Qhi));
  const double lo2 = ToDouble(CornerSum(-Phi, B, Qlo));
  const double hi2 = ToDouble(CornerSum(-Plo, B, Qhi));
  v1 = lo1;
  v2 = lo2;
  return lo1 == hi1 && lo1 != 0 && lo2 == hi2 && lo2 != 0;
}

// MeetAlong<true, kClearSign>(h, ...) from our own turn (c, s) of h: the
// count, with the results written as that routine writes them, or -1 when
// a rounding is not certain (the results are then untouched).
template <bool kClearSign>
int CertainMeet(TTurn turn, double x1, double y1, double cx, double cy, double r, double& ix1,
                double& iy1, double& ix2, double& iy2) {
  const JwwWide c = turn.C;
  const JwwWide s = turn.S;
  // The signs of the wide offsets X and Y are those of their values
  // rounded to double.
  const JwwWide X = static_cast<JwwWide>(x1) - cx;
  const JwwWide Y = static_cast<JwwWide>(y1) - cy;
  double ry;
  if (!CertainRound(-s, X, BoxToward(x1 - cx), cy, c, Y, BoxToward(y1 - cy), ry)) return -1;
  double t, d;
  const int count = HalfChord<kClearSign>(ry, cy, r, t, d);
  if (count == 0) return 0;
  // The corners of a1 and a2, and of b1 and b2, share their products: with
  // t >= 0 the factor t takes +w and -t takes -w, so a1's corners take
  // (c -+ w) t and a2's (c +- w)(-t) = -((c +- w) t) exactly (x - (-w) is
  // x + w, and a product's sign is symmetric), and the two share the
  // products of d; likewise b1 and b2. The values are those of
  // CertainRound at each corner, bit for bit.
  const JwwWide tw = t;
  const JwwWide dw = d;
  const JwwWide toward = BoxToward(d);
  double a1, b1, a2, b2;
  if (!CertainPair((c - kTurnBox) * tw, (c + kTurnBox) * tw, cx, (-s - toward) * dw,
                   (-s + toward) * dw, a1, a2) ||
      !CertainPair((s - kTurnBox) * tw, (s + kTurnBox) * tw, cy, (c - toward) * dw,
                   (c + toward) * dw, b1, b2))
    return -1;
  return PutFinite(a1, b1, a2, b2, ix1, iy1, ix2, iy2) ? count : 0;
}

// LineCircleCross, kOneTurn and kClearSign as for MeetAlong. Where the
// library is glibc on x86-64 (kJwwOddTrig, whose error bound the
// certificate above assumes), the one-turn form first tries our own turn.
template <bool kOneTurn, bool kClearSign>
int CircleMeet(double x1, double y1, double x2, double y2, double cx, double cy, double r,
               double& ix1, double& iy1, double& ix2, double& iy2) {
  constexpr bool kOwnTrig = kOneTurn && kJwwOddTrig;
  double h;
  if constexpr (kOwnTrig) {
    TTurn own;
    if (LineAngleOwnTurn(x1, y1, x2, y2, h, own)) {
      const int count = CertainMeet<kClearSign>(own, x1, y1, cx, cy, r, ix1, iy1, ix2, iy2);
      if (count >= 0) return count;
    }
  } else {
    h = LineAngle(x1, y1, x2, y2);
  }
  return MeetAlong<kOneTurn, kClearSign>(h, x1, y1, cx, cy, r, ix1, iy1, ix2, iy2);
}

// EllipticDist once the values that depend on the ellipse alone are known.
double DistIn(double x, double y, double cx, double cy, JwwWide kk, TTurn into) {
  const double ox = TurnX(x, y, cx, cy, into);
  const double oy = TurnY(x, y, cx, cy, into);
  const double u = ToDouble(static_cast<JwwWide>(ox) - cx);         // to double
  const double v = ToDouble((static_cast<JwwWide>(oy) - cy) / kk);  // to double
  return PointDist(u, v, 0, 0);
}

// LineEllipseCross past its degenerate radius and flatness, once the values
// that depend on the ellipse alone are known; kOneTurn and kClearSign as
// for CircleMeet.
template <bool kOneTurn, bool kClearSign>
int CrossIn(double x1, double y1, double x2, double y2, double cx, double cy, double r, double k,
            TTurn into, TTurn back, double& ix1, double& iy1, double& ix2, double& iy2) {
  const JwwWide kw = k;
  const double p1x = ToDouble(static_cast<JwwWide>(x1) - cx);
  const double p1y = ToDouble(static_cast<JwwWide>(y1) - cy);
  const double p2x = ToDouble(static_cast<JwwWide>(x2) - cx);
  const double p2y = ToDouble(static_cast<JwwWide>(y2) - cy);
  const double a1x = TurnX(p1x, p1y, 0, 0, into);
  const double a1y = ToDouble(TurnY(p1x, p1y, 0, 0, into) / kw);  // to double
  const double a2x = TurnX(p2x, p2y, 0, 0, into);
  const double a2y = ToDouble(TurnY(p2x, p2y, 0, 0, into) / kw);  // to double
  if (!Finite(a1x, a1y, a2x, a2y)) return Endpoints(x1, y1, x2, y2, ix1, iy1, ix2, iy2);

  double b1x = a1x, b1y = a1y, b2x = a2x, b2y = a2y;
  const int count =
      CircleMeet<kOneTurn, kClearSign>(a1x, a1y, a2x, a2y, 0, 0, r, b1x, b1y, b2x, b2y);

  const double s1 = ToDouble(b1y * kw);
  const double s2 = ToDouble(b2y * kw);
  const double o1x = ToDouble(static_cast<JwwWide>(TurnX(b1x, s1, 0, 0, back)) + cx);
  const double o1y = ToDouble(static_cast<JwwWide>(TurnY(b1x, s1, 0, 0, back)) + cy);
  const double o2x = ToDouble(static_cast<JwwWide>(TurnX(b2x, s2, 0, 0, back)) + cx);
  const double o2y = ToDouble(static_cast<JwwWide>(TurnY(b2x, s2, 0, 0, back)) + cy);
  return PutFinite(o1x, o1y, o2x, o2y, ix1, iy1, ix2, iy2)
             ? count
             : Endpoints(x1, y1, x2, y2, ix1, iy1, ix2, iy2);
}

// x * 1 + 0 - 0 * y for finite x and y: x, with a zero made +0.
inline double PlusZero(double x) {
  return x == 0 ? 0.0 : x;
}

}  // namespace

// sqrt((x2 - x1)^2 + (y2 - y1)^2). Never overflows inside: the wide type
// holds the square of any double difference; a distance beyond the double
// range comes out as +inf.
double PointDist(double x1, double y1, double x2, double y2) {
  const JwwWide dx = static_cast<JwwWide>(x2) - x1;
  const JwwWide dy = static_cast<JwwWide>(y2) - y1;
  return ToDouble(std::sqrt(dx * dx + dy * dy));
}

// The direction of (dx, dy) in [0, 2pi]. A vector shorter than 1e-10 in both
// components has angle 0. An angle just below 0 can come out as 2pi itself,
// since a + 2pi is rounded to double.
double VecAngle(double dx, double dy) {
  if (std::fabs(dx) < kZeroVector && std::fabs(dy) < kZeroVector) return 0;
  double a = ToDouble(std::atan2(static_cast<JwwWide>(dy), static_cast<JwwWide>(dx)));
  if (a < 0) a = ToDouble(a + kTwoPi);
  return a;
}

// (x, y) turned about (cx, cy) by angle, counter-clockwise. The result may be
// +-inf when the turned point lies beyond the double range.
void RotatePoint(double x, double y, double cx, double cy, double angle, double& ox, double& oy) {
  const TTurn t = TurnOf(angle);
  ox = TurnX(x, y, cx, cy, t);
  oy = TurnY(x, y, cx, cy, t);
}

// The x of RotatePoint alone: (c (x - cx) + cx) - s (y - cy).
double RotateX(double x, double y, double cx, double cy, double angle) {
  return TurnX(x, y, cx, cy, TurnOf(angle));
}

// The y of RotatePoint alone: (s (x - cx) + cy) + c (y - cy).
double RotateY(double x, double y, double cx, double cy, double angle) {
  return TurnY(x, y, cx, cy, TurnOf(angle));
}

// The radius of the ellipse about (cx, cy) with flatness k and tilt that
// passes through (x, y): less than r inside the ellipse of radius r, more
// outside. A flatness below 1e-8 (zero and negative ones included) counts as
// 1e-8. For a point so far across a very flat ellipse that the distance
// exceeds the double range the result is +inf, which still reads as outside.
double EllipticDist(double x, double y, double cx, double cy, double k, double tilt) {
  return DistIn(x, y, cx, cy, DistFlatness(k), TurnOf(-tilt));
}

// The whole line through P1 and P2 against the circle (cx, cy, r).
//
// Count 2: I1 lies ahead of I2 in the direction from P1 to P2. Count 1 (the
// line touches): I1 = I2, the foot of the perpendicular from the centre.
// Count 0: the results are left as the caller passed them.
//
// The squared half chord D = r^2 - dist^2 is snapped to a grid of 1e-8
// before its sign is read, so a line that grazes the circle touches it:
// D >= 0.5e-8 crosses, -1.5e-8 < D < 0.5e-8 touches, anything lower misses.
//
// Degenerate cases: P1 = P2 (both differences below 1e-10) is the horizontal
// line through P1. A radius of 0 or below still works on r^2, so a line
// through the centre touches a circle of radius 0 and r and -r give the same
// circle. Should an intersection fall outside the double range (huge
// coordinates) or the input be non-finite, it counts as no intersection:
// count 0, results untouched; no infinity or NaN is ever written.
int LineCircleCross(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                    double& ix1, double& iy1, double& ix2, double& iy2) {
  return CircleMeet<false, false>(x1, y1, x2, y2, cx, cy, r, ix1, iy1, ix2, iy2);
}

// The whole line through P1 and P2 against the ellipse (cx, cy, r, k, tilt):
// r along the tilt direction, k * r across it.
//
// The points are carried into the ellipse's own frame (turned by -tilt,
// the cross axis divided by k), where the ellipse is the circle of radius r
// about the origin, crossed there with LineCircleCross, and the results are
// carried back. The tangent grid of LineCircleCross therefore applies to r^2
// minus the squared distance measured in that frame.
//
// Count 2: I1 lies ahead of I2 in the direction from P1 to P2 (the frame
// map is affine, so the order survives it). Count 1: I1 = I2. Count 0: the
// results hold P1 and P2 carried into the frame and back again.
//
// Degenerate cases, each giving count 0 with the results set to P1 and P2
// exactly: |r| < 1e-8; a flatness of exactly 0, for which the frame does not
// exist; and any case where a carried point or an intersection falls outside
// the double range (a flatness like 1e-300, huge coordinates) or the input
// is non-finite, so that no infinity or NaN is ever written. A negative
// flatness mirrors the frame and is undone on the way back: it gives the
// ellipse of flatness |k|. P1 = P2 is the horizontal line of the frame,
// which is the line through P1 along the tilt direction.
int LineEllipseCross(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                     double k, double tilt, double& ix1, double& iy1, double& ix2, double& iy2) {
  if (NoCross(r, k)) return Endpoints(x1, y1, x2, y2, ix1, iy1, ix2, iy2);
  return CrossIn<false, false>(x1, y1, x2, y2, cx, cy, r, k, TurnOf(-tilt), TurnOf(tilt), ix1, iy1,
                               ix2, iy2);
}

// --- The same routines for many segments against one curve --------------
//
// Each value stored here is the expression the general routine evaluates on
// every call, with the same operands: the prepared routines hand them to the
// same code (DistIn, CrossIn), so their results are the general ones.

TPreparedEllipse PrepareEllipse(double cx, double cy, double r, double k, double tilt) {
  TPreparedEllipse e;
  e.Cx = cx;
  e.Cy = cy;
  e.R = r;
  e.K = k;
  e.Tilt = tilt;
  const TTurn into = TurnOf(-tilt);
  const TTurn back = TurnOf(tilt);
  e.IntoC = into.C;
  e.IntoS = into.S;
  e.BackC = back.C;
  e.BackS = back.S;
  e.DistK = DistFlatness(k);
  e.NoCross = NoCross(r, k);
  return e;
}

int LineEllipseCross(const TPreparedEllipse& e, double x1, double y1, double x2, double y2,
                     double& ix1, double& iy1, double& ix2, double& iy2) {
  if (e.NoCross) return Endpoints(x1, y1, x2, y2, ix1, iy1, ix2, iy2);
  return CrossIn<kJwwOddTrig, true>(x1, y1, x2, y2, e.Cx, e.Cy, e.R, e.K, {e.IntoC, e.IntoS},
                                    {e.BackC, e.BackS}, ix1, iy1, ix2, iy2);
}

double EllipticDist(const TPreparedEllipse& e, double x, double y) {
  return DistIn(x, y, e.Cx, e.Cy, e.DistK, {e.IntoC, e.IntoS});
}

// --- The circle without tilt ---------------------------------------------
//
// The common curve is a circle, or a circular arc: flatness exactly 1, tilt
// 0. LineEllipseCross and EllipticDist then turn every point by an angle of
// zero, whose cosine is exactly 1 and whose sine is a zero; the two routines
// below are their arithmetic written out for those values, without the
// wide-type turns. Each step is the same operation on the same operands in
// the same type, so the results are the same bit for bit; only the sign of
// a zero can differ where the turn produced +0 from -0, which is reproduced
// where it reaches another routine (PlusZero) and is invisible elsewhere (a
// square). Finite arguments only.

// LineEllipseCross with k = 1 and tilt = 0; the results are written only
// when the count is not 0.
int CircleCross(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                double& ix1, double& iy1, double& ix2, double& iy2) {
  if (!(std::fabs(static_cast<JwwWide>(r)) >= kGrid)) return 0;
  // Into the frame: the offsets, turned by 0 and divided by 1.
  const double a1x = PlusZero(ToDouble(static_cast<JwwWide>(x1) - cx));
  const double a1y = PlusZero(ToDouble(static_cast<JwwWide>(y1) - cy));
  const double a2x = PlusZero(ToDouble(static_cast<JwwWide>(x2) - cx));
  const double a2y = PlusZero(ToDouble(static_cast<JwwWide>(y2) - cy));
  if (!Finite(a1x, a1y, a2x, a2y)) return 0;
  double b1x = a1x, b1y = a1y, b2x = a2x, b2y = a2y;
  const int count = CircleMeet<kJwwOddTrig, true>(a1x, a1y, a2x, a2y, 0, 0, r, b1x, b1y, b2x, b2y);
  if (count == 0) return 0;
  // Back: times 1, turned by 0, plus the centre.
  const double o1x = ToDouble(static_cast<JwwWide>(PlusZero(b1x)) + cx);
  const double o1y = ToDouble(static_cast<JwwWide>(PlusZero(b1y)) + cy);
  const double o2x = ToDouble(static_cast<JwwWide>(PlusZero(b2x)) + cx);
  const double o2y = ToDouble(static_cast<JwwWide>(PlusZero(b2y)) + cy);
  return PutFinite(o1x, o1y, o2x, o2y, ix1, iy1, ix2, iy2) ? count : 0;
}

// The test seam of the angle from WideAtan2 (see CertainVecAngle).
bool VecAngleOwnTrig(double dx, double dy, double& h) {
  return CertainVecAngle(dx, dy, h);
}

// The test seam of the crossing with our own turn (see CertainMeet).
int CircleCrossOwnTurn(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                       double& ix1, double& iy1, double& ix2, double& iy2) {
  TTurn own;
  double h;
  if (!LineAngleOwnTurn(x1, y1, x2, y2, h, own)) return -1;
  return CertainMeet<true>(own, x1, y1, cx, cy, r, ix1, iy1, ix2, iy2);
}

// EllipticDist with k = 1 and tilt = 0: the point turned by 0 about the
// centre, its offset, and PointDist of that offset from (0, 0).
double CircleDist(double x, double y, double cx, double cy) {
  const double ox = ToDouble((static_cast<JwwWide>(x) - cx) + cx);
  const double oy = ToDouble(static_cast<JwwWide>(cy) + (static_cast<JwwWide>(y) - cy));
  const double u = ToDouble(static_cast<JwwWide>(ox) - cx);
  const double v = ToDouble(static_cast<JwwWide>(oy) - cy);
  const JwwWide du = static_cast<JwwWide>(0) - u;
  const JwwWide dv = static_cast<JwwWide>(0) - v;
  return ToDouble(std::sqrt(du * du + dv * dv));
}
