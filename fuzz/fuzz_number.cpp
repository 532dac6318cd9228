// The number readers and the number format against plain reference
// readings of their rules.
//
// - TextToFloat: leading blanks, an optional sign, digits with an optional
//   point (at least one digit in all), an optional exponent with at least one
//   digit, nothing after; the value is the correctly rounded double
//   (std::from_chars); anything else reads as 0.
// - TextToInt: leading blanks, then a signed 32-bit decimal, or a 32-bit
//   pattern in hexadecimal after "$", "x", "X", "0x" or "0X"; else 0.
// - JwwFloatStr: 18 correctly rounded significant digits, then 15 by the
//   16th digit alone; fixed-point for exponents -3 to 15, else scientific.
//   Never above the largest double (1.79769313486231E308 at most). What
//   it writes reads back to a double that it writes the same way.
// - JwwFloatTextIsWritten: true exactly when reading and writing the text
//   gives it back.
// - JwwPutFloat and the record runs JwwPutFloats / JwwPutFloatsOf<N>: the
//   texts of JwwFloatStr, with a blank between the values of a run.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_checks.h"
#include "fuzz_target.h"
#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/number_format.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The reference reading of a real; false when the text is malformed or out
// of the double's range (the latter is the reader's own choice).
bool RefFloat(std::string_view s, double& v, bool& inRange) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string_view body = s.substr(i);
  std::size_t j = 0;
  bool neg = false;
  if (j < body.size() && (body[j] == '+' || body[j] == '-')) neg = body[j++] == '-';
  std::size_t digits = 0;
  while (j < body.size() && IsDigit(body[j])) ++j, ++digits;
  if (j < body.size() && body[j] == '.') {
    ++j;
    while (j < body.size() && IsDigit(body[j])) ++j, ++digits;
  }
  if (digits == 0) return false;
  if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
    ++j;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
    std::size_t e = 0;
    while (j < body.size() && IsDigit(body[j])) ++j, ++e;
    if (e == 0) return false;
  }
  if (j != body.size()) return false;
  std::string_view num = body.substr(body[0] == '+' || body[0] == '-' ? 1 : 0);
  // from_chars takes no sign and a leading point only as "0.".
  std::string t = (num[0] == '.') ? "0" + std::string(num) : std::string(num);
  double m = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), m, std::chars_format::general);
  inRange = r.ec == std::errc() && std::isfinite(m);
  v = neg ? -m : m;
  return true;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reference reading of an integer; `known` is false where the reader
// may choose (a hexadecimal number of more than 32 bits).
int32_t RefInt(std::string_view s, bool& known) {
  known = true;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string_view b = s.substr(i);
  if (b.empty()) return 0;
  std::size_t p = 0;
  if (b[0] == '$' || b[0] == 'x' || b[0] == 'X') p = 1;
  if (b.size() >= 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) p = 2;
  if (p > 0) {
    std::string_view h = b.substr(p);
    if (h.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : h) {
      int d = HexValue(c);
      if (d < 0) return 0;
      v = v * 16 + static_cast<std::uint64_t>(d);
      if (v > 0xFFFFFFFFull) {
        known = false;
        return 0;
      }
    }
    return static_cast<int32_t>(static_cast<std::uint32_t>(v));
  }
  std::size_t j = 0;
  bool neg = false;
  if (b[0] == '+' || b[0] == '-') neg = b[j++] == '-';
  if (j == b.size()) return 0;
  std::int64_t v = 0;
  for (; j < b.size(); ++j) {
    if (!IsDigit(b[j])) return 0;
    v = v * 10 + (b[j] - '0');
    if (v > 2147483648LL) return 0;
  }
  if (neg) v = -v;
  if (v > 2147483647LL) return 0;
  return static_cast<int32_t>(v);
}

// The reference text of a finite double.
std::string RefFloatStr(double x) {
  if (x == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 17);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));  // d.ddddddddddddddddde[+-]XX
  std::string d;
  d += s[0];
  d.append(s.substr(2, 17));
  int e = std::stoi(std::string(s.substr(20))) + 1;  // |x| = 0.d1d2... * 10^e
  std::string digits = d.substr(0, 15);
  if (d[15] >= '5') {
    int k = 14;
    while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9')
      digits[static_cast<std::size_t>(k--)] = '0';
    if (k < 0) {
      digits = "1";
      ++e;
    } else {
      ++digits[static_cast<std::size_t>(k)];
    }
  }
  // Never above the largest double, so that the text reads back.
  if (e == 309 && digits > "179769313486231") digits = "179769313486231";
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  std::string out = x < 0 ? "-" : "";
  if (e >= -3 && e <= 15) {
    if (e >= 1) {
      for (int i = 0; i < e; ++i) out += i < n ? digits[static_cast<std::size_t>(i)] : '0';
      if (n > e) out += "." + digits.substr(static_cast<std::size_t>(e));
    } else {
      out += "0." + std::string(static_cast<std::size_t>(-e), '0') + digits;
    }
  } else {
    out += digits[0];
    if (n > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(e - 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  double ref = 0;
  bool inRange = true;
  bool wellFormed = RefFloat(text, ref, inRange);
  double got = TextToFloat(text);
  if (!wellFormed) {
    FUZZ_CHECK(got == 0, "a malformed real does not read as 0", text);
  } else if (inRange) {
    FUZZ_CHECK(got == ref, "a real reads as another value", text);
  }
  {
    // The copy-through test says what reading and writing would say.
    char buf[64];
    const bool same = std::string_view(buf, JwwFloatStr(got, buf)) == text;
    FUZZ_CHECK(JwwFloatTextIsWritten(text) == same, "the copy-through test is wrong", text);
  }
  bool known = true;
  int32_t refInt = RefInt(text, known);
  if (known) FUZZ_CHECK(TextToInt(text) == refInt, "an integer reads as another value", text);

  // Every finite double, the largest too: what is written reads as a value
  // that is written the same way. The doubles come from the input's first
  // eight bytes and from reading the input as a number.
  const auto readsBack = [](double x) {
    char buf[64];
    const std::string s(buf, JwwFloatStr(x, buf));
    const std::string again(buf, JwwFloatStr(TextToFloat(s), buf));
    FUZZ_CHECK(again == s, "a written number does not read back to itself", s);
  };
  if (std::isfinite(got)) readsBack(got);
  if (size >= 8) {
    double x;
    std::memcpy(&x, data, sizeof x);
    if (std::isfinite(x)) {
      readsBack(x);
      char buf[64];
      std::string s(buf, JwwFloatStr(x, buf));
      FUZZ_CHECK(s == RefFloatStr(x), "the number format differs from its rule", s);
      FUZZ_CHECK(JwwFloatStr(x) == s, "the two forms of the number format differ", s);
      FUZZ_CHECK(fuzz::IsWrittenNumber(s), "a written number is not in the format", s);
      FUZZ_CHECK(JwwFloatTextIsWritten(s), "a written number is not taken for one", s);
      char wide[64];
      FUZZ_CHECK(std::string_view(wide, JwwPutFloat(x, wide)) == s,
                 "the record writers' form of a number differs", s);
    }
    // The input's doubles, eight bytes each, as one record's run of reals.
    double run[kJwwPutFloatsMax];
    const std::size_t n = std::min(size / 8, kJwwPutFloatsMax);
    std::memcpy(run, data, n * sizeof run[0]);
    std::string want;
    for (std::size_t i = 0; i < n; ++i) want += (i > 0 ? " " : "") + JwwFloatStr(run[i]);
    char buf[kJwwPutFloatsMax * 32 + 32];
    FUZZ_CHECK(std::string_view(buf, JwwPutFloatsOfCount(run, n, buf)) == want,
               "a record's run of reals differs from its numbers", want);
  }
  return 0;
}
