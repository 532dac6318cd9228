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
//  - Values between 10^-8 and 10^15 whose f, taken from one product in
//    double precision, lies clear of the threshold: every decimal of at
//    most 15 significant digits there (integers, short decimals, a value
//    read from the file and written back) and all but a few in a hundred
//    of the others (a result of the geometry), see NearDigits.
//  - Every other value: k and f from the binary value times a 128-bit power
//    of ten (the shared table of pow10_table.h), see TableDigits. It gives
//    up only when f lies too close to the threshold for its precision
//    (about one value in 2^59).
//  - The values that the table path gives up on: std::to_chars in
//    scientific form with 17 digits after the point, which is |x| correctly
//    rounded to 18 significant digits, ties to even; then the 16th-digit
//    rounding. See ExactDigits. The tests use this path as their oracle.
// The digits k and e are then laid out (Layout). The record writers use
// JwwPutFloat and JwwPutFloats instead of JwwFloatStr: the same texts, but a
// fixed-point text is put together without a branch and stored whole
// (FixedLayout, whose 16 bytes may run past the text), and a record's
// reals go through the steps above side by side before any is laid out;
// the runs of the entity records (JwwPutFloatsOf) take two values at a
// time in the lanes of one register where all of them are zero or from 1
// to 10^15 and decided by the first path (PutRunInPairs).
// The oracle paths keep Layout alone, so a test of the writers' form
// against them shares none of its code.
//
// Non-finite values never reach the writer (the reader yields only finite
// numbers and the operation keeps them out of every record); should one come,
// it is written as "0", like a zero, so that the host still reads a number.
//
// No path allocates, reads the locale or throws.

#include "number_format.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "geom/MyFunc.h"
#include "geom/pow10_table.h"
#include "geom/uint128.h"
#include "jww/JwwGaibu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

static_assert(std::endian::native == std::endian::little,
              "the digits are laid out in words, the first digit in the lowest byte");

// The eight decimal digits of v < 10^8 as byte values 0..9 in one word, the
// first digit in the lowest byte (the first in memory), computed in
// registers: v splits into two 4-digit lanes, each lane into two 2-digit
// lanes, each of those into two digits. floor(w * 10486 / 2^20) is w / 100
// for every w < 10^4, floor(w * 103 / 2^10) is w / 10 for every w < 100,
// and no lane's product reaches the next lane.
inline uint64_t DigitBytes8(uint32_t v) {
  const uint64_t abcd_efgh = v / 10000u | (static_cast<uint64_t>(v % 10000u) << 32);
  const uint64_t ab_ef = ((abcd_efgh * 10486u) >> 20) & 0x0000007F0000007Fu;
  const uint64_t ab_cd_ef_gh = ab_ef | ((abcd_efgh - ab_ef * 100u) << 16);
  const uint64_t a_c_e_g = ((ab_cd_ef_gh * 103u) >> 10) & 0x000F000F000F000Fu;
  return a_c_e_g | ((ab_cd_ef_gh - a_c_e_g * 10u) << 8);
}

// Stores the first n bytes of r (1 <= n <= 16) with fixed-size stores that
// may overlap, so that nothing beyond out[n - 1] is written.
inline void StoreBytes(char* out, U128 r, int n) {
  if (n >= 8) {
    const uint64_t first = static_cast<uint64_t>(r);
    const uint64_t last = static_cast<uint64_t>(r >> (8 * (n - 8)));
    std::memcpy(out, &first, 8);
    std::memcpy(out + n - 8, &last, 8);
  } else if (n >= 4) {
    const uint32_t first = static_cast<uint32_t>(r);
    const uint32_t last = static_cast<uint32_t>(r >> (8 * (n - 4)));
    std::memcpy(out, &first, 4);
    std::memcpy(out + n - 4, &last, 4);
  } else {
    out[0] = static_cast<char>(r);
    if (n > 1) {
      const uint16_t last = static_cast<uint16_t>(r >> (8 * (n - 2)));
      std::memcpy(out + n - 2, &last, 2);
    }
  }
}

// Lays out the 15-digit integer k (10^14 <= k < 10^15) with the exponent e
// (|x| ~ 0.d1..d15 * 10^e) after the sign; returns the length, at most 21.
// The text is put together in registers and stored once (a text built in
// memory piece by piece and read back in words stalls on every read), and
// nothing beyond the returned length is written.
std::size_t Layout(uint64_t k, int e, char* out) {
  // d1..d15 and a '0' as sixteen bytes, the first digit lowest; the digits
  // after the last significant one are zero bytes before the '0' is added.
  const uint64_t k10 = k * 10;  // < 10^16
  const uint64_t lo = DigitBytes8(static_cast<uint32_t>(k10 / 100000000u));
  const uint64_t hi = DigitBytes8(static_cast<uint32_t>(k10 % 100000000u));
  const int n = hi != 0 ? 16 - (std::countl_zero(hi) >> 3) : 8 - (std::countl_zero(lo) >> 3);
  constexpr uint64_t kZeros = 0x3030303030303030u;
  const U128 d = (static_cast<U128>(hi | kZeros) << 64) | (lo | kZeros);

  if (e >= 1 && e <= 15) {
    if (n <= e) {  // an integer: d[n..e) are the zeros that fill it
      StoreBytes(out, d, e);
      return static_cast<std::size_t>(e);
    }
    // d1..de, the point, d(e+1)..dn: n + 1 <= 16 bytes (e < n <= 15).
    const int at = 8 * e;
    const U128 low = d & ((static_cast<U128>(1) << at) - 1);
    const U128 r = low | (static_cast<U128>('.') << at) | ((d >> at) << (at + 8));
    StoreBytes(out, r, n + 1);
    return static_cast<std::size_t>(n + 1);
  }
  if (e <= 0 && e >= -3) {
    // "0.", -e zeros, the n digits.
    out[0] = '0';
    out[1] = '.';
    const int z = -e;
    for (int i = 0; i < z; ++i) out[2 + i] = '0';
    StoreBytes(out + 2 + z, d, n);
    return static_cast<std::size_t>(2 + z + n);
  }
  // Scientific: d1, then ".d2..dn" when n > 1, 'E', the exponent.
  const U128 r = (d & 0xFF) | (static_cast<U128>('.') << 8) | ((d >> 8) << 16);
  std::size_t len = n > 1 ? static_cast<std::size_t>(n) + 1 : 1;
  StoreBytes(out, r, static_cast<int>(len));
  out[len++] = 'E';
  int x = e - 1;
  if (x < 0) {
    out[len++] = '-';
    x = -x;
  }
  return len + PutUnsigned(static_cast<uint64_t>(x), out + len);
}

// The fixed-point layout (1 <= e <= 15, the values of a drawing) of the
// 15-digit integer k (10^14 <= k < 10^15), without a branch: the same text
// as Layout, but all 16 bytes at out are written (the bytes past the
// returned length are scratch), so it serves only JwwPutFloat(s). The
// digits d1..d16 (d16 the 0 after k's fifteen) are made as sixteen bytes,
// the first digit lowest, and the point goes after d_e: bytes 0..e-1 are
// d1..de, byte e is '.', and bytes e+1..15 are the digits moved up one,
// d(e+1)..d15. That holds the first max(n, e) + 1 bytes of the text that
// Layout writes (n the significant digits): d1..de, '.', d(e+1)..dn, and
// for an integer (n <= e) d1..de alone, the digits past dn being '0'
// bytes. The text is n + 1 bytes when n > e, else e.
//
// With SSE2 the digits are made in the lanes of one register and the text
// is put together there and stored once (the masks per e are a table):
// k splits into a = d1..d8 and b = d9..d16 (< 10^8 each), each of those
// into two 4-digit groups in 32-bit lanes (floor(w * 0xD1B71759 / 2^45) is
// w / 10^4 for every w < 2^32), then, in 16-bit lanes, each group into two
// 2-digit groups and each of those into two digits (floor(w * 5243 / 2^19)
// is w / 100 for every w < 10^4, floor(u * 6554 / 2^16) is u / 10 for
// every u < 100 and the low half of that product gives u mod 10, and the
// products fit the lanes' high halves). n is one past the last byte among
// d1..d15 that is not zero (d1 never is).
//
// Without SSE2 the digits are the words Lo = d1..d8 and Hi = d9..d16,
// first digit lowest, and the point goes into Lo at byte e for e < 8, into
// Hi at byte e - 8 for e >= 8. With W that word and f = e mod 8, P = W's
// bytes below f, '.', then W's bytes from f on, moved up one (its top byte
// drops out). For e < 8 the text is P, then d8 and d9..d15 (Lo's top byte
// and Hi moved up one); for e >= 8 it is Lo, then P.
#if defined(__SSE2__)
// Per e, the bytes that FixedLayout takes from the digits (Keep: 0..e-1),
// from the digits moved up one (Shifted: e+1..15), and the point at e.
// Len gives the text's length from the digits' mask (see FixedLayout).
struct alignas(16) TPointMasks {
  unsigned char Keep[16], Shifted[16], Dot[16];
  uint32_t LenAbove, LenAt;
};
struct TPointMaskTable {
  TPointMasks M[16];
};
// Entry 0 is a copy of entry 1: the paired runs lay a zero out as the
// digits of 0 with e = 0 (see PairFrames), which with e = 1 give "0".
constexpr TPointMaskTable MakePointMasks() {
  TPointMaskTable t{};
  for (int i = 0; i < 16; ++i) {
    const int e = i > 0 ? i : 1;
    for (int j = 0; j < 16; ++j) {
      t.M[i].Keep[j] = j < e ? 0xFF : 0;
      t.M[i].Shifted[j] = j > e ? 0xFF : 0;
      t.M[i].Dot[j] = j == e ? static_cast<unsigned char>('.') : 0;
    }
    // Bits e + 1 .. 15, and bit e - 1.
    t.M[i].LenAbove = 0xFFFFu & ~((2u << e) - 1u);
    t.M[i].LenAt = 1u << (e - 1);
  }
  return t;
}
constexpr TPointMaskTable kPointMasks = MakePointMasks();

constexpr bool OnesFromFraction() {
  for (uint32_t u = 0; u < 100; ++u) {
    const uint32_t p = u * 6554u;
    if (p >> 16 != u / 10 || ((p & 0xFFFFu) * 10u) >> 16 != u % 10) return false;
  }
  return true;
}
static_assert(OnesFromFraction(), "the tens and ones of every pair from one product");

// The compiler would turn the multiplications by 100 and 10 into chains of
// shifts and additions, four and two steps longer than one multiply;
// constants it cannot see keep the multiply instruction.
struct TDigitConstants {
  __m128i C100, C10;
  TDigitConstants() : C100(_mm_set1_epi16(100)), C10(_mm_set1_epi16(10)) {
#if defined(__GNUC__)
    __asm__("" : "+x"(C100), "+x"(C10));
#endif
  }
};

// The 4-digit groups in the 16-bit lanes of y (the first group lowest) as
// 2-digit groups: the tens of each group in `ab`, the ones in `cd`.
inline void SplitGroups(__m128i y, const TDigitConstants& c, __m128i& ab, __m128i& cd) {
  ab = _mm_srli_epi16(_mm_mulhi_epu16(y, _mm_set1_epi16(5243)), 3);
  cd = _mm_sub_epi16(y, _mm_mullo_epi16(ab, c.C100));
}

// Eight 2-digit groups in 16-bit lanes as sixteen digit bytes (0..9), the
// first digit lowest. The ones come from the fraction of the same product
// as the tens, not from the tens, so that both come at once: the low 16
// bits of u * 6554 times 10, over 2^16, is u mod 10 for every u < 100
// (OnesFromFraction).
inline __m128i DigitsOfPairs(__m128i pairs, const TDigitConstants& c) {
  const __m128i c6554 = _mm_set1_epi16(6554);
  const __m128i tens = _mm_mulhi_epu16(pairs, c6554);
  const __m128i ones = _mm_mulhi_epu16(_mm_mullo_epi16(pairs, c6554), c.C10);
  return _mm_or_si128(tens, _mm_slli_epi16(ones, 8));
}

// The text of the digit bytes d (d1..d16, d16 zero) with the exponent e,
// 16 bytes stored at out; returns the text's length (see FixedLayout).
inline std::size_t LayoutDigits(__m128i d, int e, char* out) {
  const unsigned zeros =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())));
  const __m128i ch = _mm_or_si128(d, _mm_set1_epi8('0'));
  const TPointMasks& m = kPointMasks.M[e];
  // The length, n + 1 when n > e, else e, from one bit scan: bit j of
  // ~zeros << 1 is set when digit j (d_j, 1 <= j <= 16) is not zero, so its
  // highest bit is n (d16 is always zero; the bits above 16 are dropped).
  // Kept only above e, it gives n for n > e and nothing else; bit e - 1
  // beside it makes the highest bit n when n > e, else e - 1: one more is
  // the length.
  const unsigned lenBits = ((~zeros << 1) & m.LenAbove) | m.LenAt;
  // (lenBits is never 0; the 1 tells the compiler so.)
  const auto len = static_cast<std::size_t>(32 - std::countl_zero(lenBits | 1u));
  const __m128i r = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(ch, _mm_load_si128(reinterpret_cast<const __m128i*>(m.Keep))),
                   _mm_and_si128(_mm_slli_si128(ch, 1),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(m.Shifted)))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(m.Dot)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
  return len;
}

inline std::size_t FixedLayout(uint64_t k, int e, char* out) {
  const uint64_t a = k / 10000000u;          // d1..d8
  const uint64_t b = (k % 10000000u) * 10u;  // d9..d15 and the 0
  const __m128i x = _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a));
  const __m128i q4 =
      _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xd1b71759u))), 45);
  const __m128i r4 = _mm_sub_epi32(x, _mm_mul_epu32(q4, _mm_set1_epi32(10000)));
  const __m128i y =
      _mm_shuffle_epi32(_mm_or_si128(q4, _mm_slli_epi64(r4, 16)), _MM_SHUFFLE(3, 3, 2, 0));
  const TDigitConstants c;
  __m128i ab, cd;
  SplitGroups(y, c, ab, cd);
  return LayoutDigits(DigitsOfPairs(_mm_unpacklo_epi16(ab, cd), c), e, out);
}
#else
inline std::size_t FixedLayout(uint64_t k, int e, char* out) {
  const uint64_t k10 = k * 10;  // < 10^16
  const uint64_t lo0 = DigitBytes8(static_cast<uint32_t>(k10 / 100000000u));
  const uint64_t hi0 = DigitBytes8(static_cast<uint32_t>(k10 % 100000000u));
  // n, the significant digits, in arithmetic, for no branch on n. d16 is 0,
  // so Hi moved up a byte loses nothing; with a 1 below it the word is never
  // 0, and its top non-zero byte hb is 1 + that of Hi, or 0 when Hi is all
  // zeros. Then n = 8 + hb, or for hb = 0 the 8 - zl bytes of Lo up to its
  // top non-zero one (Lo's first byte d1 is never 0, so or-ing 1 into it
  // changes nothing and spares the count its case of 0).
  const int hb = (63 - std::countl_zero((hi0 << 8) | 1)) >> 3;
  const int zl = std::countl_zero(lo0 | 1) >> 3;
  const int n = 8 + hb - (zl & -static_cast<int>(hb == 0));  // a mask, not a branch
  constexpr uint64_t kZeros = 0x3030303030303030u;
  const uint64_t lo = lo0 | kZeros, hi = hi0 | kZeros;
  const bool inLo = e < 8;
  const uint64_t w = inLo ? lo : hi;
  const int at = 8 * (e & 7);  // 0 .. 56
  const uint64_t below = (uint64_t{1} << at) - 1;
  const uint64_t p = (w & below) | (uint64_t{'.'} << at) | ((w << 8) & ~((below << 8) | 0xFF));
  const uint64_t first = inLo ? p : lo;
  const uint64_t second = inLo ? (lo >> 56) | (hi << 8) : p;
  std::memcpy(out, &first, 8);
  std::memcpy(out + 8, &second, 8);
  return static_cast<std::size_t>(n > e ? n + 1 : e);
}
#endif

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

// Decimals of at most 15 significant digits: the values that drawings hold
// (12.5, -3.25, 1234.567, 0.1, 1000, a coordinate read with 15 digits and
// written back). |x| that is the double nearest to a decimal v of at most 15
// significant digits in the normal range is written as v's own digits.
//
// Why. Take e with 10^(e-1) <= v < 10^e and u = 10^(e-15), the unit of the
// 15th significant digit in that frame. v has at most 15 digits, so it is a
// multiple of u. v lies in the normal range, so x = v correctly rounded has
// |x - v| <= 2^-53 v < 2^-53 10^e < 0.112 u (and x < 10^e, since v <= 10^e
// - u).
//  - x >= 10^(e-1): the 18-digit rounding works in the same frame, with a
//    unit of u / 1000, and moves x by at most 0.0005 u, so it gives v + d
//    with |d| < 0.113 u. For d >= 0 its 16th digit is d / (u / 10) < 1.13,
//    at most 1: rounding down leaves v. For d < 0 it is (v - u) + (u + d)
//    with u + d > 0.887 u, a 16th digit of 8 or 9: rounding up gives v
//    (carrying as far as needed).
//  - x < 10^(e-1) <= v: then v - x < 0.112 u leaves no room for v above
//    10^(e-1) (the next multiple of u), so v = 10^(e-1), and the bound,
//    taken relative to v, is v - x < 2^-53 v < 0.112 u' with u' = u / 10 the
//    unit of x's frame. The 18 digits give 10^(e-1) - c with 0 <= c <
//    0.113 u': the fifteen 9s and a 16th digit of 8 or 9 (or, for c = 0,
//    10^(e-1) itself), and rounding up carries out of the first digit into
//    10^(e-1) = v.
// So both roundings together give v. NearDigits finds these digits, and
// JwwFloatTextIsWritten relies on the result.
static_assert(FLT_EVAL_METHOD == 0, "NearDigits needs plain double arithmetic");

// k (10^14 <= k < 10^15) and e for |x| from 10^-8 to 10^15 from one product
// in double precision, or false when it cannot decide.
//
// 1. e ~ floor(log10 |x|) + 1 from the binary exponent b: |x| in [2^b,
//    2^(b+1)) with g = floor(b log10 2) + 1 gives 10^(g-1) <= 2^b <= |x| <
//    2^(b+1) < 10^(g+1), so e is g or g + 1, and one comparison, |x| *
//    10^(15-g) >= 10^15 rounded, picks one. Only -7 <= g <= 15 goes on, so
//    that 10^(15-g) is an exact double (kPow10Exact).
// 2. y = |x| * 10^(15-e) exactly, r the product in double precision: 10^s
//    is exact for 0 <= s <= 22, so the one rounding gives |y - r| <= u / 2
//    with u = ulp(r).
// 3. The frame: m (below) <= 10^15 - 2 keeps r < 10^15 - 1.5, so y <
//    10^15. At the bottom, y >= 10^14 unless e is g + 1 with |x| just below
//    10^g; then |x| * 10^(16-e) rounded up to 10^15, so y >= 10^14 -
//    0.00625 and r >= 10^14 - 0.02, which gives m = 10^14. That is right in
//    both frames: y >= 10^14 gives 10^14; y < 10^14 is the frame below,
//    where 10 y >= 10^15 - 0.0625 rounds up to 10^15, the carry into 10^14
//    with e. So r lies in (2^46, 2^50) and u is a power of two from 2^-6 to
//    2^-3.
// 4. m = floor(r + 0.5) (r + 0.5 is exact, r being below 2^52) and t = r -
//    m in [-0.5, 0.5), a multiple of u like r. Unless t = -0.5, -0.5 + u <=
//    t <= 0.5 - u, so y + 0.5005 lies in [m + u/2 + 0.0005, m + 1.0005 -
//    u/2], strictly between m and m + 1 (u > 0.001): floor(y + 0.5005) = m,
//    which is k + 1 when 2000 f >= 999, else k, the rounding of the format.
//    t = -0.5, r halfway between two integers (one value in 1 / u of those
//    spread evenly), is left undecided: y may lie on either side of m -
//    0.5005.
// A decimal of at most 15 digits in this range (see above) has y within
// 0.112 of its 15-digit integer, r within 0.174, so m is that integer and
// t is not -0.5: it is always decided here. Any other value is decided but
// for 1 in 8 to 1 in 64. There is no division, and k (m) does not wait for
// the test.
inline bool NearDigits(double ax, uint64_t& k, int& e) {
  const int b = static_cast<int>(std::bit_cast<uint64_t>(ax) >> 52) - 1023;
  const int guess = ((b * 315653) >> 20) + 1;
  if (guess < -7 || guess > 15) return false;
  e = guess + (ax * kPow10Exact[15 - guess] >= 1e15 ? 1 : 0);  // |x| >= 10^guess
  if (e > 15) return false;
  const double r = ax * kPow10Exact[15 - e];
  const int64_t m = static_cast<int64_t>(r + 0.5);
  if (static_cast<uint64_t>(m - static_cast<int64_t>(kTen14)) > kTen15 - 2 - kTen14 ||
      static_cast<double>(m) == r + 0.5) {
    return false;
  }
  k = static_cast<uint64_t>(m);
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

// k and e of a finite non-zero |x|: NearDigits, else the table, else the
// exact path.
inline void DigitsOf(double ax, uint64_t& k, int& e) {
  if (NearDigits(ax, k, e)) return;  // e <= 15: nothing to keep readable
  if (!TableDigits(ax, k, e)) ExactDigits(ax, k, e);
  KeepReadable(k, e);
}

// Writes the text for a finite non-zero |x|; returns the length. `Wide`:
// the 16 bytes at out may be written past the text (FixedLayout, for
// 1 <= e <= 15, the same text as Layout).
template <bool Wide>
std::size_t FormatMagnitude(double ax, char* out) {
  uint64_t k = 0;
  int e = 0;
  DigitsOf(ax, k, e);
  if constexpr (Wide) {
    if (static_cast<unsigned>(e) - 1u < 15u) return FixedLayout(k, e, out);
  }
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
    return 1 + FormatMagnitude<false>(-x, buf + 1);
  }
  return FormatMagnitude<false>(x, buf);
}

// As JwwFloatStr, with the scratch bytes of FixedLayout, and the sign
// without a branch: '-' is written in any case and kept only before a
// negative value (half of a drawing's coordinates, in no pattern that a
// branch could learn).
std::size_t JwwPutFloat(double x, char* buf) {
  if (x == 0 || !std::isfinite(x)) {
    buf[0] = '0';
    return 1;
  }
  buf[0] = '-';
  const std::size_t neg = x < 0 ? 1 : 0;
  return neg + FormatMagnitude<true>(std::fabs(x), buf + neg);
}

// The batch: first the digits and exponent of every value, then the
// texts. Each value's digits hang on one long chain of dependent steps (the
// exponent, the scalings, the conversions, the test); with the
// values' chains side by side the processor works on all of them at once,
// where a value's whole text at a time leaves it waiting on each chain in
// turn. Each text is JwwPutFloat's (the same steps: NearDigits, else the
// table or the exact path; FixedLayout for 1 <= e <= 15, else Layout).
namespace {

// The two passes for `count` values; with a constant count the loops
// unroll, and no branch waits on where they end.
inline std::size_t PutRun(const double* v, std::size_t count, char* buf) {
  constexpr int kZero = INT32_MIN;  // e of a value written as "0"
  uint64_t k[kJwwPutFloatsMax];
  int e[kJwwPutFloatsMax];
  uint64_t neg[kJwwPutFloatsMax];
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t bits = std::bit_cast<uint64_t>(v[i]);
    const uint64_t abits = bits & ~(uint64_t{1} << 63);
    // The sign bit, kept only for a value not written as "0" (the minus
    // of -0 and of a NaN is never written).
    neg[i] = bits >> 63;
    const double ax = std::bit_cast<double>(abits);
    // Zero, the infinities and NaN in one comparison: |x|'s bits less one
    // wrap around for zero and reach the infinities' less one from there on.
    if (abits - 1 >= 0x7FF0000000000000u - 1) {
      e[i] = kZero;
    } else {
      DigitsOf(ax, k[i], e[i]);
    }
  }
  char* p = buf;
#pragma GCC unroll 9
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) *p++ = ' ';
    // 1 <= e <= 15 first: nearly every value of a drawing.
    if (static_cast<unsigned>(e[i]) - 1u < 15u) {
      *p = '-';
      p += neg[i];
      p += FixedLayout(k[i], e[i], p);
    } else if (e[i] == kZero) {
      *p++ = '0';
    } else {
      *p = '-';
      p += neg[i];
      p += Layout(k[i], e[i], p);
    }
  }
  return static_cast<std::size_t>(p - buf);
}

#if defined(__SSE2__)
// The runs of the entity records, two values at a time in the lanes of one
// register: the steps of NearDigits for values from 1 to 10^15 and for
// zero, then the digits of all pairs, then the texts. Any other value in
// the run (below 1, 10^15 or more, a subnormal, infinite or NaN, or one
// that NearDigits leaves undecided) sends the whole run to PutRun. Why:
// the formatting of a record is bound by how many of its steps the
// processor holds at once, more than by their number, and two values in
// one register make one chain of steps of about one value's length. The
// texts are PutRun's, which the tests check value by value against the
// general paths (and the runs of every width against one value at a time).
//
// The frame of each lane (PairFrames):
//  - g = floor(b log10 2) + 1 for |x| in [2^b, 2^(b+1)), 0 <= b <= 49,
//    from a table by the biased exponent, looked up in an integer register
//    beside the vector steps; any other exponent (|x| below 1 or from 2^50
//    on, zero, subnormals, the infinities and NaN) takes entry 0, whose
//    powers are 0. For those b, 1 <= g <= 15 and |x| lies in [10^(g-1),
//    10^(g+1)), as in NearDigits.
//  - r = |x| * 10^(15-g); where r >= 10^15, e = g + 1 and r = |x| *
//    10^(14-g) instead (0 for g = 15, where e would be 16), else e = g:
//    NearDigits's e and r.
//  - m: r + 2^52 - 2^52 rounds r to the nearest integer, ties to even (r <
//    10^15 < 2^52, so r + 2^52 lies where the doubles are the integers).
//    For an r that is no tie that is floor(r + 0.5), NearDigits's m; a tie,
//    |r - m| = 0.5 (exact: m is within 0.5 of r), is what NearDigits leaves
//    undecided, and fails here too, as does an m outside [10^14, 10^15 - 2]
//    (tested as "not inside", so that a NaN fails). So a lane that passes
//    has NearDigits's k = m and e, with 1 <= e <= 15, and takes FixedLayout's
//    layout. An entry-0 value has r = 0 (NaN for an infinity) and fails.
//  - Zero (either sign) passes as k = 0 with e = 0 and no sign: the digits
//    of 0 laid out with e = 0, which the layout takes as e = 1, are "0".
//
// The digits of each lane (PairDigits), with k exact in a double (k <
// 2^50): a = floor(k / 10^7) is the truncation of k * c with c the double
// just above 10^-7 (c < 10^-7 + 2^-76). The exact product is at least k /
// 10^7 >= a, and a is a double, so its rounding is at least a; it is below
// k / 10^7 + 10^15 * 2^-76 <= a + 1 - 10^-7 + 1.33e-8, more than an ulp
// (at most 2^-26 below 10^8) under a + 1, so its rounding is below a + 1.
// Then b = (k - a * 10^7) * 10, exact in doubles. a and b (< 10^8) go in
// 32-bit lanes [a0, b0, a1, b1], and both values' four 4-digit groups in
// the 16-bit lanes of one register: FixedLayout's steps for two values.
//
// The frames by biased binary exponent B: entry i for B = 1022 + i, from
// B = 1023 (|x| in [1, 2)) at entry 1 to B = 1072 (|x| in [2^49, 2^50)) at
// entry 50, with g, 10^(15-g) and 10^(14-g) (0 at g = 15); entry 0, for
// every other B, holds zeros.
struct TPairFrameTable {
  double Scale[51], ScaleUp[51];
  int G[51];
};
constexpr TPairFrameTable MakePairFrames() {
  TPairFrameTable t{};
  for (int i = 1; i <= 50; ++i) {
    const int b = i - 1;
    const int g = ((b * 315653) >> 20) + 1;  // floor(b log10 2) + 1, 1 .. 15
    t.G[i] = g;
    t.Scale[i] = kPow10Exact[15 - g];
    t.ScaleUp[i] = g <= 14 ? kPow10Exact[14 - g] : 0.0;
  }
  return t;
}
constexpr TPairFrameTable kPairFrames = MakePairFrames();
static_assert(kPairFrames.G[1] == 1 && kPairFrames.G[50] == 15, "1 <= g <= 15");

// The entry of the value at v, from its bits in an integer register.
inline unsigned FrameIndex(const double* v) {
  uint64_t bits;
  std::memcpy(&bits, v, sizeof bits);
  const unsigned i = (static_cast<unsigned>(bits >> 52) & 0x7FFu) - 1022u;
  return i <= 50 ? i : 0;
}

// The double just above 10^-7; the one below it, 2^-76 lower, lies below
// 10^-7. Both gaps to 10^-7 (8.7e-24 and 4.5e-24) are far wider than the
// error of 1e-7L.
constexpr double kTenMillionthUp = 0x1.ad7f29abcaf49p-24;
static_assert(static_cast<long double>(kTenMillionthUp) > 1e-7L &&
                  static_cast<long double>(kTenMillionthUp - 0x1p-76) < 1e-7L,
              "the double just above 10^-7");

// The constants of the paired steps, each in both lanes, loaded whole (the
// compiler would broadcast each from one lane, two steps). Each pair is 16
// bytes, so each lies on a 16-byte boundary.
struct alignas(16) TPairConstants {
  double Abs[2], Up[2], Big[2], Half[2], Low[2], High[2], TenMillionthUp[2], TenMillion[2], Ten[2];
};
constexpr double kAbsMask = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});
constexpr TPairConstants kPairConstants = {{kAbsMask, kAbsMask},
                                           {1e15, 1e15},
                                           {0x1p52, 0x1p52},
                                           {0.5, 0.5},
                                           {1e14, 1e14},
                                           {1e15 - 2, 1e15 - 2},
                                           {kTenMillionthUp, kTenMillionthUp},
                                           {1e7, 1e7},
                                           {10.0, 10.0}};
inline __m128d Twice(const double (&v)[2]) {
  return _mm_load_pd(v);
}

// The frames of the two lanes of x, whose table entries are i0 and i1: k
// of each lane (a double), e, and the lanes' signs (bit 0, bit 1; 0 for a
// zero). Returns the lanes that are none of the values above (bit 0, bit 1).
inline unsigned PairFrames(__m128d x, unsigned i0, unsigned i1, __m128d& k, int& e0, int& e1,
                           unsigned& neg) {
  const __m128d abs = Twice(kPairConstants.Abs);
  const __m128d a = _mm_and_pd(x, abs);
  const __m128d zero = _mm_cmpeq_pd(a, _mm_setzero_pd());
  neg = static_cast<unsigned>(_mm_movemask_pd(_mm_andnot_pd(zero, x)));
  __m128d r =
      _mm_mul_pd(a, _mm_loadh_pd(_mm_load_sd(&kPairFrames.Scale[i0]), &kPairFrames.Scale[i1]));
  const __m128d up = _mm_cmpge_pd(r, Twice(kPairConstants.Up));
  const int ups = _mm_movemask_pd(up);
  e0 = kPairFrames.G[i0];
  e1 = kPairFrames.G[i1];
  if (ups != 0) [[unlikely]] {
    const __m128d r2 = _mm_mul_pd(
        a, _mm_loadh_pd(_mm_load_sd(&kPairFrames.ScaleUp[i0]), &kPairFrames.ScaleUp[i1]));
    r = _mm_or_pd(_mm_and_pd(up, r2), _mm_andnot_pd(up, r));
    e0 += ups & 1;
    e1 += ups >> 1;
  }
  const __m128d big = Twice(kPairConstants.Big);
  const __m128d m = _mm_sub_pd(_mm_add_pd(r, big), big);
  const __m128d tie = _mm_cmpeq_pd(_mm_and_pd(_mm_sub_pd(r, m), abs), Twice(kPairConstants.Half));
  const __m128d out = _mm_or_pd(_mm_cmpnge_pd(m, Twice(kPairConstants.Low)),
                                _mm_cmpnle_pd(m, Twice(kPairConstants.High)));
  k = m;
  return static_cast<unsigned>(_mm_movemask_pd(_mm_andnot_pd(zero, _mm_or_pd(tie, out))));
}

// The digit bytes of the two lanes' k (see above).
inline void PairDigits(__m128d k, const TDigitConstants& c, __m128i& d0, __m128i& d1) {
  const __m128i a = _mm_cvttpd_epi32(_mm_mul_pd(k, Twice(kPairConstants.TenMillionthUp)));
  const __m128d rest =
      _mm_sub_pd(k, _mm_mul_pd(_mm_cvtepi32_pd(a), Twice(kPairConstants.TenMillion)));
  const __m128i b = _mm_cvttpd_epi32(_mm_mul_pd(rest, Twice(kPairConstants.Ten)));
  const __m128i x = _mm_unpacklo_epi32(a, b);  // a0 b0 a1 b1
  const __m128i magic = _mm_set1_epi32(static_cast<int>(0xd1b71759u));
  const __m128i qEven = _mm_srli_epi64(_mm_mul_epu32(x, magic), 45);
  const __m128i qOdd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), magic), 45);
  const __m128i q = _mm_or_si128(qEven, _mm_slli_epi64(qOdd, 32));
  // q * 10^4 in each 32-bit lane: q < 10^4 in its low 16 bits, 0 above.
  const __m128i rem = _mm_sub_epi32(x, _mm_madd_epi16(q, _mm_set1_epi32(10000)));
  const __m128i y = _mm_or_si128(q, _mm_slli_epi32(rem, 16));
  __m128i ab, cd;
  SplitGroups(y, c, ab, cd);
  d0 = DigitsOfPairs(_mm_unpacklo_epi16(ab, cd), c);
  d1 = DigitsOfPairs(_mm_unpackhi_epi16(ab, cd), c);
}

// One value's text after the blank: the sign, then the layout.
inline char* PutLaidOut(char* p, unsigned neg, __m128i d, int e) {
  *p = '-';
  p += neg;
  return p + LayoutDigits(d, e, p);
}

template <std::size_t N>
inline std::size_t PutRunInPairs(const double* v, char* buf) {
  constexpr std::size_t kPairs = (N + 1) / 2;
  __m128d k[kPairs];
  int e[2 * kPairs];
  unsigned neg[kPairs];
  unsigned other = 0;
  for (std::size_t j = 0; j < kPairs; ++j) {
    // An odd run's last value in both lanes.
    const bool whole = 2 * j + 1 < N;
    const __m128d x = whole ? _mm_loadu_pd(v + 2 * j) : _mm_load1_pd(v + 2 * j);
    other |= PairFrames(x, FrameIndex(v + 2 * j), FrameIndex(v + 2 * j + (whole ? 1 : 0)), k[j],
                        e[2 * j], e[2 * j + 1], neg[j]);
  }
  if (other != 0) [[unlikely]]
    return PutRun(v, N, buf);
  // The digits of every pair before any text, so that the pairs' chains
  // overlap.
  const TDigitConstants c;
  __m128i d[2 * kPairs];
  for (std::size_t j = 0; j < kPairs; ++j) PairDigits(k[j], c, d[2 * j], d[2 * j + 1]);
  char* p = buf;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) *p++ = ' ';
    p = PutLaidOut(p, (neg[i / 2] >> (i % 2)) & 1, d[i], e[i]);
  }
  return static_cast<std::size_t>(p - buf);
}
#endif

}  // namespace

std::size_t JwwPutFloats(const double* v, std::size_t count, char* buf) {
  return PutRun(v, count < kJwwPutFloatsMax ? count : kJwwPutFloatsMax, buf);
}

template <std::size_t N>
std::size_t JwwPutFloatsOf(const double* v, char* buf) {
  static_assert(N >= 1 && N <= kJwwPutFloatsMax);
#if defined(__SSE2__)
  return PutRunInPairs<N>(v, buf);
#else
  return PutRun(v, N, buf);
#endif
}
template std::size_t JwwPutFloatsOf<2>(const double*, char*);
template std::size_t JwwPutFloatsOf<3>(const double*, char*);
template std::size_t JwwPutFloatsOf<4>(const double*, char*);
template std::size_t JwwPutFloatsOf<6>(const double*, char*);
template std::size_t JwwPutFloatsOf<7>(const double*, char*);
template std::size_t JwwPutFloatsOf<8>(const double*, char*);

namespace {

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// The texts JwwFloatStr writes for a finite non-zero value are, after an
// optional '-', the layouts of digits d1..dn (1 <= n <= 15, d1 and dn not
// 0) with an exponent e:
//   e = 1 .. 15:   d1..de with zeros to e places, or d1..de "." d(e+1)..dn;
//   e = -3 .. 0:   "0." with -e zeros, then d1..dn;
//   otherwise:     d1, "." d2..dn if n > 1, "E", "-" if e - 1 < 0, |e - 1|
//                  with no leading zero;
// and zero is "0". Each such text with 10^-307 <= |v| < 10^308 is written back
// as itself: v = 0.d1..dn * 10^e has at most 15 significant digits and lies
// in the normal range, TextToFloat gives the double nearest to v, and the
// argument on short decimals before NearDigits (which needs only that)
// gives v's digits back; the
// layout of those digits and e is the text. No other text is ever written,
// so every other text gives false. The ends of the range are decided by
// converting: there the value may not read back (1.8E308 reads as 0) or may
// be subnormal.
bool JwwFloatTextIsWritten(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (text == "0") return true;
  if (p < end && *p == '-') ++p;
  if (p == end) return false;
  if (*p == '0') {  // "0.", up to three zeros, 1 to 15 digits, the last not 0
    if (end - p < 3 || p[1] != '.') return false;
    p += 2;
    const char* const zeros = p;
    while (p < end && *p == '0') ++p;
    if (p - zeros > 3) return false;
    const char* const first = p;
    while (p < end && IsDigit(*p)) ++p;
    return p == end && p - first >= 1 && p - first <= 15 && end[-1] != '0';
  }
  const char* const first = p;  // d1, not 0
  while (p < end && IsDigit(*p)) ++p;
  const std::ptrdiff_t whole = p - first;
  if (whole == 0) return false;
  std::ptrdiff_t fraction = 0;
  if (p < end && *p == '.') {
    const char* const f = ++p;
    while (p < end && IsDigit(*p)) ++p;
    fraction = p - f;
    if (fraction == 0 || p[-1] == '0') return false;
  }
  if (p == end) return whole + fraction <= 15;  // fixed-point: e = whole <= 15
  // Scientific: one digit before the point, then E and the exponent.
  if (*p != 'E' || whole != 1 || fraction > 14) return false;
  ++p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  if (p == end || *p == '0' || end - p > 3) return false;
  int x = 0;
  for (; p < end; ++p) {
    if (!IsDigit(*p)) return false;
    x = x * 10 + (*p - '0');
  }
  if (negative) x = -x;
  if (x >= -4 && x <= 14) return false;    // e - 1 = x; -3 <= e <= 15 is fixed-point
  if (x >= -307 && x <= 307) return true;  // 10^-307 <= |v| < 10^308
  char buf[32];
  return std::string_view(buf, JwwFloatStr(TextToFloat(text), buf)) == text;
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
