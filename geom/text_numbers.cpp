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
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "MyFunc.h"

namespace {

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

double TextToFloat(std::string_view text) {
  const std::string_view s = SkipBlanks(text);
  const std::size_t n = s.size();
  std::size_t i = 0;

  // 1. The syntax, checked in full before anything is converted.
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::size_t mantissa = i;
  std::size_t digits = 0;
  bool nonzero = false;
  while (i < n && IsDigit(s[i])) {
    nonzero = nonzero || s[i] != '0';
    ++i;
    ++digits;
  }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDigit(s[i])) {
      nonzero = nonzero || s[i] != '0';
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(s[i])) {
      ++i;
      ++expDigits;
    }
    if (expDigits == 0) return 0;
  }
  if (i != n) return 0;

  // 2. The conversion, of the unsigned part: from_chars knows no '+'.
  double v = 0;
  const char* end = s.data() + n;
  const auto r = std::from_chars(s.data() + mantissa, end, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end) return 0;  // out of range either way
  // A value too small for even a subnormal double rounds to zero: that reads
  // as 0 like any other number a double cannot hold.
  if (v == 0 && nonzero) return 0;
  return negative ? -v : v;
}
