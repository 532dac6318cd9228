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
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "geom/MyFunc.h"
#include "geom/pow10_table.h"
#include "geom/uint128.h"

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
  // The common text, one to nine decimal digits and nothing else (an
  // attribute number, a code): below 10^9, so inside the 32-bit range, and
  // its value is what the reading below gives it.
  if (text.size() - 1 < 9) {
    std::uint32_t v = 0;
    bool digits = true;
    for (const char c : text) {
      const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
      digits &= d < 10;
      v = v * 10 + d;
    }
    if (digits) return static_cast<int32_t>(v);
  }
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
// at most 15, so the value is what TextToFloat's exact reading computes for it,
// to the bit. False for any other text, which the full reading takes.
//
// The bytes are examined all at once, in registers, rather than one by one
// (a loop over bytes costs a mispredicted exit per number and one at the
// point): the at most 16 bytes after the sign are loaded with fixed-size
// loads that stay inside the text, the non-digits found with a bit mask, and
// the digits combined into m by multiply-shift steps on lanes.
bool ShortDecimal(const char* p, const char* const end, double& v) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  // "0.d..." reads as ".d...": so 15 decimals below 1 (a direction cosine)
  // fit the 16 bytes.
  if (end - p >= 2 && p[0] == '0' && p[1] == '.') ++p;
  const std::ptrdiff_t n = end - p;
  if (n < 1 || n > 16) return false;  // 15 digits and the point at most
  // The n bytes, the first lowest, zeros above (overlapping loads OR the
  // same bytes twice).
  U128 w;
  if (n >= 8) {
    std::uint64_t first, last;
    std::memcpy(&first, p, 8);
    std::memcpy(&last, end - 8, 8);
    w = first | (static_cast<U128>(last) << (8 * (n - 8)));
  } else if (n >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, end - 4, 4);
    w = first | (static_cast<U128>(last) << (8 * (n - 4)));
  } else {
    w = static_cast<unsigned char>(p[0]) |
        (static_cast<U128>(static_cast<unsigned char>(p[n / 2])) << (8 * (n / 2))) |
        (static_cast<U128>(static_cast<unsigned char>(p[n - 1])) << (8 * (n - 1)));
  }
  const U128 ones = ~static_cast<U128>(0) / 0xFF;  // 0x0101...01
  const U128 inText = n == 16 ? ~static_cast<U128>(0) : (static_cast<U128>(1) << (8 * n)) - 1;
  // x = byte - '0': 0..9 for a digit. A byte is no digit when x >= 10, that
  // is when (x & 0x7F) + 0x76 or x itself has the high bit; no byte's sum
  // carries into the next.
  const U128 x = (w ^ (ones * 0x30)) & inText;
  const U128 nonDigit = ((((x & (ones * 0x7F)) + ones * 0x76) | x) & (ones * 0x80)) & inText;
  std::ptrdiff_t digits = n;
  std::ptrdiff_t scale = 0;
  U128 d = x;
  if (nonDigit != 0) {
    // One non-digit at most, and it is the point: drop it from the digits.
    if ((nonDigit & (nonDigit - 1)) != 0) return false;
    const std::uint64_t lo = static_cast<std::uint64_t>(nonDigit);
    const int at = lo != 0
                       ? std::countr_zero(lo) >> 3
                       : 8 + (std::countr_zero(static_cast<std::uint64_t>(nonDigit >> 64)) >> 3);
    if (p[at] != '.') return false;
    const U128 below = (static_cast<U128>(1) << (8 * at)) - 1;
    d = (x & below) | (((x >> (8 * at)) >> 8) << (8 * at));  // at may be 15
    digits = n - 1;
    scale = n - 1 - at;
  }
  if (digits == 0 || digits > 15) return false;
  // The last digit to the top byte, so the lanes read as a 16-digit number
  // with leading zeros: the first 8 digits in the low word, the last 8 in
  // the high one.
  d <<= 8 * (16 - digits);
  const std::uint64_t m = EightDigits(static_cast<std::uint64_t>(d)) * 100000000u +
                          EightDigits(static_cast<std::uint64_t>(d >> 64));
  v = ShortDecimalValue(negative, m, static_cast<std::size_t>(scale));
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
