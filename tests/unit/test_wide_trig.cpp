// Our own wide atan2 and the cosine and sine of a direction's angle, against
// a reference of 113 bits and against the C library; the direction angle
// and the circle crossing that use them where their roundings are certain,
// against VecAngle and the crossing with the library's turn.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "geom/MyFunc.h"
#include "geom/wide_trig.h"

namespace {

double RelativeUnits(JwwWide a, __float128 b) {  // |a - b| / |b| in units of 2^-64
  const __float128 d = (static_cast<__float128>(a) - b) / b;
  return static_cast<double>(d < 0 ? -d : d) * 0x1p64;
}

// Directions: uniform ones in the square, ones of any size and ratio, and
// runs of ratios around each k / 128 (the table's choice of k changes at the
// odd ones; 1 is the octants' boundary), in all four quadrants.
template <class F>
void ForDirections(int uniform, int around, F&& f) {
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-80, 80);
  for (int i = 0; i < uniform; ++i) {
    f(unit(rng), unit(rng));
    f(std::ldexp(unit(rng), exponent(rng)), std::ldexp(unit(rng), exponent(rng)));
  }
  for (int k = 0; k <= 128; ++k) {
    double t = k / 128.0;
    for (int i = 0; i < around && t > 0; ++i) t = std::nextafter(t, 0.0);
    for (int i = 0; i < 2 * around; ++i, t = std::nextafter(t, 2.0)) {
      f(1.0, t);
      f(-t, 3.0);
      f(-5.0, -t * 5);
      f(t * 1e-3, -1e-3);
    }
  }
}

// The bound the angle's certificate rests on, relative to the angle:
// within kWideAtanError of the true value and within kWideAtanError +
// 2^-63 of the library's.
TEST(WideAtan2, StaysWithinItsBound) {
  double worstTrue = 0, worstLibrary = 0, worstAt[2] = {0, 0};
  int checked = 0;
  ForDirections(500'000, 800, [&](double dx, double dy) {
    JwwWide a = 5;
    if (!WideAtan2(dy, dx, a)) return;
    const __float128 exact = atan2q(dy, dx);
    const double e = RelativeUnits(a, exact);
    const double l = RelativeUnits(a, std::atan2(static_cast<JwwWide>(dy), dx));
    if (e > worstTrue) worstTrue = e, worstAt[0] = dx, worstAt[1] = dy;
    worstLibrary = std::max(worstLibrary, l);
    ++checked;
  });
  EXPECT_GT(checked, 1'000'000);
  EXPECT_LE(worstTrue, kWideAtanError * 0x1p64L)
      << std::hexfloat << worstAt[0] << " " << worstAt[1];
  EXPECT_LE(worstLibrary, (kWideAtanError + 0x1p-63L) * 0x1p64L);
  RecordProperty("worst_units_true", std::to_string(worstTrue));
  RecordProperty("worst_units_library", std::to_string(worstLibrary));
}

TEST(WideAtan2, RefusesZerosAndNonFiniteArguments) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double args[][2] = {{0, 1},   {-0.0, -1}, {1, 0},         {1, -0.0}, {HUGE_VAL, 1},
                            {1, nan}, {nan, nan}, {-HUGE_VAL, 0}, {1e300, 0}};
  for (const auto& arg : args) {
    JwwWide a = 5;
    EXPECT_FALSE(WideAtan2(arg[0], arg[1], a)) << arg[0] << " " << arg[1];
    EXPECT_EQ(a, 5);
  }
}

double Units(JwwWide a, __float128 b) {  // |a - b| in units of 2^-64
  const __float128 d = static_cast<__float128>(a) - b;
  return static_cast<double>(d < 0 ? -d : d) * 0x1p64;
}

// The bound the crossing's certificate rests on: for the direction's angle
// as VecAngle gives it, and the doubles next to it (away from 0), within
// kWideTurnError of the true cosine and sine, and within kWideTurnError +
// 2^-64 of the library's.
TEST(WideTurnOf, StaysWithinItsBound) {
  double worstTrue = 0, worstLibrary = 0, worstAt[2] = {0, 0};
  int checked = 0;
  ForDirections(100'000, 300, [&](double dx, double dy) {
    TWideOctant o;
    if (!WideOctantOf(dy, dx, o) || (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10)) return;
    const double angle = VecAngle(dx, dy);  // VecAngle's zero vector above: angle 0
    double h = angle;
    for (int i = 0; i < 2; ++i) h = std::nextafter(h, -1.0);
    for (int i = 0; i < 5; ++i, h = std::nextafter(h, 7.0)) {
      if (angle == 0 && h != 0) continue;  // only the zero itself is such an angle
      JwwWide c = 5, s = 5;
      WideTurnOf(h, o, c, s);
      const __float128 hq = h;
      const double e = std::max(Units(c, cosq(hq)), Units(s, sinq(hq)));
      const JwwWide w = h;
      const double l = std::max(Units(c, std::cos(w)), Units(s, std::sin(w)));
      if (e > worstTrue) worstTrue = e, worstAt[0] = dx, worstAt[1] = dy;
      worstLibrary = std::max(worstLibrary, l);
      ++checked;
    }
  });
  EXPECT_GT(checked, 2'000'000);
  EXPECT_LE(worstTrue, kWideTurnError * 0x1p64L)
      << std::hexfloat << worstAt[0] << " " << worstAt[1];
  EXPECT_LE(worstLibrary, (kWideTurnError + 0x1p-64L) * 0x1p64L);
  // Recorded, so that a change that loses accuracy shows before the bound.
  RecordProperty("worst_units_true", std::to_string(worstTrue));
  RecordProperty("worst_units_library", std::to_string(worstLibrary));
}

// The axes and the zero angles: the angle VecAngle gives, -0 for a
// direction just below the x axis, 2pi's double for one just below it, and
// (1, h) exactly for h = +-0; and the directions WideOctantOf declines.
TEST(WideTurnOf, TakesTheAxesAndZeroAngles) {
  const double dirs[][2] = {{1, 0},           {1, -0.0},    {-1, 0},         {-1, -0.0},
                            {0, 1},           {-0.0, 1},    {0, -1},         {-0.0, -1},
                            {1e300, -5e-324}, {1, -1e-300}, {-1e300, 5e-324}};
  for (const auto& d : dirs) {
    TWideOctant o;
    ASSERT_TRUE(WideOctantOf(d[1], d[0], o));
    const double h = VecAngle(d[0], d[1]);
    JwwWide c = 5, s = 5;
    WideTurnOf(h, o, c, s);
    EXPECT_LE(Units(c, cosq(static_cast<__float128>(h))), kWideTurnError * 0x1p64L)
        << d[0] << " " << d[1];
    EXPECT_LE(Units(s, sinq(static_cast<__float128>(h))), kWideTurnError * 0x1p64L)
        << d[0] << " " << d[1];
    if (h == 0) {
      EXPECT_EQ(c, 1);
      EXPECT_EQ(s, 0);
      EXPECT_EQ(std::signbit(s), std::signbit(h));
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double refused[][2] = {{0, 0},   {-0.0, 0},  {HUGE_VAL, 1},
                               {1, nan}, {nan, nan}, {1, -HUGE_VAL}};
  for (const auto& d : refused) {
    TWideOctant o;
    o.K = 77;
    EXPECT_FALSE(WideOctantOf(d[1], d[0], o)) << d[0] << " " << d[1];
    EXPECT_EQ(o.K, 77);
  }
}

// Where the angle from WideAtan2 is given, it is VecAngle's, bit for bit,
// and the uncertain ones occur; with VecAngle's own cases (the zero vector,
// an angle just below zero that becomes 2pi, the axes).
TEST(VecAngleOwnTrig, GivesVecAnglesResultWhereItIsCertain) {
  int certain = 0, uncertain = 0;
  const auto check = [&](double dx, double dy) {
    double h = 777.25;
    if (!VecAngleOwnTrig(dx, dy, h)) {
      ++uncertain;
      EXPECT_EQ(h, 777.25);
      return;
    }
    ++certain;
    const double want = VecAngle(dx, dy);
    EXPECT_EQ(std::memcmp(&h, &want, sizeof h), 0) << std::hexfloat << dx << " " << dy;
  };
  ForDirections(200'000, 300, check);
  const double fixtures[][2] = {{1e-11, -1e-11}, {0, 0},   {-0.0, 1e-11}, {1, -1e-300},
                                {-1e-11, 1},     {-1, 0},  {0, -1},       {2e-10, -2e-10},
                                {1, 1},          {-3, -3}, {-1, -1e-300}, {5e-324, 1}};
  for (const auto& f : fixtures) check(f[0], f[1]);
  EXPECT_GT(certain, uncertain * 20);
  EXPECT_GT(uncertain, 100);
}

struct Hits {
  int count = 0;
  double x1 = 777.25, y1 = 777.25, x2 = 777.25, y2 = 777.25;
};

bool SameBits(const Hits& a, const Hits& b) {
  return a.count == b.count && std::memcmp(&a.x1, &b.x1, sizeof a.x1) == 0 &&
         std::memcmp(&a.y1, &b.y1, sizeof a.y1) == 0 &&
         std::memcmp(&a.x2, &b.x2, sizeof a.x2) == 0 && std::memcmp(&a.y2, &b.y2, sizeof a.y2) == 0;
}

// Where our own turn gives a result, it is the library crossing's, bit for
// bit; and both branches run. Counts the certain and uncertain cases.
struct TOwnTurnCheck {
  int certain = 0, uncertain = 0;
  void operator()(double x1, double y1, double x2, double y2, double cx, double cy, double r) {
    Hits library, own;
    library.count =
        LineCircleCross(x1, y1, x2, y2, cx, cy, r, library.x1, library.y1, library.x2, library.y2);
    own.count = CircleCrossOwnTurn(x1, y1, x2, y2, cx, cy, r, own.x1, own.y1, own.x2, own.y2);
    if (own.count < 0) {
      ++uncertain;
      EXPECT_EQ(own.x1, 777.25);  // untouched
      return;
    }
    ++certain;
    ASSERT_TRUE(SameBits(own, library)) << std::hexfloat << x1 << " " << y1 << " " << x2 << " "
                                        << y2 << " c " << cx << " " << cy << " r " << r;
  }
};

TEST(CircleCrossOwnTurn, GivesTheLibrarysResultWhereItIsCertain) {
  TOwnTurnCheck check;
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (double r : {1.0, 5000.0, 1e-6, 3e5, -10.0}) {
    for (double c : {0.0, 123.456, -1e9}) {
      for (int i = 0; i < 40'000; ++i) {
        double p[4];
        for (double& v : p) v = c + unit(rng) * 2 * std::fabs(r);
        if (i % 5 == 1) p[2] = 2 * c - p[0], p[3] = 2 * c - p[1];  // through the centre
        if (i % 5 == 2) p[1] = p[3];                               // horizontal
        if (i % 5 == 3) p[0] = p[2];                               // vertical
        check(p[0], p[1], p[2], p[3], c, -c, r);
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(check.certain, check.uncertain * 3);
  EXPECT_GT(check.uncertain, 1000);
}

// Runs of segments whose start moves by one ulp at a time: the turned
// start and the intersections move by fractions of their last place, so
// the runs sweep across the midpoints between doubles, where the
// certificate must give way, and past them.
TEST(CircleCrossOwnTurn, GivesWayAtRoundingMidpoints) {
  TOwnTurnCheck check;
  for (double r : {10.0, 1e-3}) {
    for (double angle : {0.3, 1.5707963267948966, 2.5, 4.0, 6.2}) {
      for (double across : {0.0, 0.3, 0.7071067811865476, 0.999}) {
        const double ux = std::cos(angle), uy = std::sin(angle);
        double x1 = -uy * across * r - 3 * ux * r;
        const double y1 = ux * across * r - 3 * uy * r;
        const double x2 = x1 + 6 * ux * r, y2 = y1 + 6 * uy * r;
        for (int i = 0; i < 500; ++i, x1 = std::nextafter(x1, 1e9)) {
          check(x1, y1, x2, y2, 0, 0, r);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  EXPECT_GT(check.certain, 0);
  EXPECT_GT(check.uncertain, 0);
}

}  // namespace
