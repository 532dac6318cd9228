// The number text of the exchange file: reals through JwwFloatStr, integers
// in decimal (JwwIntStr) or as an upper-case hexadecimal 32-bit pattern
// (JwwHexStr).
//
// The real format, exact for every finite double:
//  1. 0 of either sign is "0"; nothing ever gets a minus sign but a negative
//     non-zero value.
//  2. The exact binary value of |x| is rounded to 18 significant digits, ties
//     to even; those 18 digits are rounded to 15 by the 16th digit alone (5..9
//     up, 0..4 down) and trailing zeros are dropped. This gives digits d1..dn
//     and e with |x| ~ 0.d1..dn * 10^e.
//  3. -3 <= e <= 15 (0.0001 <= |x| < 1E15 after rounding) is fixed-point,
//     anything else scientific: d1[.d2..dn]E[-]|e-1|.
//
// The two roundings together are a single rounding with a shifted threshold.
// Write |x| * 10^(15-e) = k + f with k the 15-digit integer part and
// 0 <= f < 1. The 18-digit rounding gives k + round(1000 f) / 1000 (ties to
// even), and the 16th digit is 5 or more exactly when round(1000 f) >= 500,
// that is when 1000 f > 499.5, or 1000 f = 499.5 and the tie goes to the even
// 500. So the result is k + 1 when 2000 f >= 999, else k. (If 1000 f rounds
// to 1000 the 18 digits already carried into k + 1, and the 16th digit is 0:
// still k + 1.)
//
// Two paths compute that, the first that applies wins:
//  - Short decimals (most drawing values): see ShortDecimal.
//  - Everything else (tiny, subnormal and huge values): std::to_chars in
//    scientific form with 17 digits after the point, which is |x| correctly
//    rounded to 18 significant digits, ties to even; then the 16th-digit
//    rounding. See ExactDigits.
//
// Non-finite values never reach the writer (the reader yields only finite
// numbers and the operation keeps them out of every record); should one come,
// it is written as "0", like a zero, so that the host still reads a number.
//
// No path allocates, reads the locale or throws.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "JwwGaibu.h"

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kTen14 = 100000000000000ull;
constexpr uint64_t kTen15 = 1000000000000000ull;

constexpr char kDigitPairs[] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

constexpr U128 Pow10(int n) {
  U128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

constexpr U128 kPow10[] = {
    Pow10(0),  Pow10(1),  Pow10(2),  Pow10(3),  Pow10(4),  Pow10(5),  Pow10(6),  Pow10(7),
    Pow10(8),  Pow10(9),  Pow10(10), Pow10(11), Pow10(12), Pow10(13), Pow10(14), Pow10(15),
    Pow10(16), Pow10(17), Pow10(18), Pow10(19), Pow10(20), Pow10(21), Pow10(22),
};

// Writes exactly `width` decimal digits of v (v < 10^width, width even).
inline void PutFixedDigits(uint32_t v, int width, char* out) {
  for (int i = width - 2; i >= 0; i -= 2) {
    std::memcpy(out + i, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
}

// Writes v in decimal without leading zeros; returns the length.
inline std::size_t PutUnsigned(uint64_t v, char* out) {
  char tmp[20];
  char* p = tmp + sizeof tmp;
  while (v >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  const std::size_t n = static_cast<std::size_t>(tmp + sizeof tmp - p);
  std::memcpy(out, p, n);
  return n;
}

// Lays out the 15-digit integer k (10^14 <= k < 10^15) with the exponent e
// (|x| ~ 0.d1..d15 * 10^e) after the sign; returns the length.
std::size_t Layout(uint64_t k, int e, char* out) {
  // The fifteen digits, then the trailing zeros dropped.
  char d[16];
  const uint32_t hi = static_cast<uint32_t>(k / 100000000u);  // 7 digits
  const uint32_t lo = static_cast<uint32_t>(k % 100000000u);  // 8 digits
  d[0] = static_cast<char>('0' + hi / 1000000u);
  PutFixedDigits(hi % 1000000u, 6, d + 1);
  PutFixedDigits(lo, 8, d + 7);
  int n = 15;
  while (d[n - 1] == '0') --n;

  char* p = out;
  if (e >= -3 && e <= 15) {
    if (e >= 1) {
      if (n <= e) {
        std::memcpy(p, d, static_cast<std::size_t>(n));
        p += n;
        std::memset(p, '0', static_cast<std::size_t>(e - n));
        p += e - n;
      } else {
        std::memcpy(p, d, static_cast<std::size_t>(e));
        p += e;
        *p++ = '.';
        std::memcpy(p, d + e, static_cast<std::size_t>(n - e));
        p += n - e;
      }
    } else {
      *p++ = '0';
      *p++ = '.';
      std::memset(p, '0', static_cast<std::size_t>(-e));
      p += -e;
      std::memcpy(p, d, static_cast<std::size_t>(n));
      p += n;
    }
  } else {
    *p++ = d[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, d + 1, static_cast<std::size_t>(n - 1));
      p += n - 1;
    }
    *p++ = 'E';
    int x = e - 1;
    if (x < 0) {
      *p++ = '-';
      x = -x;
    }
    p += PutUnsigned(static_cast<uint64_t>(x), p);
  }
  return static_cast<std::size_t>(p - out);
}

// Short decimals, the common case of drawing values: |x| < 10^9 that is the
// double nearest to m / 10^6 for an integer m with 100 <= m < 10^15.
//
// Why the answer is then m / 10^6 itself: v = m / 10^6 has at most 15
// significant digits, so in the frame of v (10^(e-1) <= v < 10^e) it is a
// multiple of u = 10^(e-15). x is v correctly rounded to double, so
// |x - v| <= 2^-53 * 2^p with 2^p <= v < 10^e, less than 10^e / 2^53 <
// 0.112 u. The 18-digit rounding moves x by at most 0.0005 u more, so the
// rounded value lies within 0.113 u of v, and the round-half-up to 15 digits
// gives v back. (When x lies just below v = 10^(e-1), its frame is one digit
// lower and u ten times smaller, but the bound is taken relative to v, so the
// distance is below 0.112 of that smaller unit too and the rounding carries
// up to v.)
// How it is checked: m is found as round(|x| * 10^6); whatever m is, it is an
// integer below 2^53 and so exact, 10^6 is exact, and the division is
// correctly rounded, so m / 10^6 == |x| proves that x is the double nearest
// to v. A wrong m only costs the fast path.
// m >= 100 keeps v >= 0.0001, so the text is fixed-point: the integer part,
// then the six decimals of m without their trailing zeros.
inline bool ShortDecimal(double ax, char* out, std::size_t& len) {
  if (!(ax < 1e9)) return false;
  const uint64_t m = static_cast<uint64_t>(ax * 1e6 + 0.5);
  if (m < 100 || static_cast<double>(m) / 1e6 != ax) return false;
  const uint64_t ip = m / 1000000u;
  uint32_t fp = static_cast<uint32_t>(m % 1000000u);
  char* p = out;
  if (ip == 0) {
    *p++ = '0';
  } else {
    p += PutUnsigned(ip, p);
  }
  if (fp != 0) {
    *p++ = '.';
    int n = 6;
    while (fp % 10 == 0) {
      fp /= 10;
      --n;
    }
    for (int i = n - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + fp % 10);
      fp /= 10;
    }
    p += n;
  }
  len = static_cast<std::size_t>(p - out);
  return true;
}

// The exact path from std::to_chars: "d.ddddddddddddddddde[+-]XX" is |x|
// correctly rounded to 18 significant digits, ties to even. The 16th digit
// then rounds the first 15. Gives k (10^14 <= k < 10^15) and e.
void ExactDigits(double ax, uint64_t& k, int& e) {
  char s[40];
  const auto r = std::to_chars(s, s + sizeof s, ax, std::chars_format::scientific, 17);
  // s[0] is d1, s[1] the point, s[2..18] d2..d18, s[19] 'e'.
  uint64_t v = static_cast<uint64_t>(s[0] - '0');
  for (int i = 2; i < 16; ++i) v = v * 10 + static_cast<uint64_t>(s[i] - '0');
  int ex = 0;
  const char* p = s + 21;
  for (; p < r.ptr; ++p) ex = ex * 10 + (*p - '0');
  if (s[20] == '-') ex = -ex;
  if (s[16] >= '5') ++v;
  if (v == kTen15) {
    v = kTen14;
    ++ex;
  }
  k = v;
  e = ex + 1;
}

// Writes the text for a finite non-zero |x|; returns the length.
std::size_t FormatMagnitude(double ax, char* out) {
  std::size_t len = 0;
  if (ShortDecimal(ax, out, len)) return len;
  uint64_t k = 0;
  int e = 0;
  ExactDigits(ax, k, e);
  return Layout(k, e, out);
}

}  // namespace

// The exact path alone, without the shortcuts: the oracle of the tests that
// compare the fast paths with it.
std::size_t JwwFloatStrExact(double x, char* buf) {
  if (x == 0 || !std::isfinite(x)) {
    buf[0] = '0';
    return 1;
  }
  char* p = buf;
  if (x < 0) *p++ = '-';
  uint64_t k = 0;
  int e = 0;
  ExactDigits(std::fabs(x), k, e);
  return static_cast<std::size_t>(p - buf) + Layout(k, e, p);
}

std::size_t JwwFloatStr(double x, char* buf) {
  if (x == 0 || !std::isfinite(x)) {
    buf[0] = '0';
    return 1;
  }
  if (x < 0) {
    buf[0] = '-';
    return 1 + FormatMagnitude(-x, buf + 1);
  }
  return FormatMagnitude(x, buf);
}

std::string JwwFloatStr(double x) {
  char buf[32];
  return std::string(buf, JwwFloatStr(x, buf));
}

std::size_t JwwIntStr(int32_t v, char* buf) {
  if (v < 0) {
    buf[0] = '-';
    // The magnitude in 64 bits, so that -2^31 has one.
    return 1 + PutUnsigned(static_cast<uint64_t>(-static_cast<int64_t>(v)), buf + 1);
  }
  return PutUnsigned(static_cast<uint64_t>(v), buf);
}

std::size_t JwwHexStr(int32_t v, char* buf) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  uint32_t u = static_cast<uint32_t>(v);
  char tmp[8];
  int n = 0;
  do {
    tmp[n++] = kHex[u & 15u];
    u >>= 4;
  } while (u != 0);
  for (int i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  return static_cast<std::size_t>(n);
}

std::string JwwIntStr(int32_t v) {
  char buf[16];
  return std::string(buf, JwwIntStr(v, buf));
}

std::string JwwHexStr(int32_t v) {
  char buf[16];
  return std::string(buf, JwwHexStr(v, buf));
}
