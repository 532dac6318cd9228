// The extend-to-curve operation over the drawing store.

#include "extend.h"

#include <cmath>

#include "MyFunc.h"

namespace {

// π in the geometry's wide type.
constexpr JwwWide kPi = 3.141592653589793238462643383279502884L;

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

bool ExtendSegment(const TExtendCurve& curve, int itemIndex, double& x1, double& y1, double& x2,
                   double& y2) {
  // A flat ellipse has no inside: no segment reaches into it. The geometry
  // would divide by the flatness.
  if (curve.K == 0) return false;

  double ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  const int count = LineEllipseCross(x1, y1, x2, y2, curve.Cx, curve.Cy, curve.R, curve.K,
                                     curve.Tilt, ix1, iy1, ix2, iy2);
  if (count == 0) return false;

  // Only a segment with an endpoint inside the curve by more than 1e-8 is
  // changed; one that merely crosses or touches it is left alone.
  const double e1 = EllipticDist(x1, y1, curve.Cx, curve.Cy, curve.K, curve.Tilt);
  const double e2 = EllipticDist(x2, y2, curve.Cx, curve.Cy, curve.K, curve.Tilt);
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

void ExtendToCurve(int itemIndex, TJwwKeys* keys) {
  TExtendCurve curve;
  // Without a curve OK emits nothing: the exchange file then holds "hq", as
  // after Cancel, and the host keeps its drawing as it was.
  if (!ExtendCurveOf(Jww, curve)) return;

  if (Jww.Bz) JwwOut("bz");
  // The attribute state was reset when the dialog was shown, so all five
  // records are emitted.
  JwwOutLg(Jww.DefLg);
  JwwOutLy(Jww.DefLy);
  JwwOutLc(Jww.DefLc, 0);
  JwwOutLt(Jww.DefLt, 0);
  JwwOutLw(Jww.DefLw);

  for (int32_t i = 0; i < Jww.LineCount; ++i) {
    TJwwEntLine& line = Jww.Lines[i];
    ExtendSegment(curve, itemIndex, line.X1, line.Y1, line.X2, line.Y2);
  }

  JwwOut("hd");
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, keys);
}
