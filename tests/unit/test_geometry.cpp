// Plane geometry: angles, rotations, the elliptic distance and the line
// intersections, with the tangent grid, the degenerate inputs and values
// that plain double arithmetic would get wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "geom/MyFunc.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kUntouched = 777.25;

struct Hits {
  int count;
  double x1, y1, x2, y2;
};

Hits Circle(double x1, double y1, double x2, double y2, double cx, double cy, double r) {
  Hits h{0, kUntouched, kUntouched, kUntouched, kUntouched};
  h.count = LineCircleCross(x1, y1, x2, y2, cx, cy, r, h.x1, h.y1, h.x2, h.y2);
  return h;
}

Hits Ellipse(double x1, double y1, double x2, double y2, double cx, double cy, double r, double k,
             double tilt) {
  Hits h{0, kUntouched, kUntouched, kUntouched, kUntouched};
  h.count = LineEllipseCross(x1, y1, x2, y2, cx, cy, r, k, tilt, h.x1, h.y1, h.x2, h.y2);
  return h;
}

// The identity the prepared and circle routines rely on where kJwwOddTrig
// is set: the wide sine of -a is minus that of a and the cosine the same,
// bit for bit, over the angles the routines turn by (a direction angle in
// [-0, 2pi]): uniform and exponent-uniform random angles, and a few ulps
// around the places where the library's routines change method (tiny
// arguments, the kernels' polynomial and table ranges, pi/4 for the
// reduction, the quadrant boundaries).
TEST(WideTrig, SineIsOddAndCosineEvenBitForBit) {
#if defined(__GLIBC__) && defined(__x86_64__)
  EXPECT_TRUE(kJwwOddTrig);
#endif
  if (!kJwwOddTrig) GTEST_SKIP() << "the routines keep a cosine and sine for each turn";
  const auto same = [](JwwWide a, JwwWide b) {
    return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
  };
  int failures = 0;
  const auto check = [&](double h) {
    // -h passes through memory, so that the compiler, which treats the
    // sine as odd and the cosine as even, cannot fold cos(-h) into cos(h).
    volatile JwwWide negated = -h;
    const JwwWide w = h, m = negated;
    const JwwWide c = std::cos(w), s = std::sin(w);
    const JwwWide cm = std::cos(m), sm = std::sin(m);
    if (!same(cm, c) || !same(sm, -s)) {
      if (++failures <= 5) ADD_FAILURE() << std::hexfloat << "angle " << h;
    }
  };
  // Places where a routine changes method, and a few ulps on either side.
  const double kinks[] = {0x1p-33,
                          0.1484375,
                          0.1484375 - 1.0 / 256,
                          0.78539816339744830962,
                          1.5707963267948966,
                          3.141592653589793,
                          4.71238898038469,
                          6.283185307179586,
                          0x1p-1022,
                          0x1p-1074,
                          1e-300,
                          1.0,
                          0.5};
  for (double k : kinks) {
    double lo = k, hi = k;
    for (int i = 0; i < 64; ++i) {
      check(lo);
      check(hi);
      lo = std::nextafter(lo, 0.0);
      hi = std::nextafter(hi, 8.0);
    }
  }
  // The table steps of the kernels: 0.1484375 + i/128 up to pi/4.
  for (int i = 0; i < 100; ++i) {
    const double k = 0.1484375 + i / 128.0;
    check(std::nextafter(k, 0.0));
    check(k);
    check(std::nextafter(k, 1.0));
  }
  check(0.0);
  check(-0.0);
  check(std::numeric_limits<double>::quiet_NaN());
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> turn(0, 2 * kPi);
  std::uniform_real_distribution<double> exponent(-60, std::log2(2 * kPi));
  for (int i = 0; i < 1000000; ++i) {
    check(turn(rng));
    check(std::exp2(exponent(rng)));
  }
  EXPECT_EQ(failures, 0);
}

TEST(VecAngle, CoversTheFullTurn) {
  struct Case {
    double dx, dy, angle;
  } cases[] = {
      {1, 0, 0},
      {0, 1, kPi / 2},
      {-1, 0, kPi},
      {0, -1, 3 * kPi / 2},
      {1, 1, kPi / 4},
      {-1, -1, 5 * kPi / 4},
      {1e-11, -1e-11, 0},  // both components below 1e-10
      {0, 0, 0},
      {-1e-11, 1, kPi / 2 + 1e-11},  // one component alone is no zero vector
      {-1, 1e-11, kPi - 1e-11},
      {2e-10, -2e-10, 7 * kPi / 4},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(VecAngle(c.dx, c.dy), c.angle) << c.dx << ", " << c.dy;
  }
}

TEST(VecAngle, AnAngleJustBelowZeroBecomesTwoPi) {
  // atan2 gives -1e-300; adding 2pi and rounding to double gives 2pi itself.
  EXPECT_EQ(VecAngle(1, -1e-300), static_cast<double>(6.283185307179586476925286766559L));
  EXPECT_GT(VecAngle(1, -1e-300), 2 * kPi - 1e-15);
}

TEST(PointDist, KeepsSquaresThatDoubleWouldLose) {
  EXPECT_EQ(PointDist(0, 0, 3, 4), 5);
  EXPECT_EQ(PointDist(1, 1, 1, 1), 0);
  // The squares overflow or underflow in double but not in the wide type.
  EXPECT_DOUBLE_EQ(PointDist(0, 0, 3e200, 4e200), 5e200);
  EXPECT_DOUBLE_EQ(PointDist(0, 0, 3e-200, 4e-200), 5e-200);
  EXPECT_DOUBLE_EQ(PointDist(-1e308, 0, 0, 1e308), 1.4142135623730951e308);
}

TEST(Rotate, TurnsAboutTheCentre) {
  struct Case {
    double x, y, cx, cy, angle, ox, oy;
  } cases[] = {
      {1, 0, 0, 0, kPi / 2, 0, 1},   {2, 1, 1, 1, kPi, 0, 1},
      {3, 4, 1, 1, -kPi / 2, 4, -1}, {1, 0, 0, 0, kPi / 6, std::sqrt(3.0) / 2, 0.5},
      {5, 5, 5, 5, 1.234, 5, 5},
  };
  for (const Case& c : cases) {
    double ox = 0, oy = 0;
    RotatePoint(c.x, c.y, c.cx, c.cy, c.angle, ox, oy);
    EXPECT_NEAR(ox, c.ox, 1e-15) << c.x << ", " << c.y << " by " << c.angle;
    EXPECT_NEAR(oy, c.oy, 1e-15) << c.x << ", " << c.y << " by " << c.angle;
    EXPECT_EQ(RotateX(c.x, c.y, c.cx, c.cy, c.angle), ox);
    EXPECT_EQ(RotateY(c.x, c.y, c.cx, c.cy, c.angle), oy);
  }
}

TEST(Rotate, NoTurnGivesThePointBackFarFromTheCentre) {
  // x - cx = 1e16 + 3 is no double; in double arithmetic the turn by 0 would
  // move the point by 2.
  const double x = 1e16 + 2, cx = -1;
  double ox = 0, oy = 0;
  RotatePoint(x, x, cx, cx, 0, ox, oy);
  EXPECT_EQ(ox, x);
  EXPECT_EQ(oy, x);
}

TEST(EllipticDist, MeasuresInTheEllipsesFrame) {
  struct Case {
    double x, y, cx, cy, k, tilt, dist;
  } cases[] = {
      {0, 5, 0, 0, 0.5, kPi / 2, 5},
      {5, 0, 0, 0, 0.5, kPi / 2, 10},
      {3, 4, 0, 0, 1, 0.7, 5},  // a circle for any tilt
      {13, 4, 10, 0, 1, 0, 5},
      // Flatness below 1e-8, zero or negative, counts as 1e-8.
      {3, 1e-8, 0, 0, 0, 0, std::sqrt(10.0)},
      {3, 1e-8, 0, 0, -2, 0, std::sqrt(10.0)},
      {3, 1e-8, 0, 0, 1e-12, 0, std::sqrt(10.0)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EllipticDist(c.x, c.y, c.cx, c.cy, c.k, c.tilt), c.dist, 1e-12)
        << c.x << ", " << c.y << " k " << c.k;
  }
}

TEST(EllipticDist, PointsOnTiltedEllipsesHaveTheRadius) {
  for (double tilt : {0.0, 0.3, kPi / 6, 1.0, 2.5, -0.8, 4.0}) {
    for (double theta : {0.0, 0.5, 1.7, 3.0, 4.4, 6.0}) {
      const double r = 7, k = 0.3, cx = -2, cy = 11;
      const double ex = r * std::cos(theta), ey = k * r * std::sin(theta);
      const double x = cx + ex * std::cos(tilt) - ey * std::sin(tilt);
      const double y = cy + ex * std::sin(tilt) + ey * std::cos(tilt);
      EXPECT_NEAR(EllipticDist(x, y, cx, cy, k, tilt), r, 1e-12) << tilt << " " << theta;
      EXPECT_LT(EllipticDist(cx + 0.9 * (x - cx), cy + 0.9 * (y - cy), cx, cy, k, tilt), r);
      EXPECT_GT(EllipticDist(cx + 1.1 * (x - cx), cy + 1.1 * (y - cy), cx, cy, k, tilt), r);
    }
  }
}

TEST(LineCircleCross, CrossesTouchesAndMisses) {
  const double root96 = std::sqrt(96.0);
  struct Case {
    double x1, y1, x2, y2, cx, cy, r;
    Hits want;
  } cases[] = {
      {1, 0, 5, 0, 0, 0, 10, {2, 10, 0, -10, 0}},
      {5, 0, 1, 0, 0, 0, 10, {2, -10, 0, 10, 0}},
      {0, 10, 5, 10, 0, 0, 10, {1, 0, 10, 0, 10}},
      {0, -10, -5, -10, 0, 0, 10, {1, 0, -10, 0, -10}},
      // A zero-length segment is the horizontal line through it.
      {2, 2, 2, 2, 0, 0, 10, {2, root96, 2, -root96, 2}},
      {0, 3, 0, 7, 0, 0, 5, {2, 0, 5, 0, -5}},
      {-1,
       -1,
       1,
       1,
       0,
       0,
       2,
       {2, std::sqrt(2.0), std::sqrt(2.0), -std::sqrt(2.0), -std::sqrt(2.0)}},
      {0, 0, 1, 0, 100, 50, 10, {0, kUntouched, kUntouched, kUntouched, kUntouched}},
      // A circle of radius 0 is touched by a line through its centre.
      {-1, 3, 1, 3, 0, 3, 0, {1, 0, 3, 0, 3}},
  };
  for (const Case& c : cases) {
    const Hits h = Circle(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r);
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ") - (" << c.x2 << ", " << c.y2 << ")");
    ASSERT_EQ(h.count, c.want.count);
    EXPECT_NEAR(h.x1, c.want.x1, 1e-12);
    EXPECT_NEAR(h.y1, c.want.y1, 1e-12);
    EXPECT_NEAR(h.x2, c.want.x2, 1e-12);
    EXPECT_NEAR(h.y2, c.want.y2, 1e-12);
  }
}

TEST(LineCircleCross, SnapsTheHalfChordToTheGrid) {
  // Horizontal lines y = 10 + dy against the circle of radius 10 about the
  // origin: D = 100 - y^2 is about -20 dy.
  struct Case {
    double dy;
    int count;
  } cases[] = {
      {-3e-10, 2},              // D ~ +0.6e-8: crosses
      {-2e-10, 1},              // D ~ +0.4e-8: touches
      {0, 1},      {5e-10, 1},  // D ~ -1.0e-8
      {7e-10, 1},               // D ~ -1.4e-8
      {8e-10, 0},               // D ~ -1.6e-8: misses
      {1e-9, 0},                // D ~ -2e-8
      {1e-3, 0},
  };
  for (const Case& c : cases) {
    const double y = 10 + c.dy;
    const Hits h = Circle(0, y, 5, y, 0, 0, 10);
    ASSERT_EQ(h.count, c.count) << c.dy;
    if (c.count == 1) {
      // The foot of the perpendicular, twice.
      EXPECT_EQ(h.x1, 0) << c.dy;
      EXPECT_EQ(h.y1, y) << c.dy;
      EXPECT_EQ(h.x2, h.x1);
      EXPECT_EQ(h.y2, h.y1);
    } else if (c.count == 2) {
      // The unsnapped half chord: sqrt(D), far larger than the grid.
      const long double D = 100.0L - static_cast<long double>(y) * y;
      EXPECT_EQ(h.x1, static_cast<double>(std::sqrt(D)));
      EXPECT_EQ(h.x2, -h.x1);
    } else {
      EXPECT_EQ(h.x1, kUntouched);
      EXPECT_EQ(h.y2, kUntouched);
    }
  }
}

TEST(LineCircleCross, TheGridIsMeasuredAcrossATiltedLine) {
  // The tangent at 45 degrees, shifted outward by 7e-10 (D ~ -1.4e-8) and by
  // 1e-9 (D ~ -2e-8).
  const double c = std::sqrt(0.5);
  for (const auto& [shift, count] : {std::pair{7e-10, 1}, std::pair{1e-9, 0}}) {
    const double px = (10 + shift) * c, py = (10 + shift) * c;
    const Hits h = Circle(px - 3 * c, py + 3 * c, px + 3 * c, py - 3 * c, 0, 0, 10);
    ASSERT_EQ(h.count, count) << shift;
    if (count == 1) {
      EXPECT_NEAR(h.x1, px, 1e-13);
      EXPECT_NEAR(h.y1, py, 1e-13);
    }
  }
}

TEST(LineCircleCross, NoInfinityOrNaNIsAnIntersection) {
  struct Case {
    double x1, y1, x2, y2, cx, cy, r;
  } cases[] = {
      // The crossings lie beyond the double range.
      {1.5e308, 0, 1.6e308, 0, 1.5e308, 0, 1e308},
      {0, 1e308, 1, 1e308, 0, -1e308, 1e308},
      {kNaN, 0, 1, 0, 0, 0, 10},
      {0, 0, 1, 0, 0, 0, kNaN},
      {0, 0, 1, 0, 0, 0, std::numeric_limits<double>::infinity()},
  };
  for (const Case& c : cases) {
    const Hits h = Circle(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r);
    EXPECT_EQ(h.count, 0) << c.x1 << " " << c.r;
    EXPECT_EQ(h.x1, kUntouched);
    EXPECT_EQ(h.y1, kUntouched);
    EXPECT_EQ(h.x2, kUntouched);
    EXPECT_EQ(h.y2, kUntouched);
  }
}

TEST(LineEllipseCross, CrossesTheTurnedEllipse) {
  struct Case {
    double x1, y1, x2, y2;
    Hits want;
  } cases[] = {
      // r = 10 along the tilt of 90 degrees, 5 across it.
      {0, 0, 0, 5, {2, 0, 10, 0, -10}},
      {0, 0, 5, 0, {2, 5, 0, -5, 0}},
      {0, 5, 0, 0, {2, 0, -10, 0, 10}},
      // Tangent to the flat side.
      {5, -1, 5, 1, {1, 5, 0, 5, 0}},
      {6, -1, 6, 1, {0, 6, -1, 6, 1}},
  };
  for (const Case& c : cases) {
    const Hits h = Ellipse(c.x1, c.y1, c.x2, c.y2, 0, 0, 10, 0.5, kPi / 2);
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ") - (" << c.x2 << ", " << c.y2 << ")");
    ASSERT_EQ(h.count, c.want.count);
    EXPECT_NEAR(h.x1, c.want.x1, 1e-12);
    EXPECT_NEAR(h.y1, c.want.y1, 1e-12);
    EXPECT_NEAR(h.x2, c.want.x2, 1e-12);
    EXPECT_NEAR(h.y2, c.want.y2, 1e-12);
  }
}

TEST(LineEllipseCross, HitsLieOnTheEllipseAndTheLineInOrder) {
  const double cx = 3, cy = -2, r = 10;
  for (double tilt : {0.0, 0.3, kPi / 6, 1.1, 2.0, -0.7, 5.5}) {
    for (double k : {0.5, 0.2, 1.0, 1.7, -0.5}) {
      for (double dir : {0.0, 0.4, 1.3, 2.9, 4.0}) {
        // A line through a point inside the ellipse.
        const double px = cx + 1, py = cy - 0.5;
        const double ux = std::cos(dir), uy = std::sin(dir);
        const Hits h =
            Ellipse(px - 2 * ux, py - 2 * uy, px + 3 * ux, py + 3 * uy, cx, cy, r, k, tilt);
        SCOPED_TRACE(testing::Message() << "tilt " << tilt << " k " << k << " dir " << dir);
        ASSERT_EQ(h.count, 2);
        // EllipticDist raises a negative flatness to 1e-8; the crossing
        // takes it as the mirrored frame, the ellipse of flatness |k|.
        EXPECT_NEAR(EllipticDist(h.x1, h.y1, cx, cy, std::fabs(k), tilt), r, 1e-9);
        EXPECT_NEAR(EllipticDist(h.x2, h.y2, cx, cy, std::fabs(k), tilt), r, 1e-9);
        EXPECT_NEAR((h.x1 - px) * uy - (h.y1 - py) * ux, 0, 1e-11);
        EXPECT_NEAR((h.x2 - px) * uy - (h.y2 - py) * ux, 0, 1e-11);
        EXPECT_GT((h.x1 - h.x2) * ux + (h.y1 - h.y2) * uy, 0);
      }
    }
  }
}

TEST(LineEllipseCross, ZeroLengthSegmentRunsAlongTheTilt) {
  // P1 = P2 is horizontal in the ellipse's frame: along the r axis.
  const double tilt = kPi / 6;
  const Hits h = Ellipse(1, 2, 1, 2, 1, 2, 10, 0.5, tilt);
  ASSERT_EQ(h.count, 2);
  EXPECT_NEAR(h.x1, 1 + 10 * std::cos(tilt), 1e-12);
  EXPECT_NEAR(h.y1, 2 + 10 * std::sin(tilt), 1e-12);
  EXPECT_NEAR(h.x2, 1 - 10 * std::cos(tilt), 1e-12);
  EXPECT_NEAR(h.y2, 2 - 10 * std::sin(tilt), 1e-12);
}

TEST(LineEllipseCross, ANegativeFlatnessIsTheMirroredFrame) {
  for (double tilt : {0.0, 0.6, 2.2}) {
    const Hits a = Ellipse(-4, 1, 7, 3, 1, 1, 6, 0.4, tilt);
    const Hits b = Ellipse(-4, 1, 7, 3, 1, 1, 6, -0.4, tilt);
    ASSERT_EQ(a.count, 2);
    ASSERT_EQ(b.count, 2);
    EXPECT_NEAR(a.x1, b.x1, 1e-12);
    EXPECT_NEAR(a.y1, b.y1, 1e-12);
    EXPECT_NEAR(a.x2, b.x2, 1e-12);
    EXPECT_NEAR(a.y2, b.y2, 1e-12);
  }
}

TEST(LineEllipseCross, AMissGivesTheEndpointsBack) {
  const Hits h = Ellipse(20, 30, 25, 32, 0, 0, 10, 0.5, 0.9);
  EXPECT_EQ(h.count, 0);
  EXPECT_NEAR(h.x1, 20, 1e-12);
  EXPECT_NEAR(h.y1, 30, 1e-12);
  EXPECT_NEAR(h.x2, 25, 1e-12);
  EXPECT_NEAR(h.y2, 32, 1e-12);
}

TEST(LineEllipseCross, DegenerateCurvesGiveTheEndpointsExactly) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x1, y1, x2, y2, cx, cy, r, k, tilt;
  } cases[] = {
      {0.1, 0.2, 0.3, 0.7, 0, 0, 0.9e-8, 1, 0},  // radius below 1e-8
      {0.1, 0.2, 0.3, 0.7, 0, 0, -0.9e-8, 1, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0.1, 0.2, 0.3, 0.7, 0, 0, 10, 0, 0},  // flatness 0
      {0.1, 0.2, 0.3, 0.7, 0, 0, 10, -0.0, 1},
      {0.1, 1e10, 0.3, 1e10, 0, 0, 10, 1e-300, 0},  // the frame overflows
      {1.7e308, 0, -1.7e308, 1, -1.7e308, 0, 10, 1, 0},
      {1.5e308, 0, 1.6e308, 0, 1.5e308, 0, 1e308, 1, 0},  // crossings beyond range
      {kNaN, 0, 1, 0, 0, 0, 10, 1, 0},
      {0, 0, 1, 0, 0, 0, inf, 1, 0},
  };
  for (const Case& c : cases) {
    const Hits h = Ellipse(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r, c.k, c.tilt);
    SCOPED_TRACE(testing::Message() << "r " << c.r << " k " << c.k << " x1 " << c.x1);
    EXPECT_EQ(h.count, 0);
    if (std::isnan(c.x1)) {
      EXPECT_TRUE(std::isnan(h.x1));
    } else {
      EXPECT_EQ(h.x1, c.x1);
    }
    EXPECT_EQ(h.y1, c.y1);
    EXPECT_EQ(h.x2, c.x2);
    EXPECT_EQ(h.y2, c.y2);
  }
}

TEST(LineEllipseCross, AVeryFlatEllipseStillCrossesAlongItsAxis) {
  // Flatness 1e-300: the frame stretches y by 1e300, which stays finite for
  // these points.
  Hits h = Ellipse(-1, 0, 1, 0, 0, 0, 10, 1e-300, 0);
  ASSERT_EQ(h.count, 2);
  EXPECT_EQ(h.x1, 10);
  EXPECT_EQ(h.x2, -10);
  EXPECT_EQ(h.y1, 0);
  h = Ellipse(-1, 1, 1, 1, 0, 0, 10, 1e-300, 0);
  EXPECT_EQ(h.count, 0);
  EXPECT_NEAR(h.y1, 1, 1e-15);
  EXPECT_TRUE(std::isfinite(h.x1) && std::isfinite(h.x2));
}

// --- Prepared ellipses and the written-out circle ---------------------------

bool SameBits(const Hits& a, const Hits& b) {
  return a.count == b.count && std::memcmp(&a.x1, &b.x1, sizeof(double)) == 0 &&
         std::memcmp(&a.y1, &b.y1, sizeof(double)) == 0 &&
         std::memcmp(&a.x2, &b.x2, sizeof(double)) == 0 &&
         std::memcmp(&a.y2, &b.y2, sizeof(double)) == 0;
}
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// An ellipse prepared once gives what the general routines give on every
// call, bit for bit, degenerate ellipses (tiny, flat, NaN radius) included;
// the circle routines give it for flatness 1 and tilt 0 wherever their
// results are defined (count not 0; the distance always).
TEST(PreparedEllipse, GivesWhatTheGeneralRoutinesGive) {
  struct Curve {
    double cx, cy, r, k, tilt;
  } const curves[] = {
      {0, 0, 10, 1, 0},         {-0.0, 0, 10, 1, -0.0},
      {123.5, -7, 3, 0.5, 0.3}, {1e9, -1e9, 5e3, 2, 1.5707963267948966},
      {0, 0, 10, -0.7, -2.5},   {0, 0, 10, 0, 1},
      {0, 0, 5e-9, 1, 0},       {0, 0, kNaN, 1, 0},
      {0, 0, 1, 1e-300, 0.2},   {2, 3, -4, 1, 0},
  };
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const Curve& c : curves) {
    SCOPED_TRACE(testing::Message() << "r " << c.r << " k " << c.k << " tilt " << c.tilt);
    const TPreparedEllipse e = PrepareEllipse(c.cx, c.cy, c.r, c.k, c.tilt);
    const bool circle = c.k == 1 && c.tilt == 0 && std::isfinite(c.r);
    const double size = std::isfinite(c.r) ? std::fabs(c.r) * 3 + 1 : 1;
    for (int i = 0; i < 2000; ++i) {
      double p[4];
      for (double& v : p) v = unit(rng) * size;
      if (i % 4 == 1) p[1] = p[3];               // horizontal: an angle of exactly 0
      if (i % 4 == 2) p[2] = p[0], p[3] = p[1];  // zero length
      if (i % 8 == 3) p[0] = p[1] = 0;           // zeros of the offsets
      const double x1 = c.cx + p[0], y1 = c.cy + p[1], x2 = c.cx + p[2], y2 = c.cy + p[3];

      const Hits general = Ellipse(x1, y1, x2, y2, c.cx, c.cy, c.r, c.k, c.tilt);
      Hits prepared{0, kUntouched, kUntouched, kUntouched, kUntouched};
      prepared.count =
          LineEllipseCross(e, x1, y1, x2, y2, prepared.x1, prepared.y1, prepared.x2, prepared.y2);
      ASSERT_TRUE(SameBits(general, prepared))
          << std::hexfloat << x1 << " " << y1 << " " << x2 << " " << y2;
      const double dist = EllipticDist(x1, y1, c.cx, c.cy, c.k, c.tilt);
      ASSERT_TRUE(SameBits(dist, EllipticDist(e, x1, y1))) << std::hexfloat << x1 << " " << y1;

      if (!circle) continue;
      Hits written{0, kUntouched, kUntouched, kUntouched, kUntouched};
      written.count = CircleCross(x1, y1, x2, y2, c.cx, c.cy, c.r, written.x1, written.y1,
                                  written.x2, written.y2);
      ASSERT_EQ(written.count, general.count);
      if (written.count == 0) {
        EXPECT_EQ(written.x1, kUntouched);  // left as passed
      } else {
        ASSERT_TRUE(SameBits(general, written))
            << std::hexfloat << x1 << " " << y1 << " " << x2 << " " << y2;
      }
      ASSERT_TRUE(SameBits(dist, CircleDist(x1, y1, c.cx, c.cy)));
    }
  }
}

// Where the grid decides between crossing, touching and missing, the circle
// routine (one turn for both angles) and the prepared ellipse routine must
// decide as the general routine does: any difference in the turned point
// would show there first, and both read the sign of the half chord from D
// itself outside the band -3e-8 <= D <= 2e-8. Lines at distance d from the
// centre, turned by several angles, with r^2 - d^2 stepped across +0.5e-8
// (touch to cross), -1.5e-8 (miss to touch) and the band's own ends in steps
// far finer than the grid, for a large and a small radius (where the ulps of
// d are finer still).
TEST(CircleCross, DecidesAtTheGridsEdgesLikeTheGeneralRoutine) {
  struct Edge {
    double at;
    int below, above;  // the counts on either side
  } const edges[] = {{0.5e-8, 1, 2}, {-1.5e-8, 0, 1}, {2e-8, 2, 2}, {-3e-8, 0, 0}};
  for (double r : {10.0, 1e-3}) {
    const TPreparedEllipse prepared = PrepareEllipse(0, 0, r, 1, 0);
    for (const Edge& edge : edges) {
      int seen[3] = {0, 0, 0};
      const double d0 = std::sqrt(r * r - edge.at);
      for (double angle : {0.0, 0.3, 1.5707963267948966, 2.5, 4.0}) {
        const double ux = std::cos(angle), uy = std::sin(angle);
        double d = d0;
        for (int i = 0; i < 400; ++i) d = std::nextafter(d, 0.0);
        for (int i = 0; i < 800; ++i, d = std::nextafter(d, 20.0)) {
          const double x1 = -uy * d, y1 = ux * d;
          const double x2 = x1 + 5 * ux * r, y2 = y1 + 5 * uy * r;
          const Hits general = Ellipse(x1, y1, x2, y2, 0, 0, r, 1, 0);
          Hits written{0, kUntouched, kUntouched, kUntouched, kUntouched};
          written.count =
              CircleCross(x1, y1, x2, y2, 0, 0, r, written.x1, written.y1, written.x2, written.y2);
          ASSERT_EQ(written.count, general.count) << std::hexfloat << d << " " << angle;
          if (written.count != 0) {
            ASSERT_TRUE(SameBits(written, general)) << std::hexfloat << d << " " << angle;
          }
          Hits ready{0, kUntouched, kUntouched, kUntouched, kUntouched};
          ready.count =
              LineEllipseCross(prepared, x1, y1, x2, y2, ready.x1, ready.y1, ready.x2, ready.y2);
          ASSERT_TRUE(SameBits(ready, general)) << std::hexfloat << d << " " << angle;
          ++seen[general.count];
        }
      }
      // The scan reaches both sides of the edge.
      EXPECT_GT(seen[edge.below], 0) << edge.at << " " << r;
      EXPECT_GT(seen[edge.above], 0) << edge.at << " " << r;
      if (edge.below == edge.above) {
        EXPECT_EQ(seen[edge.below], 4000) << edge.at << " " << r;
      }
    }
  }
}

}  // namespace
