// The number readers of the exchange file: a strict syntax checked here,
// the conversion left to std::from_chars (exact, no locale, no allocation).
//
// Integers: leading blanks, then an optional sign and decimal digits within
// the 32-bit signed range, or a hexadecimal number after '$', 'x', 'X', '0x'
// or '0X' with at most 8 significant digits, taken as a 32-bit pattern.
// Reals: leading blanks, an optional sign, digits with an optional point
// (".5" and "5." are numbers), an optional exponent with at least one digit.
// Nothing may follow. Any other text, and a real that a double cannot hold
// (1e999, or 1e-999 which would vanish), reads as 0.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "MyFunc.h"
#include "pow10_table.h"

namespace {

static_assert(FLT_EVAL_METHOD == 0, "the fast path of TextToFloat needs plain double arithmetic");

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view SkipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// All of `s` as an unsigned number in `base`; false when anything else is in
// it or the value does not fit 32 bits.
bool ParseUnsigned(std::string_view s, int base, uint32_t& v) {
  if (s.empty()) return false;
  // from_chars takes no sign for an unsigned type, but be explicit.
  if (s[0] == '+' || s[0] == '-') return false;
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v, base);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

int32_t TextToInt(std::string_view text) {
  std::string_view s = SkipBlanks(text);
  if (s.empty()) return 0;

  // Hexadecimal: the 32-bit pattern, so "$FFFFFFFF" is -1.
  std::string_view hex;
  bool isHex = false;
  if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
    hex = s.substr(1);
    isHex = true;
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = s.substr(2);
    isHex = true;
  }
  if (isHex) {
    uint32_t v = 0;
    if (!ParseUnsigned(hex, 16, v)) return 0;
    return static_cast<int32_t>(v);
  }

  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  uint32_t v = 0;
  if (!ParseUnsigned(s, 10, v)) return 0;
  if (negative) {
    if (v > 0x80000000u) return 0;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  if (v > 0x7FFFFFFFu) return 0;
  return static_cast<int32_t>(v);
}

namespace {

// The common number, at most 15 digits with an optional '-' and an
// optional point and nothing else, in one loop: its digits make an integer
// below 10^15, exact in a double, and the point's place a power of ten of
// at most 15, so the value is what step 2 of TextToFloat computes for it,
// to the bit. False for any other text, which the full reading takes.
bool ShortDecimal(const char* p, const char* const end, double& v) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  if (end - p > 16) return false;  // 15 digits and the point at most
  std::uint64_t m = 0;
  int digits = 0;
  const char* point = nullptr;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d < 10) {
      m = m * 10 + d;
      ++digits;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 15) return false;
  v = ShortDecimalValue(negative, m,
                        point == nullptr ? 0 : static_cast<std::size_t>(end - point - 1));
  return true;
}

}  // namespace

double TextToFloat(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  double shortValue;
  if (ShortDecimal(p, end, shortValue)) return shortValue;
  while (p < end && *p == ' ') ++p;

  // 1. The syntax, checked in full before anything is returned. On the way
  //    the first 19 significant digits are gathered as an integer `m` and the
  //    point's place as a power of ten `scale`.
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const mantissa = p;
  // Integer part; its leading zeros are not significant.
  std::uint64_t m = 0;  // wraps past 19 digits, but is then not used
  const char* const intFirst = p;
  while (p < end && *p == '0') ++p;
  const char* const intSignificant = p;
  while (p < end && IsDigit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  std::size_t digits = static_cast<std::size_t>(p - intFirst);
  std::size_t significant = static_cast<std::size_t>(p - intSignificant);
  int scale = 0;
  if (p < end && *p == '.') {
    ++p;
    const char* const fracFirst = p;
    if (m == 0) {
      while (p < end && *p == '0') ++p;
    }
    const char* const fracSignificant = p;
    while (p < end && IsDigit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    digits += static_cast<std::size_t>(p - fracFirst);
    significant += static_cast<std::size_t>(p - fracSignificant);
    scale = -static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(p - fracFirst), 1000));
  }
  if (digits == 0) return 0;
  const bool exact = significant <= 19;  // every digit is in m
  int exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < end && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    const char* const first = p;
    while (p < end && IsDigit(*p)) {
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (p == first) return 0;
    if (negativeExponent) exponent = -exponent;
  }
  if (p != end) return 0;

  // 2. Fast path: m and 10^k are both exact doubles, so one multiplication or
  //    division rounds the true value correctly (this needs plain double
  //    arithmetic, as FLT_EVAL_METHOD 0 guarantees).
  if (exact) {
    if (m == 0) return negative ? -0.0 : 0.0;
    const int e10 = scale + exponent;
    if (m <= (std::uint64_t{1} << 53) && e10 >= -22 && e10 <= 22) {
      const double v = e10 < 0 ? static_cast<double>(m) / kPow10Exact[-e10]
                               : static_cast<double>(m) * kPow10Exact[e10];
      return negative ? -v : v;
    }
  }

  // 3. Exact path for everything else: from_chars knows no '+', so it gets
  //    the unsigned part.
  double v = 0;
  const auto r = std::from_chars(mantissa, end, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end) return 0;  // out of range either way
  // A value too small for even a subnormal double rounds to zero: that reads
  // as 0 like any other number a double cannot hold.
  if (v == 0) return 0;
  return negative ? -v : v;
}
