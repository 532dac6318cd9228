// The extend-to-curve operation over the drawing store.

#include "app/extend.h"

#include <cmath>
#include <limits>

#include "geom/MyFunc.h"

namespace {

// π in the geometry's wide type.
constexpr JwwWide kPi = 3.141592653589793238462643383279502884L;

// The square of the distance of (x1, y1) and (x2, y2) in plain doubles.
double SquareDist(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return dx * dx + dy * dy;
}

// The square of the point's offset from the curve's centre, in plain
// doubles: the far-outside test and the shortcuts of the inside test and of
// the choice of the endpoint that moves all start from it.
double OffsetSq(const TPreparedCurve& curve, double x, double y) {
  return SquareDist(curve.Ellipse.Cx, curve.Ellipse.Cy, x, y);
}

// Whether the point with the squared offset sq lies so far from the curve's
// centre that it cannot be inside the curve: a cheap test in plain doubles
// that spares most segments of a large selection the wide-type geometry,
// whose answer for such a segment is "unchanged" anyway; FarSquare, which
// makes the threshold, says why it is safe. An offset whose square
// overflows, and a NaN, are never far: they go to the exact path.
bool FarOutside(const TPreparedCurve& curve, double sq) {
  return sq > curve.FarSq && sq <= std::numeric_limits<double>::max();
}

// The far-outside threshold on the squared offset (see TPreparedCurve).
//
// Why a point beyond it is outside: the elliptic distance of a point divides
// its offset across the axis by the flatness (never by less than 1e-8), so
// it is at least the plain distance divided by max(1, |K|). A point inside
// lies within R - 1e-8 in that measure, hence within reach = |R| max(1, |K|)
// in plain distance. The geometry rounds to double a few times, at the scale
// of the coordinates and the centre; a slack of 1e-6 of that scale is far
// beyond any such rounding. So a point is outside once
//   d > reach + 1e-6 (S + d)                                   (*)
// in doubles, with d = fl(sqrt(sq)) the offset's length and
// S = reach + |Cx| + |Cy| (reachScale).
//
// The threshold on sq itself is fl(g^2), g = fl(fl(reach + fl(1e-6 S)) *
// 1.00001). With u = 2^-53 and e the double nearest 1e-6:
// - sq > fl(g^2) for a double sq means sq > g^2 exactly (round to nearest
//   puts g^2 within half a step of fl(g^2), sq is a whole step above it),
//   so sqrt(sq) > g and, g being a double, d >= g.
// - The right side of (*) as doubles compute it is at most
//   (reach + e S + e d)(1 + u)^3, so (*) holds for every d >= g when
//   g (1 - e (1 + u)^3) > (reach + e S)(1 + u)^3; and it does, since
//   g >= (reach + e S)(1 - u)^4 1.00001 and
//   1.00001 (1 - u)^4 (1 - 1.000001e-6) > 1.000008 > (1 + u)^3.
//   Points in the sliver between, 1e-5 wide in relative terms, take the
//   exact path, which gives the same result.
// - g >= 2^-500 keeps every step above in the normal range (no gradual
//   underflow), and g^2 finite means g < 2^512, so no sum above overflows.
//   Otherwise, and for a NaN or infinite reach, FarSq is +inf: nothing is
//   far and every point takes the exact path.
double FarSquare(double reach, double reachScale) {
  const double g = (reach + 1e-6 * reachScale) * 1.00001;
  if (!(g >= 0x1p-500)) return std::numeric_limits<double>::infinity();
  return g * g;  // +inf when it overflows: then too nothing is far
}

// The squares of lo = fl(fl(l (1 - 2^-46)) - M) and hi = fl(fl(l (1 +
// 2^-46)) + M) for the limit l rounded to double and a margin M, the bounds
// of InsideSquares and EllipseSquares (which say why they hold): a square
// below inSq is surely inside, one above outSq (finite) surely not. A limit
// below 2^-400, or a margin that is NaN or infinite, decides nothing (inSq
// 0, outSq +inf); a lo that is not positive decides no point inside; an hi
// whose square overflows decides none outside.
void LimitSquares(double limit, double margin, double& inSq, double& outSq) {
  inSq = 0;
  outSq = std::numeric_limits<double>::infinity();
  if (!(limit >= 0x1p-400) || !std::isfinite(margin)) return;
  const double lo = limit * (1 - 0x1p-46) - margin;
  const double hi = limit * (1 + 0x1p-46) + margin;
  if (lo > 0) inSq = lo * lo;
  outSq = hi * hi;
}

// The squared offsets below which a point is surely inside the circle and
// above which it surely is not (see TPreparedCurve), for the circle
// without tilt: CircleDist(x, y, Cx, Cy) < Limit decided from
// sq = du^2 + dv^2 in doubles, du = fl(x - Cx) and dv = fl(y - Cy)
// (OffsetSq), without the wide-type steps and their square root; CircleDist
// remains for the points in between.
//
// Why: with u = 2^-53, C = |Cx| + |Cy| and each wide step rounded to at
// most 2^-64 relative (plain doubles there would do too: the slack below is
// far larger):
// - CircleDist's offsets u', v' (x - Cx added to the centre and taken off
//   again, each rounded to double) lie within 3.1 u (|x| + |Cx|) and
//   3.1 u (|y| + |Cy|) of du and dv, and |x| + |y| <= C + 1.0001 (|du| +
//   |dv|), so |(u', v')| is within 4.5 u |(du, dv)| + 6.2 u C of |(du, dv)|.
// - Its result e is |(u', v')| (1 + t), |t| <= 1.002 u; and |(du, dv)| is
//   sqrt(sq) (1 + t'), |t'| <= 1.001 u.
// So e < L (the limit) when sqrt(sq) (1 + 5.6 u)(1 + 1.002 u) + 6.3 u C < L,
// and e > L when sqrt(sq) (1 - 5.6 u)(1 - 1.002 u) - 6.3 u C > L. The bounds
//   lo = fl(fl(l (1 - 2^-46)) - fl(C 2^-48)),
//   hi = fl(fl(l (1 + 2^-46)) + fl(C 2^-48)),
// l the limit rounded to double (within u of L), keep more than 120 u L and
// 30 u C beyond those margins after their own roundings; sq < fl(lo^2) means
// sq < lo^2 exactly (round to nearest: sq is a whole step below fl(lo^2),
// lo^2 at most half a step away), so sqrt(sq) < lo; likewise sq > fl(hi^2)
// gives sqrt(sq) > hi for a finite sq (an overflowed one goes to CircleDist).
// A limit of at least 2^-400 keeps the absolute errors of gradual underflow
// (below 2^-1074 each) far below the slack; otherwise nothing is decided
// here (InSq 0, OutSq +inf), and a lo that is not positive decides no point
// inside.
//
// The bounds' form is shared with EllipseSquares (LimitSquares), with the
// margin C 2^-48.
void InsideSquares(double limit, double cx, double cy, double& inSq, double& outSq) {
  LimitSquares(limit, (std::fabs(cx) + std::fabs(cy)) * 0x1p-48, inSq, outSq);
}

// The same for any other curve (see TPreparedCurve): EllipticDist(x, y) <
// Limit decided from f = fu^2 + fv^2 in doubles, the offset turned into the
// ellipse's frame with the cosine and sine rounded to double (fu = c du -
// s dv, fv = (s du + c dv) / k' as a product with 1 / k' rounded to double),
// for a point that FarOutside does not place beyond its threshold
// (sq <= FarSq); EllipticDist remains for the points near the limit.
//
// Why: with u = 2^-53, C = |Cx| + |Cy|, d the length of the true offset
// (x - Cx, y - Cy) and k' the flatness EllipticDist divides by:
// - EllipticDist's turned offsets u', v' (the offsets in the wide type,
//   turned, the centre added, rounded to double, the centre taken off, v'
//   divided by k') lie within 1.002 u |Cx| + 2.01 u d and (1.002 u |Cy| +
//   2.01 u d) / k' of the exact turned offsets; fu and fv, from the offsets
//   and the turn in doubles, within 4.03 u d and 6.04 u d / k'. So
//   |(u', v')| and |(fu, fv)| differ by at most
//   m = (1 + 1 / k')(1.002 u C + 8.05 u d).
// - sq <= FarSq bounds d by G (1 + 3.02 u), G = fl(sqrt(FarSq)), so m is at
//   most (1 + 1 / k') 8.1 u (C + G); the margin M below is
//   fl(fl(1 + fl(1 / k')) fl(C + G)) 2^-46, above 15 times that.
// - e is |(u', v')| (1 + t), |t| <= 1.002 u, and |(fu, fv)| is
//   sqrt(f) (1 + t'), |t'| <= 1.001 u.
// With lo = fl(fl(l (1 - 2^-46)) - M) and hi = fl(fl(l (1 + 2^-46)) + M), l
// the limit rounded to double: sqrt(f) < lo gives e < L and sqrt(f) > hi
// gives e > L, with more than 120 u L and most of M to spare, and f <
// fl(lo^2), f > fl(hi^2) (f finite) give those exactly, as for the circle.
// A limit below 2^-400, a NaN or infinite margin (a NaN flatness, no
// finite FarSq) decide nothing here (EllInSq 0, EllOutSq +inf).
void EllipseSquares(const TPreparedEllipse& e, double invK, double limit, double farSq,
                    double& inSq, double& outSq) {
  const double c = std::fabs(e.Cx) + std::fabs(e.Cy);
  LimitSquares(limit, (1 + invK) * (c + std::sqrt(farSq)) * 0x1p-46, inSq, outSq);
}

bool AllFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Which of two distances PointDist gives the larger, from their squares in
// plain doubles (SquareDist, or OffsetSq for offsets from the centre):
// +1 when the first distance is surely the larger, -1 the second, 0 when
// they lie too near to tell (then PointDist itself decides).
//
// Why: with u = 2^-53, a square sq = fl(fl(dx)^2 + fl(dy)^2) of normal
// size is the true square (x2 - x1)^2 + (y2 - y1)^2 times (1 + t),
// |t| <= 4.01 u, and PointDist, which rounds the differences to the wide
// type, sums their squares there and rounds the wide root to double, gives
// the true distance times (1 + t'), |t'| <= 1.002 u. If sqA > fl(sqB
// (1 + 2^-48)), sqA > sqB (1 + 2^-48) exactly (round to nearest, sqA a whole
// step above), so the true squares differ by a factor above
// (1 + 32 u)(1 - 4.01 u) / (1 + 4.01 u) > 1 + 23 u, their roots by more than
// 1 + 11 u, and the rounded distances by more than (1 + 11 u)(1 - 1.002 u) /
// (1 + 1.002 u) > 1: the first is the larger. Both squares within
// [2^-960, max]: no gradual underflow worth counting (the error of a
// square below 2^-1022 is under 2^-1075, far below u sq), no overflow.
int Longer(double sqA, double sqB) {
  constexpr double kLow = 0x1p-960;
  constexpr double kHigh = std::numeric_limits<double>::max();
  if (!(sqA >= kLow && sqA <= kHigh && sqB >= kLow && sqB <= kHigh)) return 0;
  constexpr double kGap = 1 + 0x1p-48;
  if (sqA > sqB * kGap) return 1;
  if (sqB > sqA * kGap) return -1;
  return 0;
}

// PointDist(ax, ay, bx, by) > PointDist(cx, cy, dx, dy), with the squares
// sqA and sqB of the two distances in plain doubles (see Longer).
bool FartherThan(double sqA, double sqB, double ax, double ay, double bx, double by, double cx,
                 double cy, double dx, double dy) {
  const int longer = Longer(sqA, sqB);
  if (longer != 0) return longer > 0;
  return PointDist(ax, ay, bx, by) > PointDist(cx, cy, dx, dy);
}

// The end of the rule, once the meeting points I1, I2 are known and an
// endpoint lies inside: the endpoint farther from (or nearer to) the centre
// stays, the other goes to the meeting point nearer to it. With kSquares
// the distances are compared by their squares first (Longer), with the
// squared offsets of the endpoints sq1 and sq2 (OffsetSq); without, as the
// rule states them.
template <bool kSquares>
bool MoveEndpoint(double cx, double cy, int itemIndex, double ix1, double iy1, double ix2,
                  double iy2, double sq1, double sq2, double& x1, double& y1, double& x2,
                  double& y2) {
  // The fixed endpoint is chosen by its plain distance from the centre, for
  // an ellipse too; on a tie P2 is the nearer one.
  const bool farther1 = kSquares ? FartherThan(sq1, sq2, cx, cy, x1, y1, cx, cy, x2, y2)
                                 : PointDist(cx, cy, x1, y1) > PointDist(cx, cy, x2, y2);
  const bool moveP1 = (itemIndex == 0) ? farther1 : !farther1;

  double& mx = moveP1 ? x1 : x2;
  double& my = moveP1 ? y1 : y2;
  // The moving endpoint goes to the nearer meeting point; on a tie to I1,
  // the one ahead in the direction from P1 to P2.
  double nx = ix1, ny = iy1;
  const bool toI2 = kSquares
                        ? FartherThan(SquareDist(mx, my, ix1, iy1), SquareDist(mx, my, ix2, iy2),
                                      mx, my, ix1, iy1, mx, my, ix2, iy2)
                        : PointDist(mx, my, ix1, iy1) > PointDist(mx, my, ix2, iy2);
  if (toI2) {
    nx = ix2;
    ny = iy2;
  }
  if (!std::isfinite(nx) || !std::isfinite(ny)) return false;
  mx = nx;
  my = ny;
  return true;
}

}  // namespace

bool ExtendCurveOf(const TJwwStore& store, TExtendCurve& curve) {
  // An arc or ellipse wins over any circle, wherever the two stand; its own
  // extent plays no part: it acts as its whole ellipse.
  if (store.ArcCount > 0) {
    const TJwwEntArc& a = store.Arcs[0];
    curve.Cx = a.X;
    curve.Cy = a.Y;
    curve.R = a.R;
    curve.K = a.Flat;
    curve.Tilt = static_cast<double>(static_cast<JwwWide>(a.Tilt) / 180 * kPi);
    return true;
  }
  if (store.CircleCount > 0) {
    const TJwwEntCircle& c = store.Circles[0];
    curve.Cx = c.X;
    curve.Cy = c.Y;
    curve.R = c.R;
    curve.K = 1;
    curve.Tilt = 0;
    return true;
  }
  return false;
}

bool ExtendCurveOf(const TJwwStore& store, TPreparedCurve& curve) {
  TExtendCurve plain;
  if (!ExtendCurveOf(store, plain)) return false;
  curve = PrepareCurve(plain);
  return true;
}

TPreparedCurve PrepareCurve(const TExtendCurve& curve) {
  TPreparedCurve p;
  p.Ellipse = PrepareEllipse(curve.Cx, curve.Cy, curve.R, curve.K, curve.Tilt);
  p.Limit = static_cast<JwwWide>(curve.R) - 1e-8L;
  const double k = std::fabs(curve.K);
  const double reach = std::fabs(curve.R) * (k < 1 ? 1 : k);  // NaN stays NaN
  p.FarSq = FarSquare(reach, reach + std::fabs(curve.Cx) + std::fabs(curve.Cy));
  p.Flat = curve.K == 0;
  p.Circle = curve.K == 1 && curve.Tilt == 0 && AllFinite(curve.Cx, curve.Cy, curve.R, 0);
  if (p.Circle) InsideSquares(static_cast<double>(p.Limit), curve.Cx, curve.Cy, p.InSq, p.OutSq);
  p.TurnC = static_cast<double>(p.Ellipse.IntoC);
  p.TurnS = static_cast<double>(p.Ellipse.IntoS);
  p.InvK = static_cast<double>(1 / p.Ellipse.DistK);
  EllipseSquares(p.Ellipse, p.InvK, static_cast<double>(p.Limit), p.FarSq, p.EllInSq, p.EllOutSq);
  return p;
}

// The rule with the prepared curve. It asks the two questions that leave a
// segment unchanged (does its line meet the curve, does an endpoint lie
// inside) in the cheaper order: both are pure and either "no" ends the rule
// with the same result, so the order changes no outcome.
bool ExtendSegment(const TPreparedCurve& p, int itemIndex, double& x1, double& y1, double& x2,
                   double& y2) {
  // A flat ellipse has no inside: no segment reaches into it. The geometry
  // would divide by the flatness.
  if (p.Flat) return false;

  // Neither endpoint inside: nothing moves (see FarOutside).
  const double sq1 = OffsetSq(p, x1, y1);
  const double sq2 = OffsetSq(p, x2, y2);
  const bool out1 = FarOutside(p, sq1);
  const bool out2 = FarOutside(p, sq2);
  if (out1 && out2) return false;

  const TPreparedEllipse& c = p.Ellipse;
  // A circle without tilt, all finite: the same arithmetic, written out.
  const bool circle = p.Circle && AllFinite(x1, y1, x2, y2);

  // Only a segment with an endpoint inside the curve by more than 1e-8 is
  // changed; one that merely crosses or touches it is left alone. The test
  // is "e1 < Limit or e2 < Limit" of the elliptic distances; each distance
  // is taken only where it can decide it: an endpoint that FarOutside
  // places outside has no distance below the limit (FarOutside's argument
  // holds for each point on its own), and once one endpoint is inside the
  // other's distance changes nothing. Both distances are pure, so leaving
  // one out changes no result.
  // Away from the limit a square in doubles decides it: for the circle the
  // squared offset (InSq, OutSq), for any other curve the squared offset
  // turned into the ellipse's frame (EllInSq, EllOutSq); near the limit
  // CircleDist or EllipticDist.
  constexpr double kMax = std::numeric_limits<double>::max();
  const auto inside = [&](double x, double y, double sq) {
    if (!circle) {
      if (sq <= p.FarSq) {
        const double du = x - c.Cx;
        const double dv = y - c.Cy;
        const double fu = p.TurnC * du - p.TurnS * dv;
        const double fv = (p.TurnS * du + p.TurnC * dv) * p.InvK;
        const double f = fu * fu + fv * fv;
        if (f < p.EllInSq) return true;
        if (f > p.EllOutSq && f <= kMax) return false;
      }
      return EllipticDist(p.Ellipse, x, y) < p.Limit;
    }
    if (sq < p.InSq) return true;
    if (sq > p.OutSq && sq <= kMax) return false;
    return CircleDist(x, y, c.Cx, c.Cy) < p.Limit;
  };
  if (!((!out1 && inside(x1, y1, sq1)) || (!out2 && inside(x2, y2, sq2)))) return false;

  double ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  const int count = circle ? CircleCross(x1, y1, x2, y2, c.Cx, c.Cy, c.R, ix1, iy1, ix2, iy2)
                           : LineEllipseCross(p.Ellipse, x1, y1, x2, y2, ix1, iy1, ix2, iy2);
  if (count == 0) return false;

  return MoveEndpoint<true>(c.Cx, c.Cy, itemIndex, ix1, iy1, ix2, iy2, sq1, sq2, x1, y1, x2, y2);
}

bool ExtendSegment(const TExtendCurve& curve, int itemIndex, double& x1, double& y1, double& x2,
                   double& y2) {
  return ExtendSegment(PrepareCurve(curve), itemIndex, x1, y1, x2, y2);
}

// The rule step by step through the general routines.
bool ExtendSegmentGeneral(const TExtendCurve& c, int itemIndex, double& x1, double& y1, double& x2,
                          double& y2) {
  if (c.K == 0) return false;
  double ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  const int count =
      LineEllipseCross(x1, y1, x2, y2, c.Cx, c.Cy, c.R, c.K, c.Tilt, ix1, iy1, ix2, iy2);
  if (count == 0) return false;
  const double e1 = EllipticDist(x1, y1, c.Cx, c.Cy, c.K, c.Tilt);
  const double e2 = EllipticDist(x2, y2, c.Cx, c.Cy, c.K, c.Tilt);
  const JwwWide limit = static_cast<JwwWide>(c.R) - 1e-8L;
  if (!(e1 < limit || e2 < limit)) return false;
  return MoveEndpoint<false>(c.Cx, c.Cy, itemIndex, ix1, iy1, ix2, iy2, 0, 0, x1, y1, x2, y2);
}

void ExtendLeadRecords() {
  if (Jww.Bz) JwwOut("bz");
  JwwOutLg(Jww.DefLg);
  JwwOutLy(Jww.DefLy);
  JwwOutLc(Jww.DefLc, 0);
  JwwOutLt(Jww.DefLt, 0);
  JwwOutLw(Jww.DefLw);
}

void ExtendToCurve(int itemIndex, TJwwKeys* keys) {
  TPreparedCurve curve;
  // Without a curve OK emits nothing: the exchange file then holds "hq", as
  // after Cancel, and the host keeps its drawing as it was.
  if (!ExtendCurveOf(Jww, curve)) return;

  ExtendLeadRecords();

  // The segment rule over every line record in table order, then "hd" and
  // the store writer: each segment depends on itself and the curve alone.
  const int32_t count = Jww.LineCount;
  for (int32_t i = 0; i < count; ++i) {
    TJwwLineEnds& line = Jww.Lines.Ends(i);
    ExtendSegment(curve, itemIndex, line.X1, line.Y1, line.X2, line.Y2);
  }
  JwwOut("hd");
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, keys);
}
