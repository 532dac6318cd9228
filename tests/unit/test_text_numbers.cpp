// The strict number readers of the exchange file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "MyFunc.h"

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

}  // namespace
