// The strict number readers of the exchange file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "geom/MyFunc.h"

namespace {

TEST(TextToInt, ReadsDecimalAndHexOrGivesZero) {
  struct Case {
    std::string text;
    int32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"-12", -12},
      {"+12", 12},
      {"  42", 42},
      {"007", 7},
      {"123456789", 123456789},  // the most digits of the short path
      {"000000009", 9},
      {"1234567890", 1234567890},  // one more: the full reading
      {"0000000001", 1},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$F", 15},
      {"$f", 15},
      {"xA", 10},
      {"X1f", 31},
      {"0x10", 16},
      {"0X10", 16},
      {"  $10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$000000001", 1},  // leading zeros are not significant
      // Malformed: 0
      {"", 0},
      {"   ", 0},
      {"12 ", 0},
      {"1.5", 0},
      {"1e3", 0},
      {"12a", 0},
      {"1234567a9", 0},
      {"12345678:", 0},
      {"/", 0},
      {"+", 0},
      {"-", 0},
      {"+-5", 0},
      {"--5", 0},
      {"- 5", 0},
      {"\t5", 0},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"$", 0},
      {"0x", 0},
      {"$G", 0},
      {"-$F", 0},
      {"$-1", 0},
      {"$+1", 0},
      {"$ 1", 0},
      {"$F ", 0},
      {"$100000000", 0},  // nine significant hex digits
      {"00x1", 0},
      {std::string("1\0", 2), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToFloat, ReadsDecimalsOrGivesZero) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"0", 0.0},
      {"1.5", 1.5},
      {"-1.5", -1.5},
      {"+2.25", 2.25},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5", -0.5},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"1.5e-3", 0.0015},
      {"2e+2", 200.0},
      {"  3.25", 3.25},
      {"0.1", 0.1},  // correctly rounded
      {"1189", 1189.0},
      {"123456789012345678", 123456789012345678.0},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      // Malformed or out of range: 0
      {"", 0.0},
      {" ", 0.0},
      {"2 ", 0.0},
      {"1,5", 0.0},
      {"1e", 0.0},
      {"1e+", 0.0},
      {"e3", 0.0},
      {".", 0.0},
      {"-", 0.0},
      {"+.", 0.0},
      {".e1", 0.0},
      {"1.2.3", 0.0},
      {"--1", 0.0},
      {"+-1", 0.0},
      {"1e3.5", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"0x10", 0.0},
      {"$10", 0.0},
      {"\t1", 0.0},
      {"1e999", 0.0},
      {"-1e999", 0.0},
      {"1e-999", 0.0},
      {"-1e-999", 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToFloat(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToFloat, NeverGivesInfinityOrNaNAndKeepsSubnormals) {
  for (const char* text : {"1e999", "-1e999", "1e400", "1e-999", "-1e-400"}) {
    const double v = TextToFloat(text);
    EXPECT_EQ(v, 0.0) << text;
    EXPECT_FALSE(std::signbit(v)) << text;
  }
  EXPECT_EQ(TextToFloat("4.9406564584124654e-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(TextToFloat("2.2250738585072014e-308"), std::numeric_limits<double>::min());
  EXPECT_EQ(TextToFloat("1e-310"), 1e-310);
  // A literal zero is a number, not an underflow.
  EXPECT_EQ(TextToFloat("0.000"), 0.0);
  EXPECT_EQ(TextToFloat("0e-999"), 0.0);
}

// The short-decimal fast path against the exact conversion, on random texts
// of every digit count and exponent around the fast path's limits.
TEST(TextToFloat, AgreesWithTheExactConversion) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 200000; ++round) {
    std::string s;
    if (rng() % 2) s += '-';
    const int intDigits = static_cast<int>(rng() % 25);
    const int fracDigits = static_cast<int>(rng() % 27);
    for (int k = 0; k < intDigits; ++k) s += static_cast<char>('0' + rng() % 10);
    if (fracDigits != 0 || intDigits == 0) {
      s += '.';
      for (int k = 0; k < fracDigits; ++k) s += static_cast<char>('0' + rng() % 10);
      if (fracDigits == 0) s += '5';
    }
    if (rng() % 4 == 0) s += "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
    const char* first = s.data() + (s[0] == '-' ? 1 : 0);
    double want = 0;
    std::from_chars(first, s.data() + s.size(), want);
    if (s[0] == '-') want = -want;
    ASSERT_EQ(TextToFloat(s), want) << s;
  }
}

// Short texts of digits, points and minus signs, where the reader takes
// its fast path for every well-formed one: each length up to 18 bytes,
// the point anywhere, stray points and signs, against the rule and the
// exact conversion.
TEST(TextToFloat, ShortDecimalsAgreeWithTheRule) {
  std::mt19937_64 rng(13);
  static const char kLetters[] = "01234567890123456789.-";
  for (int round = 0; round < 300000; ++round) {
    std::string s;
    const int n = 1 + static_cast<int>(rng() % 18);
    for (int k = 0; k < n; ++k) {
      // Mostly digits, a point now and then, a minus rarely.
      const auto r = rng() % 64;
      s += r < 56 ? kLetters[r % 20] : (r < 62 ? '.' : '-');
    }
    if (rng() % 3 == 0) s[0] = '-';
    // The rule: an optional '-', digits with at most one point, one digit
    // at least; nothing else.
    const std::size_t body = s[0] == '-' ? 1 : 0;
    const std::string b = s.substr(body);
    const bool wellFormed = b.find('-') == std::string::npos &&
                            std::count(b.begin(), b.end(), '.') <= 1 &&
                            b.find_first_of("0123456789") != std::string::npos;
    double want = 0;
    if (wellFormed) {
      const std::string t = b[0] == '.' ? "0" + b : b;
      std::from_chars(t.data(), t.data() + t.size(), want);
      if (body == 1) want = -want;
    }
    ASSERT_EQ(std::bit_cast<uint64_t>(TextToFloat(s)), std::bit_cast<uint64_t>(want)) << s;
  }
}

}  // namespace
