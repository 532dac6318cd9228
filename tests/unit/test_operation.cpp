// The extend-to-curve operation: the segment rule on single segments, the
// choice of the curve, what OK emits around the store writer, and whole
// runs of the dialog through the headless backend, compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "app/extend.h"
#include "dialog_folder.h"
#include "geom/wide_trig.h"
#include "jww/JwwGaibu.h"
#include "out_entries.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;
namespace hl = ui::headless;

const TExtendCurve kCircle10{0, 0, 10, 1, 0};

struct SegmentCase {
  const char* name;
  double x1, y1, x2, y2;
  int item;
  double wx1, wy1, wx2, wy2;  // the endpoints afterwards
};

// The prepared rule and the general rule on one segment with fixed end
// `item`: true when both give the same result and the same endpoints, bit
// for bit. `changed` counts the segments the prepared rule moved.
bool SameAsGeneral(const TPreparedCurve& prepared, const TExtendCurve& curve, int item, double x1,
                   double y1, double x2, double y2, int& changed) {
  double a[4] = {x1, y1, x2, y2}, b[4] = {x1, y1, x2, y2};
  const bool ra = ExtendSegment(prepared, item, a[0], a[1], a[2], a[3]);
  const bool rb = ExtendSegmentGeneral(curve, item, b[0], b[1], b[2], b[3]);
  changed += ra;
  return ra == rb && std::memcmp(a, b, sizeof a) == 0;
}

// The circle of radius 10 about the origin, both choices of the fixed end.
TEST(ExtendSegment, CircleTable) {
  const double r84 = std::sqrt(84.0), r96 = std::sqrt(96.0);
  const SegmentCase cases[] = {
      {"inside, item 0", 1, 0, 5, 0, 0, 1, 0, 10, 0},
      {"inside, item 1", 1, 0, 5, 0, 1, 10, 0, 5, 0},
      {"crossing, item 0", 3, 4, 20, 4, 0, 3, 4, r84, 4},
      {"crossing, item 1", 3, 4, 20, 4, 1, r84, 4, 20, 4},
      {"inner end nearer the far side, item 0", -5, 4, 20, 4, 0, -5, 4, r84, 4},
      {"inner end nearer the far side, item 1", -5, 4, 20, 4, 1, -r84, 4, 20, 4},
      {"equal distances, item 0", -3, 0, 3, 0, 0, -3, 0, 10, 0},
      {"equal distances, item 1", -3, 0, 3, 0, 1, -10, 0, 3, 0},
      {"end on the circle, item 0", 0, 0, 10, 0, 0, 0, 0, 10, 0},
      {"end on the circle, item 1: both ends at I1", 0, 0, 10, 0, 1, 10, 0, 10, 0},
      {"zero length, item 0", 2, 2, 2, 2, 0, 2, 2, r96, 2},
      {"zero length, item 1", 2, 2, 2, 2, 1, r96, 2, 2, 2},
      {"any item but 0 keeps the farther end", 1, 0, 5, 0, 7, 10, 0, 5, 0},
      {"wholly outside", 20, 0, 30, 0, 0, 20, 0, 30, 0},
      {"wholly outside, item 1", 20, 0, 30, 0, 1, 20, 0, 30, 0},
      {"crossing with both ends outside", -20, 5, 20, 5, 0, -20, 5, 20, 5},
      {"crossing with both ends outside, item 1", -20, 5, 20, 5, 1, -20, 5, 20, 5},
      {"touching at an end", 0, 10, 5, 10, 0, 0, 10, 5, 10},
      {"touching at an end, item 1", 0, 10, 5, 10, 1, 0, 10, 5, 10},
      {"line missing the circle", 0, 20, 1, 20, 0, 0, 20, 1, 20},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ExtendSegment(kCircle10, c.item, x1, y1, x2, y2);
    EXPECT_NEAR(x1, c.wx1, 1e-12);
    EXPECT_NEAR(y1, c.wy1, 1e-12);
    EXPECT_NEAR(x2, c.wx2, 1e-12);
    EXPECT_NEAR(y2, c.wy2, 1e-12);
  }
}

// An endpoint counts as inside only when it lies inside by more than 1e-8;
// the fixed end stays bit for bit.
TEST(ExtendSegment, InsideByMoreThanTheTolerance) {
  struct Case {
    double x1;
    bool changed;
  } cases[] = {{10 - 2e-8, true}, {10 - 1e-9, false}, {10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1);
    double x1 = c.x1, y1 = 0, x2 = 30, y2 = 0;
    EXPECT_EQ(ExtendSegment(kCircle10, 0, x1, y1, x2, y2), c.changed);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, 0.0);
    EXPECT_NEAR(x2, c.changed ? 10.0 : 30.0, 1e-9);
  }
}

// The segment rule skips segments whose ends are both far from the centre;
// an ellipse whose cross axis is the longer one, a tilted one and one far
// from the origin still move an end that lies inside, beyond R.
TEST(ExtendSegment, EndsInsideBeyondTheRadiusOfAnEllipse) {
  struct Case {
    const char* name;
    TExtendCurve curve;
    double x1, y1, x2, y2;
    bool changed;
  } cases[] = {
      {"cross axis 30", {0, 0, 10, 3, 0}, 0, 25, 0, 40, true},
      {"cross axis 30, outside", {0, 0, 10, 3, 0}, 0, 31, 0, 40, false},
      {"tilted a quarter turn", {0, 0, 10, 3, 1.5707963267948966}, 25, 0, 40, 0, true},
      {"far centre", {1e12, -1e12, 10, 3, 0}, 1e12, -1e12 + 25, 1e12, -1e12 + 40, true},
      {"far centre, outside", {1e12, -1e12, 10, 1, 0}, 1e12 + 11, -1e12, 1e12 + 40, -1e12, false},
      {"negative radius", {0, 0, -10, 1, 0}, 1, 0, 20, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    EXPECT_EQ(ExtendSegment(c.curve, 0, x1, y1, x2, y2), c.changed);
    EXPECT_EQ(x1 != c.x1 || y1 != c.y1 || x2 != c.x2 || y2 != c.y2, c.changed);
  }
}

// The operation prepares the curve once, skips segments far outside, asks
// whether an endpoint is inside before it intersects, and takes written-out
// routines for a circle without tilt. It must give what the rule through the
// general ellipse routines gives, bit for bit, on every kind of segment:
// random ones inside, across and outside, through the centre, on the axes
// (zeros of both signs), tangents, zero length, tiny and huge curves,
// centres far from the origin, and ellipses flat, long, mirrored (negative
// flatness) and tilted, with the prepared record made once per curve.
TEST(ExtendSegment, PreparedCurveGivesWhatTheGeneralRoutinesGive) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> unit(-1, 1);
  const double radii[] = {5000, 1, 1e-7, 3e5, -10};
  const double centres[] = {0, -0.0, 123.456, -1e9, 1e15};
  const double snaps[] = {0, -0.0, 1, -1};
  struct Shape {
    double k, tilt;
    int segments;
  } const shapes[] = {
      {1, 0, 3000},       {1, -0.0, 3000}, {0.5, 0.3, 1000}, {3, 1.5707963267948966, 1000},
      {-0.7, -2.5, 1000}, {1, 1e-3, 1000}, {1e-9, 0.7, 1000}};
  int changed = 0, cases = 0;
  for (double r : radii) {
    for (double c : centres) {
      for (const Shape& shape : shapes) {
        const TExtendCurve curve{c, -c, r, shape.k, shape.tilt};
        const TPreparedCurve prepared = PrepareCurve(curve);
        const double size = std::fabs(r) * std::max(1.0, std::fabs(shape.k));
        for (int i = 0; i < shape.segments; ++i) {
          double p[4];
          for (double& v : p) v = unit(rng) * size * 3;
          switch (i % 8) {
            case 1:  // on the y axis
              p[0] = snaps[i % 4];
              p[2] = snaps[(i / 4) % 4];
              break;
            case 7:  // on the x axis
              p[1] = snaps[i % 4];
              p[3] = snaps[(i / 8) % 4];
              break;
            case 2:
              p[1] = p[3];  // horizontal
              break;
            case 3:
              p[0] = p[2];  // vertical
              break;
            case 4:
              p[2] = p[0];
              p[3] = p[1];  // zero length
              break;
            case 5:
              p[1] = p[3] = r;  // tangent
              break;
            case 6:
              p[0] = -p[2];
              p[1] = -p[3];  // through the centre
              break;
            case 0: {  // an end a few steps from the tolerance, on an axis or a diagonal
              double edge = std::fabs(r) - 1e-8;
              for (int k = (i / 8) % 9 - 4; k != 0; k += k > 0 ? -1 : 1)
                edge = std::nextafter(edge, k > 0 ? 1e300 : 0.0);
              const bool diagonal = (i / 72) % 2 == 1;
              p[0] = diagonal ? edge / std::sqrt(2.0) : edge;
              p[1] = diagonal ? p[0] : 0;
              break;
            }
            default:
              break;
          }
          // About a centre of 0 the offsets are the points: zeros keep their sign.
          auto at = [](double v, double centre) { return centre == 0 ? v : v + centre; };
          const double x1 = at(p[0], curve.Cx), y1 = at(p[1], curve.Cy);
          const double x2 = at(p[2], curve.Cx), y2 = at(p[3], curve.Cy);
          for (int item : {0, 1}) {
            ++cases;
            if (!SameAsGeneral(prepared, curve, item, x1, y1, x2, y2, changed)) {
              ADD_FAILURE() << std::hexfloat << "r " << r << " k " << shape.k << " tilt "
                            << shape.tilt << " c " << c << " segment " << x1 << " " << y1 << " "
                            << x2 << " " << y2 << " item " << item;
              return;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(changed, cases / 10);  // the inside cases are well represented
}

// Segments with an end inside a circle, in runs of one ulp across the
// roundings of the meeting points: where the crossing from our own turn is
// not certain (CircleCrossOwnTurn gives -1) the rule takes the library's
// turn; either way the result is the general rule's, bit for bit, for both
// fixed ends.
TEST(ExtendSegment, UncertainCrossingsGiveTheGeneralRulesResult) {
  int uncertain = 0, cases = 0, moved = 0;
  for (double c : {0.0, 77.125, -3e6}) {
    const TExtendCurve curve{c, 2 * c, 10, 1, 0};
    const TPreparedCurve prepared = PrepareCurve(curve);
    for (double angle : {0.2, 1.5707963267948966, 2.9, 3.9, 5.5}) {
      for (double inside : {0.1, 0.5, 0.9}) {
        for (double across : {0.0, 0.4, 0.95}) {
          const double ux = std::cos(angle), uy = std::sin(angle);
          // From a point inside, along the direction, to a point beyond.
          double x1 = c + (-uy * across + ux * inside) * 10;
          const double y1 = 2 * c + (ux * across + uy * inside) * 10;
          const double x2 = x1 + ux * 15, y2 = y1 + uy * 15;
          for (int i = 0; i < 200; ++i, x1 = std::nextafter(x1, 1e300)) {
            double ix[4] = {};
            uncertain += CircleCrossOwnTurn(x1 - c, y1 - 2 * c, x2 - c, y2 - 2 * c, 0, 0, 10, ix[0],
                                            ix[1], ix[2], ix[3]) < 0;
            for (int item : {0, 1}) {
              ++cases;
              ASSERT_TRUE(SameAsGeneral(prepared, curve, item, x1, y1, x2, y2, moved))
                  << std::hexfloat << "c " << c << " segment " << x1 << " " << y1 << " " << x2
                  << " " << y2 << " item " << item;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(uncertain, 200) << "of " << cases / 2;
}

TEST(ExtendSegment, DegenerateCurvesChangeNothing) {
  const TExtendCurve curves[] = {
      {0, 0, 5e-9, 1, 0},   // radius below 1e-8
      {0, 0, -5e-9, 1, 0},  // in size
      {0, 0, 10, 0, 0},     // flat: no inside
      {0, 0, 10, 0, 1.5},   // flat and tilted
  };
  for (const TExtendCurve& c : curves) {
    SCOPED_TRACE(c.R);
    double x1 = 0, y1 = 0, x2 = 1e-9, y2 = 0;
    EXPECT_FALSE(ExtendSegment(c, 0, x1, y1, x2, y2));
    EXPECT_EQ(x1, 0.0);
    EXPECT_EQ(x2, 1e-9);
  }
}

// A meeting point beyond the range of a double does not land in the store.
TEST(ExtendSegment, NonFiniteEndpointLeavesTheSegment) {
  const TExtendCurve huge{1e308, 0, 1.5e308, 1, 0};
  double x1 = 1e308, y1 = 0, x2 = 1.7e308, y2 = 0;
  EXPECT_FALSE(ExtendSegment(huge, 0, x1, y1, x2, y2));
  EXPECT_EQ(x1, 1e308);
  EXPECT_EQ(x2, 1.7e308);
  EXPECT_TRUE(std::isfinite(x2) && std::isfinite(y2));
}

// The operation settles most questions from squares in plain doubles and
// leaves only the near cases to the wide routines: the far-outside reach,
// the circle's inside limit, which endpoint lies farther from the centre and
// which meeting point lies nearer the moving endpoint. Segments stepped ulp
// by ulp across each of those edges, on curves of every scale (a centre far
// from the origin, a tiny radius, radii whose squares overflow) and on
// ellipses, must come out as the general rule makes them, bit for bit.
TEST(ExtendSegment, DecidesAtTheShortcutsEdgesAsTheGeneralRule) {
  const TExtendCurve curves[] = {
      {0, 0, 10, 1, 0},      {1e15, -1e15, 10, 1, 0},  {123.456, -7.5, 1e-3, 1, 0},
      {0, 0, 1e150, 1, 0},   {-3e200, 0, 1e200, 1, 0}, {3, 4, 10, 0.5, 0.7},
      {0, 0, 10, -2, 1.2},   {-0.0, 0.0, 2.5, 1, 0},   {7, -2, 10, 1, 0.3},
      {0, 0, 10, 1e-9, 0.2}, {1e12, 5, 40, 3, -2},
  };
  int cases = 0, changed = 0;
  bool ok = true;
  const auto check = [&](const TExtendCurve& c, double x1, double y1, double x2, double y2) {
    for (int item : {0, 1}) {
      ++cases;
      if (!SameAsGeneral(PrepareCurve(c), c, item, x1, y1, x2, y2, changed) && ok) {
        ok = false;
        ADD_FAILURE() << std::hexfloat << "curve " << c.Cx << " " << c.Cy << " " << c.R << " "
                      << c.K << " " << c.Tilt << " segment " << x1 << " " << y1 << " " << x2 << " "
                      << y2 << " item " << item;
      }
    }
  };
  // x stepped by k ulps.
  const auto step = [](double x, int k) {
    for (; k != 0; k += k > 0 ? -1 : 1) x = std::nextafter(x, k > 0 ? HUGE_VAL : -HUGE_VAL);
    return x;
  };
  for (const TExtendCurve& c : curves) {
    const double r = std::fabs(c.R);
    const double ct = std::cos(c.Tilt), st = std::sin(c.Tilt);
    // The point of elliptic radius rho at the frame angle phi.
    const auto at = [&](double rho, double phi, double& x, double& y) {
      const double fx = rho * std::cos(phi), fy = c.K * rho * std::sin(phi);
      x = c.Cx + (ct * fx - st * fy);
      y = c.Cy + (st * fx + ct * fy);
    };
    const double farSq = PrepareCurve(c).FarSq;
    for (double phi : {0.0, 0.4, 1.5707963267948966, 2.2, 3.9, 5.5}) {
      double x = 0, y = 0, fx = 0, fy = 0, nx = 0, ny = 0;
      at(3 * r * std::max(1.0, std::fabs(c.K)), phi + 3, fx, fy);  // far outside
      at(0.3 * r, phi + 1, nx, ny);                                // well inside
      // The inside limit, R - 1e-8, against a far and an inner partner.
      at(r - 1e-8, phi, x, y);
      for (int k = -12; k <= 12; ++k) {
        check(c, step(x, k), y, fx, fy);
        check(c, nx, ny, x, step(y, k));
      }
      // The far-outside reach, against an inner partner.
      if (std::isfinite(farSq)) {
        const double reach = std::sqrt(farSq);
        for (int k = -6; k <= 6; ++k)
          check(c, nx, ny, step(c.Cx + reach * std::cos(phi), k), c.Cy + reach * std::sin(phi));
      }
      // Endpoints at nearly the same distance from the centre.
      double x2 = 0, y2 = 0;
      at(0.6 * r, phi, x, y);
      at(0.6 * r, phi + 2, x2, y2);
      for (int k = -6; k <= 6; ++k) check(c, x, y, step(x2, k), y2);
      check(c, x, y, c.Cx - (x - c.Cx), c.Cy - (y - c.Cy));  // mirrored through the centre
      // A moving endpoint near the foot of the perpendicular from the
      // centre, where the two meeting points lie nearly as far from it;
      // the fixed one farther along the line.
      const double ux = std::cos(phi), uy = std::sin(phi);
      const double footX = c.Cx + 0.4 * r * ux, footY = c.Cy + 0.4 * r * uy;
      const double fixedX = footX - 0.8 * r * uy, fixedY = footY + 0.8 * r * ux;
      for (int k = -6; k <= 6; ++k) {
        check(c, step(footX, k), footY, fixedX, fixedY);
        check(c, fixedX, fixedY, footX, step(footY, k));
      }
    }
  }
  // Not a number, infinities and offsets whose squares overflow.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Odd {
    TExtendCurve curve;
    double x1, y1, x2, y2;
  } const odd[] = {
      {kCircle10, nan, 0, 1, 0},
      {kCircle10, 1, 0, 0, nan},
      {kCircle10, inf, 0, 1, 0},
      {kCircle10, 1, 0, -inf, 2},
      {kCircle10, 1e200, 1e200, 1, 1},
      {kCircle10, 1, 2, -1e160, 3},
      {{-1e308, 0, 10, 1, 0}, 1e308, 0, -1e308 + 1, 0},
      {{0, 0, nan, 1, 0}, 1, 0, 2, 0},
      {{0, 0, inf, 1, 0}, 1, 0, 2, 0},
      {{nan, 0, 10, 1, 0}, 1, 0, 2, 0},
      {{0, 0, 10, 1, nan}, 1, 0, 2, 0},
  };
  for (const Odd& o : odd) check(o.curve, o.x1, o.y1, o.x2, o.y2);
  EXPECT_GT(changed, cases / 5);  // the edges are reached from both sides
  EXPECT_LT(changed, cases * 4 / 5);
}

// --- The curve of the selection ---------------------------------------------

void Load(const std::vector<std::string>& lines) {
  JwwInit();
  for (const std::string& l : lines) JwwParseLine(l);
  JwwResetAttr();
}

TEST(ExtendCurveOf, ArcOrEllipseWinsOverEarlierCircles) {
  Load({"ci 1 1 5", "ci 2 2 6", "ci 3 3 7 0 180 0.5 90", "ci 4 4 8 0 90 1 0"});
  TExtendCurve c;
  ASSERT_TRUE(ExtendCurveOf(Jww, c));
  EXPECT_EQ(c.Cx, 3.0);
  EXPECT_EQ(c.Cy, 3.0);
  EXPECT_EQ(c.R, 7.0);
  EXPECT_EQ(c.K, 0.5);
  // degrees / 180, then times pi, in the wide type, rounded once.
  EXPECT_EQ(c.Tilt, static_cast<double>(90.0L / 180 * 3.141592653589793238462643383279502884L));
  JwwDone();
}

TEST(ExtendCurveOf, FirstCircleOtherwiseAndNoneWithoutCurves) {
  Load({"0 0 1 1", "ci 1 2 5", "ci 2 2 6"});
  TExtendCurve c;
  ASSERT_TRUE(ExtendCurveOf(Jww, c));
  EXPECT_EQ(c.Cx, 1.0);
  EXPECT_EQ(c.Cy, 2.0);
  EXPECT_EQ(c.R, 5.0);
  EXPECT_EQ(c.K, 1.0);
  EXPECT_EQ(c.Tilt, 0.0);

  Load({"0 0 1 1", "pt 1 1"});
  EXPECT_FALSE(ExtendCurveOf(Jww, c));
  JwwDone();
}

// The ellipse of radius 10, flatness 0.5, tilt 90 degrees: its long axis
// runs along y.
TEST(ExtendSegment, TiltedEllipse) {
  Load({"ci 0 0 10 0 360 0.5 90"});
  TExtendCurve e;
  ASSERT_TRUE(ExtendCurveOf(Jww, e));
  JwwDone();
  const SegmentCase cases[] = {
      {"along the long axis", 0, 0, 0, 20, 0, 0, 0, 0, 10},
      {"along the short axis", 0, 0, 3, 0, 0, 0, 0, 5, 0},
      {"outside across the short axis", 6, 0, 8, 0, 0, 6, 0, 8, 0},
      {"inside the circle of R but outside the ellipse", 0, 0, 7, 0, 0, 0, 0, 5, 0},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ExtendSegment(e, c.item, x1, y1, x2, y2);
    EXPECT_NEAR(x1, c.wx1, 1e-12);
    EXPECT_NEAR(y1, c.wy1, 1e-12);
    EXPECT_NEAR(x2, c.wx2, 1e-12);
    EXPECT_NEAR(y2, c.wy2, 1e-12);
  }
}

// --- What OK emits ------------------------------------------------------------

TEST(ExtendToCurve, Emits) {
  struct Case {
    const char* name;
    std::vector<std::string> file;
    std::vector<std::string> want;
  } cases[] = {
      {"bz first, the five defaults, hd, then the selection",
       {"bz", "lg2", "ly3", "lc4", "lt5", "lw6", "ci 0 0 10", "1 0 5 0"},
       {"bz", "lg2", "ly3", "lc4", "lt5", "lw6", "hd", "bz", "ci 0 0 10", "1 0 10 0"}},
      {"defaults when the file names no attribute",
       {"ci 0 0 10"},
       {"lg0", "ly0", "lc1", "lt1", "lw0", "hd", "ci 0 0 10"}},
      {"no line records",
       {"lg0", "ly1", "ci 0 0 10", "pt 1 2"},
       {"lg0", "ly1", "lc1", "lt1", "lw0", "hd", "ci 0 0 10", "pn1", "pt 1 2"}},
      {"no curve: nothing at all", {"lg0", "ly1", "1 0 5 0", "pt 1 2"}, {}},
      {"radius below 1e-8: the segments come back unchanged",
       {"ci 0 0 5e-9", "1 0 5 0"},
       {"lg0", "ly0", "lc1", "lt1", "lw0", "hd", "1 0 5 0"}},
      {"a flat ellipse changes no segment",
       {"ci 0 0 10 0 360 0 0", "1 0 5 0"},
       {"lg0", "ly0", "lc1", "lt1", "lw0", "hd", "1 0 5 0"}},
      {"later curves are written back unchanged",
       {"ci 0 0 10", "ci 0 0 3", "1 0 5 0"},
       {"lg0", "ly0", "lc1", "lt1", "lw0", "hd", "ci 0 0 10", "ci 0 0 3", "1 0 10 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.file);
    ExtendToCurve(0, nullptr);
    EXPECT_EQ(Entries(), c.want);
    JwwDone();
  }
}

// Polyline membership, heads and read order stay as they were.
TEST(ExtendToCurve, ChangesLinesInPlace) {
  Load({"ly2", "pl", "1 0 5 0", "0 1 0 5", "#", "ci 0 0 10", "20 0 30 0", "1 1 2 2"});
  ExtendToCurve(1, nullptr);
  ASSERT_EQ(Jww.LineCount, 4);
  EXPECT_EQ(Jww.Lines[0].Pl, 1);
  EXPECT_EQ(Jww.Lines[1].Pl, 1);
  EXPECT_EQ(Jww.Lines[0].Head.Ly, 2);
  EXPECT_EQ(Jww.Lines[0].X1, 10.0);
  EXPECT_EQ(Jww.Lines[1].Y1, 10.0);
  EXPECT_EQ(Jww.Lines[2].X1, 20.0);  // outside: untouched
  EXPECT_EQ(Jww.Refs[2].Kind, JwwKindCircle);
  EXPECT_EQ(Jww.Refs[3].Kind, JwwKindLine);
  EXPECT_EQ(Jww.Refs[3].Index, 2);
  JwwDone();
}

// A large selection, lines of polylines and other entities among its lines:
// every record comes out as the segment rule alone makes it, in read order,
// and Escape can stop the writer part way.
namespace large {

struct TEscapeAt final : TJwwKeys {
  int calls = 0, downAt = 0;  // downAt 0: never
  bool EscapeDown() override { return ++calls == downAt; }
};

std::vector<std::string> File(int lines) {
  std::vector<std::string> f = {"ci 0 0 50"};
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-200, 200);
  char buf[160];
  for (int i = 0; i < lines; ++i) {
    if (i % 997 == 0) f.push_back("pt 1 2");
    if (i % 1500 == 0) f.push_back("pl");
    std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g %.17g", u(rng), u(rng), u(rng), u(rng));
    f.push_back(buf);
    if (i % 1500 == 3) f.push_back("#");
  }
  return f;
}

}  // namespace large

TEST(ExtendToCurve, LargeSelectionGivesTheSegmentRuleInReadOrder) {
  const std::vector<std::string> file = large::File(40000);
  for (int item : {0, 1}) {
    SCOPED_TRACE(item);
    // What OK makes of the store with the lines changed one by one here.
    Load(file);
    const TExtendCurve curve{0, 0, 50, 1, 0};
    for (int32_t i = 0; i < Jww.LineCount; ++i) {
      TJwwLineEnds& l = Jww.Lines.Ends(i);
      ExtendSegment(curve, item, l.X1, l.Y1, l.X2, l.Y2);
    }
    JwwOutLg(Jww.DefLg);
    JwwOutLy(Jww.DefLy);
    JwwOutLc(Jww.DefLc, 0);
    JwwOutLt(Jww.DefLt, 0);
    JwwOutLw(Jww.DefLw);
    JwwOut("hd");
    JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
    const std::vector<std::string> want = Entries();
    JwwDone();

    Load(file);
    ExtendToCurve(item, nullptr);
    const std::vector<std::string> got = Entries();
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "entries differ from the one-by-one rule";
    JwwDone();
  }
}

// Escape stops the writer of a large selection at the check it is down at:
// the list is emptied (the closing lg and ly are the defaults, already
// emitted ahead of "hd").
TEST(ExtendToCurve, LargeSelectionStopsOnEscape) {
  const std::vector<std::string> file = large::File(40000);
  for (int downAt : {1, 5, 300}) {
    SCOPED_TRACE(downAt);
    Load(file);
    large::TEscapeAt keys;
    keys.downAt = downAt;
    ExtendToCurve(0, &keys);
    EXPECT_EQ(keys.calls, downAt);
    EXPECT_EQ(JwwOutCount(), 0);
    JwwDone();
  }
}

// --- Whole runs through the dialog ------------------------------------------

class Run : public DialogFolder {
 protected:
  Run() : DialogFolder("jww-operation-") {}
};

const char kWholeRun[] = "lg0\r\nly1\r\nlc2\r\nlt1\r\nlw0\r\nci 0 0 10\r\n1 0 5 0\r\n";

TEST_F(Run, WholeRunConfirmedWithItem0) {
  WriteFile(kWholeRun);
  RunDialog({hl::PressEnter()});
  EXPECT_EQ(ReadFile(), "lg0\r\nly1\r\nlc2\r\nlt1\r\nlw0\r\nhd\r\nci 0 0 10\r\n1 0 10 0\r\n");
}

TEST_F(Run, WholeRunWithItem1AndCancelled) {
  WriteFile(kWholeRun);
  RunDialog({hl::Choose("RadioGroup1", 1), hl::Click("Button1")});
  EXPECT_EQ(ReadFile(), "lg0\r\nly1\r\nlc2\r\nlt1\r\nlw0\r\nhd\r\nci 0 0 10\r\n10 0 5 0\r\n");

  WriteFile(kWholeRun);
  RunDialog({hl::Click("Button2")});
  EXPECT_EQ(ReadFile(), "hq\r\n");
}

TEST_F(Run, NoCurveWritesHq) {
  WriteFile("lg0\r\nly1\r\n1 0 5 0\r\n");
  RunDialog({hl::PressEnter()});
  EXPECT_EQ(ReadFile(), "hq\r\n");
}

}  // namespace
