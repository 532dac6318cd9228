// The number text of the exchange file: fixed cases at the points where the
// notation or the rounding switches, and sweeps that compare the formatter
// with a plainly written reference over millions of doubles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/number_format.h"

namespace {

// Sweep sizes: a few seconds unsanitized, smaller under the sanitizers.
// JWW_SWEEP_SCALE=N in the environment runs N times as many values.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSweepBase = 150000;
#else
constexpr int kSweepBase = 1000000;
#endif

int SweepSize() {
  const char* s = std::getenv("JWW_SWEEP_SCALE");
  const int scale = s != nullptr ? std::atoi(s) : 1;
  return kSweepBase * (scale > 1 && scale < 1000 ? scale : 1);
}
const int kSweep = SweepSize();

// The reference: glibc's printf gives the exact binary value rounded to 18
// significant digits (ties to even in the default rounding mode); the rest
// is the format's rule written out step by step on a string of digits.
std::string Reference(double x) {
  if (x == 0) return "0";
  char s[64];
  std::snprintf(s, sizeof s, "%.17e", std::fabs(x));
  // s = "d.ddddddddddddddddde[+-]XX"
  std::string digits;
  digits += s[0];
  digits.append(s + 2, 17);
  int exp10 = std::atoi(s + 20) + 1;  // |x| = 0.digits * 10^exp10

  // Round to 15 digits by the 16th digit alone.
  std::string d = digits.substr(0, 15);
  if (digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i < 0) {
      d = "1" + std::string(14, '0');
      ++exp10;
    } else {
      ++d[i];
    }
  }
  // Never above the largest double, so that the text reads back.
  if (exp10 == 309 && d > "179769313486231") d = "179769313486231";
  while (d.size() > 1 && d.back() == '0') d.pop_back();
  const int n = static_cast<int>(d.size());

  std::string out = x < 0 ? "-" : "";
  if (exp10 >= -3 && exp10 <= 15) {
    if (exp10 >= 1) {
      if (n <= exp10) {
        out += d + std::string(exp10 - n, '0');
      } else {
        out += d.substr(0, exp10) + "." + d.substr(exp10);
      }
    } else {
      out += "0." + std::string(-exp10, '0') + d;
    }
  } else {
    out += d.substr(0, 1);
    if (n > 1) out += "." + d.substr(1);
    out += "E" + std::to_string(exp10 - 1);
  }
  return out;
}

std::string Exact(double x) {
  char buf[32];
  return std::string(buf, JwwFloatStrExact(x, buf));
}

std::string Table(double x) {
  char buf[32];
  return std::string(buf, JwwFloatStrTable(x, buf));
}

double Bits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

struct Case {
  double x;
  const char* text;
};

TEST(FloatStr, WritesTheTableOfTheFormat) {
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {3, "3"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.30000000000000004, "0.3"},
      {12.345678901234567, "12.3456789012346"},
      {0.0001, "0.0001"},
      {0.00015, "0.00015"},
      {0.00001, "1E-5"},
      {0.000012345, "1.2345E-5"},
      {1e15 - 1, "999999999999999"},
      {1e15 - 0.1, "1E15"},
      {1e15, "1E15"},
      {9007199254740992.0, "9.00719925474099E15"},
      {1e100, "1E100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JwwFloatStr(c.x), c.text) << c.x;
    EXPECT_EQ(Exact(c.x), c.text) << c.x;
  }
}

TEST(FloatStr, SwitchesNotationAtTheRoundedMagnitude) {
  const Case cases[] = {
      // Below 0.0001 only until the rounding lifts the value to it.
      {0.0001, "0.0001"},
      {std::nextafter(0.0001, 0.0), "0.0001"},
      {0.00009999999999999995, "0.0001"},  // 9.99999999999999505E-5
      {0.000099999999999999, "9.9999999999999E-5"},
      {0.00009999999999999, "9.999999999999E-5"},
      {0.00012345678901234567, "0.000123456789012346"},
      {-0.00001, "-1E-5"},
      // Up to 10^15: fixed-point with no point, then scientific.
      {999999999999999.4, "999999999999999"},
      {999999999999999.5, "1E15"},
      {123456789012345.6, "123456789012346"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e16, "1E16"},
      {-1e15, "-1E15"},
      // Integers and short decimals.
      {1000, "1000"},
      {100, "100"},
      {123.456, "123.456"},
      {-0.5, "-0.5"},
      {1e9, "1000000000"},
      {123456789.123456, "123456789.123456"},
      {0.000123, "0.000123"},
  };
  for (const Case& c : cases) EXPECT_EQ(JwwFloatStr(c.x), c.text) << c.x;
}

TEST(FloatStr, CarriesThroughAllNines) {
  const Case cases[] = {
      {9.99999999999999999, "10"},              // the double 10 itself
      {9.9999999999999995, "10"},               // 16th digit 9
      {9.999999999999996, "10"},                // 9.99999999999999645...
      {9.999999999999995, "9.99999999999999"},  // 9.99999999999999467...
      {0.99999999999999994, "1"},
      {99999.99999999999, "100000"},
      {-999.9999999999999, "-1000"},
      {9.9999999999999995e-5, "0.0001"},
      {9.9999999999999995e20, "1E21"},
  };
  for (const Case& c : cases) EXPECT_EQ(JwwFloatStr(c.x), c.text) << c.x;
}

TEST(FloatStr, RoundsTheEighteenDigitValueByTheSixteenthDigit) {
  // 1.00000000000014499512... is 1.00000000000014500 at 18 digits: up,
  // where rounding the exact value straight to 15 digits would go down.
  const Case cases[] = {
      {1.000000000000145, "1.00000000000015"},
      {123.4559999999925, "123.455999999993"},
      {0.001234000000000115, "0.00123400000000012"},
      {-2.000000000000695, "-2.0000000000007"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JwwFloatStr(c.x), c.text) << c.x;
    EXPECT_EQ(Reference(c.x), c.text) << c.x;
  }
  // Every double in a few narrow windows against the reference, where the
  // digits after the 15th run through all values.
  for (double base : {0.1, 1.0, 0.7, 1234.5678, 5e-7, 3e20}) {
    double x = base;
    for (int i = 0; i < 3000; ++i) {
      EXPECT_EQ(JwwFloatStr(x), Reference(x)) << x;
      x = std::nextafter(x, 1e300);
    }
  }
}

TEST(FloatStr, HandlesTheExtremesOfTheType) {
  const Case cases[] = {
      {DBL_MAX, "1.79769313486231E308"},  // not ...232E308, beyond the largest double
      {-DBL_MAX, "-1.79769313486231E308"},
      {DBL_MIN, "2.2250738585072E-308"},
      {DBL_TRUE_MIN, "4.94065645841247E-324"},  // shortest form "5e-324" is not the answer
      {2 * DBL_TRUE_MIN, "9.88131291682493E-324"},
      {-DBL_TRUE_MIN, "-4.94065645841247E-324"},
      {Bits(0x000FFFFFFFFFFFFFull), "2.2250738585072E-308"},  // largest subnormal
      {Bits(0x0000000000000003ull), "1.48219693752374E-323"},
      {1e-300, "1E-300"},
      {1e300, "1E300"},
      {1e22, "1E22"},
      {1e23, "1E23"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JwwFloatStr(c.x), c.text) << c.x;
    EXPECT_EQ(Reference(c.x), c.text) << c.x;
  }
}

// The four largest doubles would round to 1.79769313486232E308, which is
// beyond the type and reads back as 0; they keep the last 15-digit value
// below it, and everything written near the top reads back to itself.
TEST(FloatStr, NeverWritesAValueBeyondTheLargestDouble) {
  const Case cases[] = {
      {Bits(0x7FEFFFFFFFFFFFFBull), "1.79769313486231E308"},  // 1.79769313486231491E308
      {Bits(0x7FEFFFFFFFFFFFFCull), "1.79769313486231E308"},  // 1.79769313486231511E308
      {Bits(0x7FEFFFFFFFFFFFFEull), "1.79769313486231E308"},
      {DBL_MAX, "1.79769313486231E308"},
      {-Bits(0x7FEFFFFFFFFFFFFCull), "-1.79769313486231E308"},
      {1.79769313486231e308, "1.79769313486231E308"},
      {1.7976931348623e308, "1.7976931348623E308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JwwFloatStr(c.x), c.text) << std::hexfloat << c.x;
    EXPECT_EQ(Exact(c.x), c.text) << std::hexfloat << c.x;
    EXPECT_EQ(Table(c.x), c.text) << std::hexfloat << c.x;
  }
  double x = DBL_MAX;
  for (int i = 0; i < 2000; ++i, x = std::nextafter(x, 0.0)) {
    const std::string s = JwwFloatStr(x);
    const double back = TextToFloat(s);
    ASSERT_NE(back, 0.0) << s;
    ASSERT_EQ(JwwFloatStr(back), s) << std::hexfloat << x;
    ASSERT_EQ(JwwFloatStr(-x), "-" + s);
  }
}

TEST(FloatStr, WritesNonFiniteValuesAsZero) {
  EXPECT_EQ(JwwFloatStr(std::numeric_limits<double>::infinity()), "0");
  EXPECT_EQ(JwwFloatStr(-std::numeric_limits<double>::infinity()), "0");
  EXPECT_EQ(JwwFloatStr(std::numeric_limits<double>::quiet_NaN()), "0");
  // The same in a record's run of reals, zeros, infinities and NaNs of both
  // signs among them: a sign bit is written only before a number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double run[] = {inf, 0.0, -0.0, -1.5, nan, 1e300, -nan, -inf};
  char buf[sizeof run / sizeof run[0] * 32 + 32];
  EXPECT_EQ(std::string(buf, JwwPutFloats(run, 6, buf)), "0 0 0 -1.5 0 1E300");
  EXPECT_EQ(std::string(buf, JwwPutFloatsOf<8>(run, buf)), "0 0 0 -1.5 0 1E300 0 0");
}

TEST(FloatStr, BufferFormFillsNoMoreThanItReports) {
  char buf[32];
  for (double x : {-DBL_TRUE_MIN, -1.2345678901234567e-300, -0.00012345678901234567,
                   -123456789012345.6, -1.2345678901234567e300}) {
    std::memset(buf, '#', sizeof buf);
    const std::size_t n = JwwFloatStr(x, buf);
    EXPECT_LE(n, 22u);
    EXPECT_EQ(std::string(buf, n), Reference(x));
    for (std::size_t i = n; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << x;
  }
}

// --- Sweeps ---------------------------------------------------------------

void ExpectSameAsReference(const std::vector<double>& values) {
  int failures = 0;
  char buf[32];
  std::vector<std::string> refs;
  refs.reserve(values.size());
  for (double x : values) {
    const std::string got(buf, JwwFloatStr(x, buf));
    const std::string& want = refs.emplace_back(Reference(x));
    if (got != want && ++failures <= 10) {
      ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << x << "): got " << got
                    << ", want " << want;
    }
    if (got != Exact(x) && ++failures <= 10) ADD_FAILURE() << "fast and exact path differ at " << x;
    // The record writers' form: the same text, laid out in whole words.
    char wide[32];
    if (std::string(wide, JwwPutFloat(x, wide)) != want && ++failures <= 10)
      ADD_FAILURE() << "JwwPutFloat differs at " << x;
    if (Table(x) != want && ++failures <= 10) ADD_FAILURE() << "table path wrong at " << x;
  }
  // And as a record's run of reals: runs of 1 to 9 values at once, and runs
  // of each width that the entity records use, the values taken in turn
  // (neighbours in the sweep side by side, one often taken by the runs' fast
  // path and the next not).
  char run[kJwwPutFloatsMax * 32 + 32];
  const auto expectRun = [&](std::size_t at, std::size_t n, bool fixed) {
    std::string want;
    for (std::size_t i = 0; i < n; ++i) want += (i > 0 ? " " : "") + refs[at + i];
    const double* v = values.data() + at;
    const std::string got(run, fixed ? JwwPutFloatsOfCount(v, n, run) : JwwPutFloats(v, n, run));
    if (got != want && ++failures <= 10)
      ADD_FAILURE() << "a run of " << n << ": " << got << " for " << want;
  };
  for (std::size_t at = 0, count = 1; at < values.size(); at += count, count = count % 9 + 1) {
    expectRun(at, std::min(count, values.size() - at), false);
  }
  for (std::size_t n : {2, 3, 4, 6, 7, 8}) {
    for (std::size_t at = 0; at + n <= values.size(); at += n) expectRun(at, n, true);
  }
  EXPECT_EQ(failures, 0);
}

TEST(FloatStrSweep, PowersOfTenAndTheirNeighbours) {
  // Where the decimal exponent of the value changes, and where the table
  // path has to correct its estimate of it.
  std::vector<double> v;
  for (int e = -323; e <= 308; ++e) {
    char s[16];
    std::snprintf(s, sizeof s, "1E%d", e);
    double x = std::strtod(s, nullptr);
    for (int i = 0; i < 4; ++i) x = std::nextafter(x, 0.0);
    for (int i = 0; i < 9; ++i) {
      v.push_back(x);
      x = std::nextafter(x, 1e308);
    }
  }
  for (int b = -1074; b <= 1023; ++b) {
    const double x = std::ldexp(1.0, b);
    v.push_back(x);
    v.push_back(std::nextafter(x, 0.0));
  }
  ExpectSameAsReference(v);
}

TEST(FloatStrSweep, RandomBitPatterns) {
  std::mt19937_64 rng(12345);
  std::vector<double> v;
  v.reserve(kSweep);
  while (static_cast<int>(v.size()) < kSweep) {
    const double x = Bits(rng());
    if (std::isfinite(x)) v.push_back(x);
  }
  ExpectSameAsReference(v);
}

TEST(FloatStrSweep, DrawingValues) {
  std::mt19937_64 rng(777);
  std::uniform_int_distribution<int64_t> milli(-100000000, 100000000);
  std::uniform_int_distribution<int> digits(0, 6);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  std::vector<double> v;
  v.reserve(kSweep);
  static const double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  while (static_cast<int>(v.size()) < kSweep) {
    // Short decimals: up to six decimals, both signs.
    const double a = static_cast<double>(milli(rng)) / kScale[digits(rng)];
    v.push_back(a);
    // Square roots and results of a rotation.
    v.push_back(std::sqrt(std::fabs(a)));
    const double t = angle(rng);
    v.push_back(a * std::cos(t) - 12.5 * std::sin(t) + 100);
    // A short decimal just off its double by one step.
    v.push_back(std::nextafter(a, 1e300));
  }
  ExpectSameAsReference(v);
}

TEST(FloatStrSweep, EveryMagnitude) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> mant(1, 10);
  std::uniform_int_distribution<int> exp10(-330, 308);
  std::vector<double> v;
  v.reserve(kSweep / 2);
  while (static_cast<int>(v.size()) < kSweep / 2) {
    const double x = mant(rng) * std::pow(10.0, exp10(rng));
    if (std::isfinite(x)) v.push_back(x);
  }
  // Values with at most 15 digits at every magnitude, where the rounding
  // must land exactly on them.
  std::uniform_int_distribution<int64_t> digits15(1, 999999999999999);
  for (int i = 0; i < kSweep / 4; ++i) {
    char s[40];
    std::snprintf(s, sizeof s, "%lldE%d", static_cast<long long>(digits15(rng)), exp10(rng));
    const double x = std::strtod(s, nullptr);
    if (std::isfinite(x)) v.push_back(x);
  }
  ExpectSameAsReference(v);
}

TEST(FloatStrSweep, EveryDigitCountAtEveryPlaceOfThePoint) {
  // n significant digits with the point after the e-th (0.d1..dn * 10^e),
  // the cases of the word layout: the point in the first or the second
  // word or past the digits, integers padded with zeros, both signs.
  std::mt19937_64 rng(2026);
  std::vector<double> v;
  for (int e = -9; e <= 17; ++e) {
    for (int n = 1; n <= 17; ++n) {
      for (int i = 0; i < 40; ++i) {
        std::string d(static_cast<std::size_t>(n), '0');
        for (char& c : d) c = static_cast<char>('0' + rng() % 10);
        d[0] = static_cast<char>('1' + rng() % 9);
        if (i % 2 == 0) d.back() = static_cast<char>('1' + rng() % 9);
        const double x = std::strtod(("0." + d + "E" + std::to_string(e)).c_str(), nullptr);
        v.push_back(i % 4 < 2 ? x : -x);
        v.push_back(std::nextafter(x, 0.0));
      }
    }
  }
  ExpectSameAsReference(v);
}

TEST(FloatStrSweep, ScaledFractionsNearTheLimitsOfTheDoubleProduct) {
  // Values whose 15 digits are followed by a fraction near where the short
  // path (one product in double precision) stops deciding and leaves the
  // value to the table path: around 0.4995 (the rounding threshold) give
  // or take up to 2^-4, around 0.5 (where the nearest integer changes), and
  // at the ends of the frame (k near 10^14 and 10^15), each with its
  // neighbouring doubles, at every exponent of the short path and both signs.
  std::mt19937_64 rng(4995);
  std::uniform_int_distribution<int64_t> digits15(100000000000000, 999999999999999);
  const char* const kFractions[] = {"0",  "001",  "0625", "37",   "4",    "43",   "4365", "437",
                                    "44", "48",   "49",   "4992", "4994", "4995", "4996", "4999",
                                    "5",  "5001", "5005", "501",  "51",   "55",   "5625", "563",
                                    "57", "6",    "9",    "99",   "9999"};
  const int64_t kEnds[] = {100000000000000, 100000000000001, 999999999999997, 999999999999998,
                           999999999999999};
  std::vector<double> v;
  for (int e = -8; e <= 16; ++e) {
    for (int i = 0; i < 12 + static_cast<int>(std::size(kEnds)); ++i) {
      const int64_t k = i < 12 ? digits15(rng) : kEnds[i - 12];
      for (const char* f : kFractions) {
        char s[64];
        std::snprintf(s, sizeof s, "%lld.%sE%d", static_cast<long long>(k), f, e - 15);
        double x = std::strtod(s, nullptr);
        for (int j = 0; j < 3; ++j) x = std::nextafter(x, 0.0);
        for (int j = 0; j < 7; ++j) {
          v.push_back(j % 2 == 0 ? x : -x);
          x = std::nextafter(x, 1e308);
        }
      }
    }
  }
  ExpectSameAsReference(v);
}

TEST(FloatStrSweep, TheRunsFastPathAtTheEndsOfItsDigitSplit) {
  // The record runs take values from 1 to 10^15 and zero two at a time and
  // split each value's 15 digits k into k / 10^7 and the rest in double
  // arithmetic: k at both ends of the rest (0, 1, 10^7 - 2, 10^7 - 1), at
  // every place of the point, beside zeros of both signs, the ends of the
  // range (1, 10^15) and their neighbouring doubles.
  std::mt19937_64 rng(107);
  std::uniform_int_distribution<int64_t> high(10000000, 99999999);
  const int64_t kRests[] = {0, 1, 5000000, 9999998, 9999999};
  std::vector<double> v;
  for (int e = 1; e <= 15; ++e) {
    for (int i = 0; i < 400; ++i) {
      const int64_t k = high(rng) * 10000000 + kRests[i % std::size(kRests)];
      char s[40];
      std::snprintf(s, sizeof s, "%lldE%d", static_cast<long long>(k), e - 15);
      const double x = std::strtod(s, nullptr);
      v.push_back(i % 3 == 0 ? -x : x);
      v.push_back(std::nextafter(x, 0.0));
      if (i % 7 == 0) v.push_back(i % 2 == 0 ? 0.0 : -0.0);
    }
  }
  for (double x : {1.0, 1e15, 0x1p50, 0x1p49}) {
    double y = std::nextafter(std::nextafter(x, 0.0), 0.0);
    for (int j = 0; j < 5; ++j, y = std::nextafter(y, 1e300)) {
      v.push_back(y);
      v.push_back(0.0);
      v.push_back(-y);
    }
  }
  ExpectSameAsReference(v);
}

// --- Copy-through of texts -------------------------------------------------

// What the helper must say: the general path's own verdict.
bool WrittenAsItself(const std::string& t) {
  return JwwFloatStr(TextToFloat(t)) == t;
}

TEST(FloatTextIsWritten, AgreesWithReadingAndWritingOnChosenTexts) {
  // clang-format off
  const char* const written[] = {
      "0", "3", "-2.5", "0.1", "1000", "999999999999999", "123456789012345", "12.3456789012346",
      "0.0001", "0.000123456789012346", "-0.00015", "1E-5", "1.2345E-5", "1E15",
      "9.00719925474099E15", "1E100", "-1E-307", "1.79769313486231E308", "2.2250738585072E-308",
      "4.94065645841247E-324", "1E307", "9.99999999999999E307", "1E308", "1.23456789012345E15"};
  // clang-format on
  for (const char* t : written) {
    EXPECT_TRUE(WrittenAsItself(t)) << t;
    EXPECT_TRUE(JwwFloatTextIsWritten(t)) << t;
  }
  // clang-format off
  const char* const others[] = {
      "", "-", "-0", "0.0", "00", "01", "+1", " 1", "1 ", "1.", ".5", "1.50", "0.00001", "0.1E1",
      "1e5", "1E5", "1E05", "1E+20", "1E0", "1E-4", "10E20", "1.0E20", "1E", "1E-",
      "1234567890123456", "0.1234567890123456", "1.234567890123456E20", "1.79769313486232E308",
      "1.8E308", "1E309", "1E-324", "1E-330", "1E1000", "4.9E-324", "0x10", "1,5", "--1", "1..2",
      "1.2.3", "-0.0", "100.0"};
  // clang-format on
  for (const char* t : others) {
    EXPECT_FALSE(WrittenAsItself(t)) << t;
    EXPECT_FALSE(JwwFloatTextIsWritten(t)) << t;
  }
}

TEST(FloatTextIsWritten, AgreesWithReadingAndWritingOnEveryKindOfText) {
  std::mt19937_64 rng(2024);
  std::uniform_int_distribution<int> exp10(-330, 310);
  int failures = 0;
  auto check = [&](const std::string& t) {
    const bool want = WrittenAsItself(t);
    if (JwwFloatTextIsWritten(t) != want && ++failures <= 10) {
      ADD_FAILURE() << '"' << t << "\" should be " << (want ? "written" : "not written");
    }
  };
  static const char kAlphabet[] = "0123456789000.-E";
  for (int i = 0; i < kSweep / 4; ++i) {
    // What the format writes, of every kind of value, and a few edits of it.
    double x = Bits(rng());
    if (i % 3 == 0) x = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1000;
    if (i % 3 == 1) x = std::ldexp(static_cast<double>(rng() >> 11), exp10(rng)) * 1e-16;
    if (!std::isfinite(x)) continue;
    const std::string s = JwwFloatStr(x);
    check(s);
    check(s + "0");
    check("0" + s);
    check(s.substr(0, s.size() - 1));
    std::string e = s;
    e[rng() % e.size()] = kAlphabet[rng() % (sizeof kAlphabet - 1)];
    check(e);
    // Random short texts over the format's letters.
    std::string r;
    const int n = 1 + static_cast<int>(rng() % 22);
    for (int k = 0; k < n; ++k) r += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    check(r);
  }
  EXPECT_EQ(failures, 0);
}

// --- Integers -------------------------------------------------------------

TEST(IntStr, WritesDecimalAndHexadecimal) {
  struct IntCase {
    int32_t v;
    const char* dec;
    const char* hex;
  };
  const IntCase cases[] = {
      {0, "0", "0"},
      {1, "1", "1"},
      {10, "10", "A"},
      {15, "15", "F"},
      {16, "16", "10"},
      {255, "255", "FF"},
      {-1, "-1", "FFFFFFFF"},
      {-16, "-16", "FFFFFFF0"},
      {123456789, "123456789", "75BCD15"},
      {INT32_MAX, "2147483647", "7FFFFFFF"},
      {INT32_MIN, "-2147483648", "80000000"},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(JwwIntStr(c.v), c.dec);
    EXPECT_EQ(JwwHexStr(c.v), c.hex);
    char buf[16];
    EXPECT_EQ(std::string(buf, JwwIntStr(c.v, buf)), c.dec);
    EXPECT_EQ(std::string(buf, JwwHexStr(c.v, buf)), c.hex);
  }
}

TEST(IntStr, FloatFormOfAnIntegerIsItsDecimal) {
  for (int32_t v : {0, 1, -1, 7, 100000, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(JwwFloatStr(static_cast<double>(v)), JwwIntStr(v));
  }
}

}  // namespace
