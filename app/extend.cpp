// The extend-to-curve operation over the drawing store.

#include "extend.h"

#include <cmath>

#include "MyFunc.h"

namespace {

// π in the geometry's wide type.
constexpr JwwWide kPi = 3.141592653589793238462643383279502884L;

// Whether the point (x, y) lies so far from the curve's centre that it cannot
// be inside the curve: a cheap test in plain doubles that spares most
// segments of a large selection the wide-type geometry, whose answer for such
// a segment is "unchanged" anyway.
//
// Why it is safe: the elliptic distance of a point divides its offset across
// the axis by the flatness (never by less than 1e-8), so it is at least the
// plain distance divided by max(1, |K|). A point inside lies within R - 1e-8
// in that measure, hence within reach = |R| max(1, |K|) in plain distance.
// The geometry rounds to double a few times, at the scale of the coordinates
// and the centre; the slack of 1e-6 of that scale is far beyond any such
// rounding.
bool FarOutside(const TExtendCurve& curve, double reach, double x, double y) {
  const double dx = x - curve.Cx;
  const double dy = y - curve.Cy;
  // An offset whose square overflows gives +inf here, and then inf > inf is
  // false: such a point, like a NaN, goes to the exact path.
  const double d = std::sqrt(dx * dx + dy * dy);
  const double scale = reach + std::fabs(curve.Cx) + std::fabs(curve.Cy) + d;
  return d > reach + 1e-6 * scale;
}

// --- The circle without tilt -------------------------------------------------
//
// The common curve is a circle, or a circular arc: flatness exactly 1, tilt
// 0. LineEllipseCross and EllipticDist then turn every point by an angle of
// zero, whose cosine is exactly 1 and whose sine is a zero; the two routines
// below are their arithmetic written out for those values, without the
// eight wide-type sine and cosine pairs per segment. Each step is the same
// operation on the same operands in the same type, so the results are the
// same bit for bit; only the sign of a zero can differ where the turn
// produced +0 from -0, which is reproduced where it reaches another routine
// (PlusZero) and is invisible elsewhere (a square, or the number format,
// which writes either zero as 0). Finite input only: the callers send
// anything else to the general routines.

// x * 1 + 0 - 0 * y for finite x and y: x, with a zero made +0.
double PlusZero(double x) {
  return x == 0 ? 0.0 : x;
}

bool AllFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// LineEllipseCross with k = 1 and tilt = 0; the meeting points only matter
// when the count is not 0.
int CircleCross(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                double& ix1, double& iy1, double& ix2, double& iy2) {
  if (!(std::fabs(static_cast<JwwWide>(r)) >= 1e-8L)) return 0;
  // Into the frame: the offsets, turned by 0 and divided by 1.
  const double a1x = PlusZero(static_cast<double>(static_cast<JwwWide>(x1) - cx));
  const double a1y = PlusZero(static_cast<double>(static_cast<JwwWide>(y1) - cy));
  const double a2x = PlusZero(static_cast<double>(static_cast<JwwWide>(x2) - cx));
  const double a2y = PlusZero(static_cast<double>(static_cast<JwwWide>(y2) - cy));
  if (!AllFinite(a1x, a1y, a2x, a2y)) return 0;
  double b1x = a1x, b1y = a1y, b2x = a2x, b2y = a2y;
  const int count = LineCircleCross(a1x, a1y, a2x, a2y, 0, 0, r, b1x, b1y, b2x, b2y);
  // Back: times 1, turned by 0, plus the centre.
  const double o1x = static_cast<double>(static_cast<JwwWide>(PlusZero(b1x)) + cx);
  const double o1y = static_cast<double>(static_cast<JwwWide>(PlusZero(b1y)) + cy);
  const double o2x = static_cast<double>(static_cast<JwwWide>(PlusZero(b2x)) + cx);
  const double o2y = static_cast<double>(static_cast<JwwWide>(PlusZero(b2y)) + cy);
  if (!AllFinite(o1x, o1y, o2x, o2y)) return 0;
  ix1 = o1x;
  iy1 = o1y;
  ix2 = o2x;
  iy2 = o2y;
  return count;
}

// EllipticDist with k = 1 and tilt = 0: the point turned by 0 about the
// centre, its offset, and PointDist of that offset from (0, 0).
double CircleDist(double x, double y, double cx, double cy) {
  const double ox = static_cast<double>((static_cast<JwwWide>(x) - cx) + cx);
  const double oy = static_cast<double>(static_cast<JwwWide>(cy) + (static_cast<JwwWide>(y) - cy));
  const double u = static_cast<double>(static_cast<JwwWide>(ox) - cx);
  const double v = static_cast<double>(static_cast<JwwWide>(oy) - cy);
  const JwwWide du = static_cast<JwwWide>(0) - u;
  const JwwWide dv = static_cast<JwwWide>(0) - v;
  return static_cast<double>(std::sqrt(du * du + dv * dv));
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

namespace {

// The segment rule; `written` allows the written-out circle routines.
bool SegmentRule(const TExtendCurve& curve, int itemIndex, double& x1, double& y1, double& x2,
                 double& y2, bool written) {
  // A flat ellipse has no inside: no segment reaches into it. The geometry
  // would divide by the flatness.
  if (curve.K == 0) return false;

  // Neither endpoint inside: nothing moves (see FarOutside).
  const double k = std::fabs(curve.K);
  const double reach = std::fabs(curve.R) * (k < 1 ? 1 : k);  // NaN stays NaN
  if (FarOutside(curve, reach, x1, y1) && FarOutside(curve, reach, x2, y2)) return false;

  // A circle without tilt, all finite: the same arithmetic, written out.
  const bool circle = written && curve.K == 1 && curve.Tilt == 0 && AllFinite(x1, y1, x2, y2) &&
                      AllFinite(curve.Cx, curve.Cy, curve.R, 0);
  double ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  const int count =
      circle ? CircleCross(x1, y1, x2, y2, curve.Cx, curve.Cy, curve.R, ix1, iy1, ix2, iy2)
             : LineEllipseCross(x1, y1, x2, y2, curve.Cx, curve.Cy, curve.R, curve.K, curve.Tilt,
                                ix1, iy1, ix2, iy2);
  if (count == 0) return false;

  // Only a segment with an endpoint inside the curve by more than 1e-8 is
  // changed; one that merely crosses or touches it is left alone.
  const double e1 = circle ? CircleDist(x1, y1, curve.Cx, curve.Cy)
                           : EllipticDist(x1, y1, curve.Cx, curve.Cy, curve.K, curve.Tilt);
  const double e2 = circle ? CircleDist(x2, y2, curve.Cx, curve.Cy)
                           : EllipticDist(x2, y2, curve.Cx, curve.Cy, curve.K, curve.Tilt);
  const JwwWide limit = static_cast<JwwWide>(curve.R) - 1e-8L;
  if (!(e1 < limit || e2 < limit)) return false;

  // The fixed endpoint is chosen by its plain distance from the centre, for
  // an ellipse too; on a tie P2 is the nearer one.
  const double d1 = PointDist(curve.Cx, curve.Cy, x1, y1);
  const double d2 = PointDist(curve.Cx, curve.Cy, x2, y2);
  const bool moveP1 = (itemIndex == 0) ? (d1 > d2) : !(d1 > d2);

  double& mx = moveP1 ? x1 : x2;
  double& my = moveP1 ? y1 : y2;
  // The moving endpoint goes to the nearer meeting point; on a tie to I1,
  // the one ahead in the direction from P1 to P2.
  double nx = ix1, ny = iy1;
  if (PointDist(mx, my, ix1, iy1) > PointDist(mx, my, ix2, iy2)) {
    nx = ix2;
    ny = iy2;
  }
  if (!std::isfinite(nx) || !std::isfinite(ny)) return false;
  mx = nx;
  my = ny;
  return true;
}

}  // namespace

bool ExtendSegment(const TExtendCurve& curve, int itemIndex, double& x1, double& y1, double& x2,
                   double& y2) {
  return SegmentRule(curve, itemIndex, x1, y1, x2, y2, true);
}

// The rule through the general ellipse routines alone: the oracle of the
// tests that compare the written-out circle with them.
bool ExtendSegmentGeneral(const TExtendCurve& curve, int itemIndex, double& x1, double& y1,
                          double& x2, double& y2) {
  return SegmentRule(curve, itemIndex, x1, y1, x2, y2, false);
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
  TExtendCurve curve;
  // Without a curve OK emits nothing: the exchange file then holds "hq", as
  // after Cancel, and the host keeps its drawing as it was.
  if (!ExtendCurveOf(Jww, curve)) return;

  ExtendLeadRecords();

  // The segment rule over every line record in table order, then "hd" and
  // the store writer: each segment depends on itself and the curve alone.
  const int32_t count = Jww.LineCount;
  for (int32_t i = 0; i < count; ++i) {
    TJwwEntLine& line = Jww.Lines[i];
    ExtendSegment(curve, itemIndex, line.X1, line.Y1, line.X2, line.Y2);
  }
  JwwOut("hd");
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, keys);
}
