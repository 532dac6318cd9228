// Inside the reader: the tokenizer that splits a line where it lies
// (tokenizer.cpp).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geom/MyFunc.h"
#include "jww/tokens.h"

// Readable bytes that the reader needs from a line's end on (the byte that
// ends it is the first): the tokenizer's short decimals look at up to 17
// bytes from a token's start, and FourDecimals looks at the first 64 bytes
// of a line and at 17 bytes from each of their token starts.
inline constexpr std::size_t JwwTokenPad = 96;

#if defined(__GNUC__)
#define JWW_INLINE [[gnu::always_inline]] inline
#else
#define JWW_INLINE inline
#endif

// Bit j of Blank: d[j] is a blank; of Quote: a double quote; of Odd: a byte
// that a plain line does not hold as it stands (a control byte, 0x80 and
// above, a double quote, an equals sign). Exact for each of the 64 bytes at
// d, which must be readable. Inline, so that a caller's unused mask costs
// nothing.
struct TJwwByteMasks {
  std::uint64_t Blank, Quote, Odd;
};

#if defined(__SSE2__)
// The masks of the 16 bytes at d (bits 0 .. 15).
JWW_INLINE TJwwByteMasks JwwByteMasks16(const char* const d) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i quote = _mm_cmpeq_epi8(b, _mm_set1_epi8('"'));
  // As signed bytes, a control byte and every byte from 0x80 on are below
  // 0x20.
  const __m128i odd = _mm_or_si128(_mm_cmplt_epi8(b, _mm_set1_epi8(0x20)),
                                   _mm_or_si128(quote, _mm_cmpeq_epi8(b, _mm_set1_epi8('='))));
  return {static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')))),
          static_cast<unsigned>(_mm_movemask_epi8(quote)),
          static_cast<unsigned>(_mm_movemask_epi8(odd))};
}
JWW_INLINE TJwwByteMasks JwwByteMasks64(const char* const d) {
  TJwwByteMasks m{0, 0, 0};
  for (int at = 0; at < 64; at += 16) {
    const TJwwByteMasks p = JwwByteMasks16(d + at);
    m.Blank |= p.Blank << at;
    m.Quote |= p.Quote << at;
    m.Odd |= p.Odd << at;
  }
  return m;
}
#else
// Portable: eight bytes a word, each flag exact (no sum carries from one
// byte into the next), the eight high bits gathered into a byte by one
// product (the flag of byte b, at bit 8b, lands at bit 56 + b and nowhere
// else in the top byte, and no two partial products share a bit).
JWW_INLINE TJwwByteMasks JwwByteMasks64(const char* const d) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kLow7 = kOnes * 0x7F;
  constexpr std::uint64_t kHighs = kOnes * 0x80;
  const auto zero = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x) & kHighs; };
  const auto gather = [](std::uint64_t flags) {
    return ((flags >> 7) * 0x0102040810204080u) >> 56;
  };
  TJwwByteMasks m{0, 0, 0};
  for (int at = 0; at < 64; at += 8) {
    std::uint64_t x;
    std::memcpy(&x, d + at, 8);
    const std::uint64_t quote = zero(x ^ (kOnes * '"'));
    // Below 0x20 when the low seven bits plus 0x60 stay below 0x80.
    const std::uint64_t odd =
        (x & kHighs) | (~((x & kLow7) + kOnes * 0x60) & kHighs) | quote | zero(x ^ (kOnes * '='));
    m.Blank |= gather(zero(x ^ (kOnes * ' '))) << at;
    m.Quote |= gather(quote) << at;
    m.Odd |= gather(odd) << at;
  }
  return m;
}
#endif

#if defined(__SSE2__)
// Lanes 0 .. k - 1 set, for k = 0 .. 16.
inline constexpr auto kJwwLanesBelow = [] {
  struct {
    alignas(16) unsigned char Lane[17][16];
  } t{};
  for (int k = 0; k <= 16; ++k)
    for (int j = 0; j < k; ++j) t.Lane[k][j] = 0xFF;
  return t;
}();

// 5^-k modulo 2^64 for k = 0 .. 15 (5 is odd, so it has an inverse; each
// Newton step doubles the bits that are right, from 3 to more than 64).
inline constexpr auto kJwwInversePow5 = [] {
  struct {
    std::uint64_t Of[16];
  } t{};
  std::uint64_t p = 1;
  for (int k = 0; k < 16; ++k) {
    std::uint64_t x = p;  // right in the low 3 bits: p * p = 1 mod 8 for odd p
    for (int step = 0; step < 5; ++step) x *= 2 - p * x;
    t.Of[k] = x;
    p *= 5;
  }
  return t;
}();

// 10^s, then -10^s, for s = 0 .. 15: exact doubles, and x / -10^s is
// -(x / 10^s) bit for bit (the division rounds the magnitude alone, to
// nearest, which is symmetric), -0 for x = 0 as ShortDecimalValue gives.
inline constexpr auto kJwwSignedPow10 = [] {
  struct {
    double Of[32];
  } t{};
  for (int s = 0; s < 16; ++s) {
    t.Of[s] = kPow10Exact[s];
    t.Of[16 + s] = -kPow10Exact[s];
  }
  return t;
}();

// The short decimal at p: an optional minus, then 1 to 15 digits with at
// most one point among them, ended by a byte that is neither a digit nor a
// point. Returns its length (the minus included) and sets v to
// ShortDecimalValue of it (what TextToFloat gives it); returns 0 for
// anything else (no digit, 16 or more, a second point), and v is then
// some finite value. It looks at p[0] .. p[16] and at the byte that ends
// the number (p[17] at most): a line end at or after p and JwwTokenPad
// bytes from it on are enough. Without a branch, so that the numbers of a
// line can be read side by side.
//
// The 16 bytes after the minus are looked at at once: a byte is a digit
// when its value minus '0' (modulo 256) is at most 9, which min_epu8 tells
// exactly, and movemask gives the flags of all 16 as one word. The first
// byte that is no digit ends the number, or is its point and the next one
// ends it; that byte is q[end] with end <= 16, readable since q[0] ..
// q[end - 1] belong to the number. The point's byte is cut out by a blend
// of the bytes and the bytes moved down one, from the point's lane on; the
// lanes from the digit count n on are cleared, so the 16 lanes hold the n
// digits and 16 - n zeros, the number M = m * 10^(16 - n). Pairs, fours
// and eights of lanes are joined with multiplies that never overflow (at
// most 99, 9999, 99999999 in their lanes), and m = M / 10^k with k = 16 - n
// is exact: M is a multiple of 2^k and of 5^k, so M >> k is m * 5^k, which
// times the inverse of 5^k modulo 2^64 is m (m * 5^k <= M < 2^64: nothing
// wraps). Then one division, as ShortDecimalValue makes it: by 10^0 = 1 it
// gives m itself, 0 / 10^s is +0, and the minus is a division by -10^s.
//
// JwwShortDecimalParts is all of it but the division: it sets m and the
// divisor's index s in kJwwSignedPow10, so that v is m / kJwwSignedPow10.Of[s]
// (m converts to a double exactly), and callers can divide two numbers in
// one packed division.
struct TJwwDecimalParts {
  std::int64_t M;
  unsigned S;
};
JWW_INLINE std::size_t JwwShortDecimalParts(const char* p, TJwwDecimalParts& parts) {
  const unsigned negative = *p == '-';
  const char* const q = p + negative;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  // Bit j: q[j] is no digit; bit 16 stands for the bytes past the 16.
  const unsigned other = (~static_cast<unsigned>(_mm_movemask_epi8(digit)) & 0xFFFFu) | 0x10000u;
  const auto points =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
  const unsigned at = static_cast<unsigned>(std::countr_zero(other));
  const unsigned pointBit = other & (0u - other) & points;  // the first is a point
  const unsigned point = pointBit != 0;
  const unsigned end = static_cast<unsigned>(std::countr_zero(other ^ pointBit));
  const unsigned n = end - point;  // 0 .. 16
  const auto ends = static_cast<unsigned char>(q[end]);
  const bool ok = (n - 1 < 15) & (static_cast<unsigned char>(ends - '0') >= 10) & (ends != '.');
  const unsigned scale = (end - 1 - at) & (0u - point);  // digits after the point, 0 .. 15
  const __m128i from =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kJwwLanesBelow.Lane[point != 0 ? at : 16]));
  __m128i lanes =
      _mm_or_si128(_mm_and_si128(from, values), _mm_andnot_si128(from, _mm_srli_si128(values, 1)));
  lanes = _mm_and_si128(lanes,
                        _mm_load_si128(reinterpret_cast<const __m128i*>(kJwwLanesBelow.Lane[n])));
  // The first of two lanes is the low byte of a 16-bit lane: its value
  // times 10 stays in the low byte (at most 90).
  const __m128i pairs =
      _mm_add_epi16(_mm_and_si128(_mm_mullo_epi16(lanes, _mm_set1_epi16(10)), _mm_set1_epi16(0xFF)),
                    _mm_srli_epi16(lanes, 8));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100, 1
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours),
                                        _mm_set1_epi32(0x00012710));  // 10000, 1
  const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  const std::uint64_t whole = std::uint64_t{high} * 100000000u + low;
  const unsigned k = (16 - n) & 15;  // n = 0 (no number) reads some value
  const std::uint64_t m = (whole >> k) * kJwwInversePow5.Of[k];
  // m < 10^15 where the number is one: as a signed integer it converts
  // without the unsigned fix-up (and any other m converts to some value).
  parts.M = static_cast<std::int64_t>(m);
  parts.S = 16 * negative + scale;
  return ok ? static_cast<std::size_t>(q + end - p) : 0;
}

JWW_INLINE std::size_t JwwShortDecimalLength(const char* p, double& v) {
  TJwwDecimalParts parts;
  const std::size_t n = JwwShortDecimalParts(p, parts);
  v = static_cast<double>(parts.M) / kJwwSignedPow10.Of[parts.S];
  return n;
}

// The values of two short decimals' parts, a / 10^.. and b / 10^.., in one
// packed division: each lane is rounded as the single division rounds it
// (IEEE division is correctly rounded lane by lane).
JWW_INLINE void JwwDecimalPair(const TJwwDecimalParts& a, const TJwwDecimalParts& b, double* v) {
  const __m128d num = _mm_set_pd(static_cast<double>(b.M), static_cast<double>(a.M));
  const __m128d den = _mm_set_pd(kJwwSignedPow10.Of[b.S], kJwwSignedPow10.Of[a.S]);
  _mm_storeu_pd(v, _mm_div_pd(num, den));
}
#else
// Portable: the 16 bytes in two words with exact per-byte flags. A byte
// minus '0' (by xor, which is the same for a digit and maps no other byte
// to 0..9) is a digit value where it was a digit, and a byte is flagged as
// no digit when that value is 10 or more: the high bit of its low seven
// bits plus 0x76, or of the value itself. Nothing carries from one byte
// into the next, so every flag is exact. The first flag ends the number,
// or is its point and the next flag ends it. The point's byte is cut out,
// the digits moved to the top of the 16 bytes, and the two halves read as
// eight-digit numbers.
inline std::size_t JwwShortDecimalLength(const char* p, double& v) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const char* q = p;
  const bool negative = *q == '-';
  q += negative;
  std::uint64_t lo, hi;
  std::memcpy(&lo, q, 8);
  std::memcpy(&hi, q + 8, 8);
  lo ^= kOnes * '0';
  hi ^= kOnes * '0';
  const auto noDigit = [](std::uint64_t x) {
    return (((x & (kOnes * 0x7F)) + kOnes * 0x76) | x) & (kOnes * 0x80);
  };
  std::uint64_t flagLo = noDigit(lo), flagHi = noDigit(hi);
  // The byte of the lowest flag, 16 for none.
  const auto first = [&] {
    if (flagLo != 0) return static_cast<unsigned>(std::countr_zero(flagLo)) >> 3;
    if (flagHi != 0) return 8 + (static_cast<unsigned>(std::countr_zero(flagHi)) >> 3);
    return 16u;
  };
  const unsigned at = first();
  if (at == 16) return 0;  // 16 digits
  unsigned end = at, digits = at, scale = 0;
  if (q[at] == '.') {
    if (at < 8) {
      flagLo &= flagLo - 1;
    } else {
      flagHi &= flagHi - 1;
    }
    end = first();
    // A second point, or sixteen bytes of digits and the point and a digit
    // after them: no short decimal.
    if (q[end] == '.' || (end == 16 && static_cast<unsigned char>(q[16] - '0') < 10)) return 0;
    digits = end - 1;
    scale = end - 1 - at;
    // The point's byte out: the bytes above it move down one.
    if (at < 8) {
      const std::uint64_t below = (std::uint64_t{1} << (8 * at)) - 1;
      lo = (lo & below) | ((lo >> 8) & ~below) | (hi << 56);
      hi >>= 8;
    } else {
      const std::uint64_t below = (std::uint64_t{1} << (8 * (at - 8))) - 1;
      hi = (hi & below) | ((hi >> 8) & ~below);
    }
  }
  if (digits == 0) return 0;
  // The last digit to byte 15 (digits <= 15, so the shift is 1 to 15
  // bytes); what lay above the digits is shifted out, zeros come in below.
  // Without a branch (the lengths of numbers vary from one to the next): a
  // shift of a word or more moves lo into hi first; (a >> 1) >> (63 - r)
  // is a >> (64 - r) that stays defined for r = 0.
  const unsigned shift = 16 - digits;
  const bool word = shift >= 8;
  const std::uint64_t a = word ? 0 : lo;
  const std::uint64_t b = word ? lo : hi;
  const unsigned r = 8 * (shift & 7);
  hi = (b << r) | ((a >> 1) >> (63 - r));
  lo = a << r;
  const std::uint64_t m = EightDigits(lo) * 100000000u + EightDigits(hi);
  // ShortDecimalValue(negative, m, scale) without its branches: a division
  // by 10^0 = 1 gives m itself, 0 / 10^k is +0, and the minus flips the
  // sign bit, which makes -0 of a zero as it does there.
  const double x = static_cast<double>(m) / kPow10Exact[scale];
  v = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) ^ (std::uint64_t{negative} << 63));
  return static_cast<std::size_t>(q + end - p);
}
#endif

// Reads the short decimal at d[i] (JwwShortDecimalLength). True: v is its
// value and i is past it. False, with i and v unchanged, for anything else.
JWW_INLINE bool JwwShortDecimalAt(const char* d, std::size_t& i, double& v) {
  double x;
  const std::size_t n = JwwShortDecimalLength(d + i, x);
  if (n == 0) return false;
  v = x;
  i += n;
  return true;
}

// The token that the rest of a line [from, n) after a double quote at a
// token's start is, when it holds no byte that the tokenizer drops (a
// control byte, 0xFE or 0xFF outside a two-byte character): those bytes as
// they stand, less a lead byte at the end. False for a rest with such a
// byte. d[n] must be a control byte and d[n + 1] .. d[n + 7] readable.
bool JwwQuotedRest(const char* d, std::size_t from, std::size_t n, std::string_view& token);

// Splits the n bytes at d into tokens in place: the tokens are views of d,
// whose bytes are moved within the line where a dropped byte leaves a gap.
// d[n] must be a control byte (below 0x20) and d[n + 1] .. d[n + 7]
// readable. Same tokens as JwwTokenize; reals are not read.
void JwwTokenizeInPlace(char* d, std::size_t n, TJwwTokens& out);

// JwwTokenizeInPlace and JwwReadReals in one: the same tokens and reals. A
// line of plain bytes is split and its numbers read in one walk. d[n] must
// be a control byte and JwwTokenPad bytes from it on readable.
void JwwTokenizeReals(char* d, std::size_t n, TJwwTokens& out);
