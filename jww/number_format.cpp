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
//  4. Where those digits would lie above the largest double (the four
//     largest doubles give 1.79769313486232E308), they are
//     1.79769313486231E308, so that every text written reads back.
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
// The paths that compute that, the first that applies wins:
//  - Integers below 10^15: their decimal digits, see FormatMagnitude.
//  - Short decimals (most drawing values): see ShortDecimal.
//  - Any value that is the double nearest to a number of 15 significant
//    digits (a value read from the file and written back): see Decimal15.
//  - Every other value: k and f from the binary value times a 128-bit power
//    of ten (the shared table of pow10_table.h), see TableDigits. It gives up only when f lies too
//    close to the threshold for its precision (about one value in 2^59).
//  - The values that the table path gives up on: std::to_chars in
//    scientific form with 17 digits after the point, which is |x| correctly
//    rounded to 18 significant digits, ties to even; then the 16th-digit
//    rounding. See ExactDigits. The tests use this path as their oracle.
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
#include "pow10_table.h"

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

static_assert(kPow10WideMin <= -296 && kPow10WideMax >= 340,
              "TableDigits scales from the smallest subnormal to the largest double");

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

// Copies n bytes, 1 <= n <= 32, with fixed-size moves that may overlap.
inline void CopyShort(char* out, const char* from, std::size_t n) {
  if (n >= 16) {
    std::memcpy(out, from, 16);
    std::memcpy(out + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
  }
}

// The number of significant digits of the 15 digits d[0..15) once the
// trailing zeros are dropped; d[0] is not '0'. Reads d[0..15) as two words:
// in a little-endian word the last digit is the highest byte, so the
// trailing '0' bytes are the leading zero bytes of word ^ "00000000".
inline int SignificantDigits(const char* d) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kZeros = 0x3030303030303030u;
    uint64_t w;
    std::memcpy(&w, d + 7, 8);  // d[7..15)
    if ((w ^= kZeros) != 0) return 15 - (std::countl_zero(w) >> 3);
    std::memcpy(&w, d, 8);  // d[0..8), d[7] being '0'
    w = (w ^ kZeros) & 0x00FFFFFFFFFFFFFFu;
    return 8 - (std::countl_zero(w) >> 3);
  } else {
    int n = 15;
    while (d[n - 1] == '0') --n;
    return n;
  }
}

// Lays out the 15-digit integer k (10^14 <= k < 10^15) with the exponent e
// (|x| ~ 0.d1..d15 * 10^e) after the sign; returns the length, at most 21.
// The text is put together in a local buffer with fixed-size moves (the
// digits are followed by enough '0' bytes for any move) and copied out once,
// so that nothing beyond the returned length is written.
std::size_t Layout(uint64_t k, int e, char* out) {
  // The fifteen digits, then zeros.
  char d[32];
  const uint32_t hi = static_cast<uint32_t>(k / 100000000u);  // 7 digits
  const uint32_t lo = static_cast<uint32_t>(k % 100000000u);  // 8 digits
  d[0] = static_cast<char>('0' + hi / 1000000u);
  PutFixedDigits(hi % 1000000u, 6, d + 1);
  PutFixedDigits(lo, 8, d + 7);
  std::memset(d + 15, '0', sizeof d - 15);
  const int n = SignificantDigits(d);

  char t[48];
  std::size_t len = 0;
  const auto ue = static_cast<std::size_t>(e);
  const auto un = static_cast<std::size_t>(n);
  if (e >= -3 && e <= 15) {
    if (e >= 1) {
      std::memcpy(t, d, 16);
      if (n <= e) {
        len = ue;  // d[n..e) are the zeros that fill the integer part
      } else {
        t[e] = '.';
        std::memcpy(t + e + 1, d + e, 16);  // e <= 14 here
        len = un + 1;
      }
    } else {
      const auto z = static_cast<std::size_t>(-e);
      std::memcpy(t, "0.000", 5);
      std::memcpy(t + 2 + z, d, 16);
      len = 2 + z + un;
    }
  } else {
    t[0] = d[0];
    t[1] = '.';
    std::memcpy(t + 2, d + 1, 16);
    len = n > 1 ? un + 1 : 1;
    t[len++] = 'E';
    int x = e - 1;
    if (x < 0) {
      t[len++] = '-';
      x = -x;
    }
    len += PutUnsigned(static_cast<uint64_t>(x), t + len);
  }
  CopyShort(out, t, len);
  return len;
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

// y = |x| * 10^(14 - E) as its integer part k and the first 64 bits F of
// its fraction, for |x| = m * 2^q with m normalised to 64 bits.
inline void ScaleByPow10(uint64_t m, int q, int E, uint64_t& k, uint64_t& F) {
  const TPow10Wide& p = kPow10Wide[14 - E - kPow10WideMin];
  // m * (Hi * 2^64 + Lo) is 192 bits; hi is that product shifted down by 64.
  const U128 lo = static_cast<U128>(m) * p.Lo;
  const U128 hi = static_cast<U128>(m) * p.Hi + (lo >> 64);
  // y = product * 2^(q + Exp2); k * 2^64 + F = y * 2^64 = hi * 2^(q + Exp2 + 128).
  // The product lies in [2^190, 2^192) and y in (10^13, 10^16) even with E
  // one off, so the shift is between 8 and 21.
  const int shift = -(q + p.Exp2) - 128;
  const U128 X = hi >> shift;
  k = static_cast<uint64_t>(X >> 64);
  F = static_cast<uint64_t>(X);
}

// k (10^14 <= k < 10^15) and e of any finite |x| > 0 from a table of powers
// of ten, or false when the fraction lies too close to the threshold.
//
// 1. |x| = m * 2^q with m shifted to 64 bits (subnormals too), so that
//    2^(q+63) <= |x| < 2^(q+64). E, the decimal exponent of |x|
//    (10^E <= |x| < 10^(E+1)), is floor((q + 63) log10 2) or one more;
//    (n * 315653) >> 20 is floor(n log10 2) for |n| < 2600.
// 2. y = |x| * 10^(14-E) should then lie in [10^14, 10^15): k >= 10^15
//    means E was one too low, k < 10^14 one too high; each is put right once.
// 3. The table holds 10^s truncated to 128 bits, a relative error below
//    2^-127, and the product keeps every bit down to 2^-64 of y but for two
//    truncations. With y < 2^54, the true y lies in [y', y' + 2^-63) for the
//    y' = k + F / 2^64 computed: F is at most 2 units short, never over.
//    So when F is more than 16 units away from T = floor(0.4995 * 2^64),
//    F > T decides 2000 f >= 999 exactly (0.4995 itself is no multiple of
//    2^-64, so it is never on the grid).
//    A true y just above an integer may show as k - 1 with F near 2^64; that
//    still rounds up to the same k. This covers the case where |x| is
//    exactly 10^E and y' comes out as 10^14 - 2^-63: step 2 moves to the
//    frame below, where y' is just under 10^15 and rounds up to it, which
//    is the carry of step 4.
// 4. k + 1 = 10^15 is the carry out of the first digit: k = 10^14, E + 1.
// The table spans the exponents that step 2 can ask for, from the smallest
// subnormal (E = -324, one lower after step 2) to DBL_MAX (E = 308, one
// higher).
bool TableDigits(double ax, uint64_t& k, int& e) {
  const uint64_t bits = std::bit_cast<uint64_t>(ax);
  const int biased = static_cast<int>(bits >> 52);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int q = -1074;
  if (biased != 0) {
    m |= uint64_t{1} << 52;
    q = biased - 1075;
  }
  const int z = std::countl_zero(m);
  m <<= z;
  q -= z;
  int E = ((q + 63) * 315653) >> 20;

  uint64_t kk = 0, F = 0;
  ScaleByPow10(m, q, E, kk, F);
  if (kk >= kTen15) {
    ++E;
    ScaleByPow10(m, q, E, kk, F);
  } else if (kk < kTen14) {
    --E;
    ScaleByPow10(m, q, E, kk, F);
  }
  constexpr uint64_t kThreshold = 0x7FDF3B645A1CAC08u;  // floor(0.4995 * 2^64)
  const uint64_t gap = F > kThreshold ? F - kThreshold : kThreshold - F;
  if (gap <= 16) return false;
  const uint64_t r = kk + (F > kThreshold ? 1 : 0);
  if (r < kTen14 || r > kTen15) return false;  // cannot happen; the exact path decides
  if (r == kTen15) {
    k = kTen14;
    ++E;
  } else {
    k = r;
  }
  e = E + 1;
  return true;
}

// Values of 15 significant digits, the common case of coordinates that were
// read and are written back: |x| that is the double nearest to v = m / 10^s
// for an integer m with 10^14 <= m < 10^15 and 0 <= s <= 22.
//
// The answer is then v itself, by the argument of ShortDecimal, which holds
// for any v of at most 15 significant digits: x lies within 0.112 units of
// the 15th digit of v, and the two roundings bring it back to v. v has the
// exponent e = 15 - s (10^(e-1) <= v < 10^e), so Layout(m, e) writes it.
// How it is checked: s is taken from an estimate of the decimal exponent of
// |x| (a wrong estimate only costs the fast path); m = round(|x| * 10^s) is
// some integer below 2^53, exact, and so is 10^s, so the correctly rounded
// division m / 10^s == |x| proves that x is the double nearest to v.
inline bool Decimal15(double ax, char* out, std::size_t& len) {
  // e ~ floor(log10 |x|) + 1 from the binary exponent; one low at worst,
  // put right by one comparison (inexact powers below 1 only cost the path).
  const int b = static_cast<int>(std::bit_cast<uint64_t>(ax) >> 52) - 1023;
  int e = ((b * 315653) >> 20) + 1;
  if (e < -7 || e > 15) return false;
  const int s0 = 15 - e;
  if (ax * kPow10Exact[s0] >= 1e15) ++e;  // |x| >= 10^e
  if (e > 15) return false;
  const int s = 15 - e;
  const double p = kPow10Exact[s];
  const uint64_t m = static_cast<uint64_t>(ax * p + 0.5);
  if (m < kTen14 || m >= kTen15 || static_cast<double>(m) / p != ax) return false;
  len = Layout(m, e, out);
  return true;
}

// The largest doubles, the four from 0x1.ffffffffffffcp1023 (about
// 1.797693134862315E308) to DBL_MAX, round to 1.79769313486232E308, which
// lies above DBL_MAX: no reader can take it back (TextToFloat reads it as 0,
// like every value beyond a double). They are written as the 15-digit
// decimal just below instead, 1.79769313486231E308: it reads back as a
// double that is written the same way, so every written number reads back.
// Only the general paths reach e = 309; the fast ones stop below 10^15.
constexpr uint64_t kLargestK = 179769313486231u;  // 0.179769313486231E309
inline void KeepReadable(uint64_t& k, int e) {
  if (e == 309 && k > kLargestK) k = kLargestK;
}

// Writes the text for a finite non-zero |x|; returns the length.
std::size_t FormatMagnitude(double ax, char* out) {
  // An integer below 10^15 has at most 15 digits, all exact: both roundings
  // keep it, and with e <= 15 it is written fixed-point without a point.
  if (ax < 1e15) {
    const auto i = static_cast<uint64_t>(ax);
    if (static_cast<double>(i) == ax) return PutUnsigned(i, out);  // i >= 1: |x| > 0
  }
  std::size_t len = 0;
  if (ShortDecimal(ax, out, len)) return len;
  if (Decimal15(ax, out, len)) return len;
  uint64_t k = 0;
  int e = 0;
  if (!TableDigits(ax, k, e)) ExactDigits(ax, k, e);
  KeepReadable(k, e);
  return Layout(k, e, out);
}

// The sign, the digits that `digits` finds for |x|, the layout: the test
// entry points below, which leave out some of the shortcuts.
template <class Digits>
std::size_t FormatWith(double x, char* buf, Digits digits) {
  if (x == 0 || !std::isfinite(x)) {
    buf[0] = '0';
    return 1;
  }
  char* p = buf;
  if (x < 0) *p++ = '-';
  uint64_t k = 0;
  int e = 0;
  digits(std::fabs(x), k, e);
  KeepReadable(k, e);
  return static_cast<std::size_t>(p - buf) + Layout(k, e, p);
}

}  // namespace

// The exact path alone, without the shortcuts: the oracle of the tests that
// compare the fast paths with it.
std::size_t JwwFloatStrExact(double x, char* buf) {
  return FormatWith(x, buf, [](double ax, uint64_t& k, int& e) { ExactDigits(ax, k, e); });
}

// The table path alone, without the short-decimal shortcut (the exact path
// still takes the values it gives up on): for the same tests.
std::size_t JwwFloatStrTable(double x, char* buf) {
  return FormatWith(x, buf, [](double ax, uint64_t& k, int& e) {
    if (!TableDigits(ax, k, e)) ExactDigits(ax, k, e);
  });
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
