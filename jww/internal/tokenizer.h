// Inside the reader: the tokenizer that splits a line where it lies
// (tokenizer.cpp).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geom/MyFunc.h"
#include "jww/tokens.h"

// Readable bytes that the tokenizer needs from a line's end on: the byte
// that ends it and 15 after it, for JwwShortDecimalAt.
inline constexpr std::size_t JwwTokenPad = 16;

// Reads the short decimal at d[i]: an optional minus, then 1 to 15 digits
// with at most one point among them, ended by a byte that is neither a
// digit nor a point. True: v is ShortDecimalValue of it (what TextToFloat
// gives it) and i is past it. False, with i and v unchanged, for anything
// else: no digit, 16 or more, a second point. The 16 bytes after the minus
// must be readable where they are not the number's: a line end and
// JwwTokenPad bytes from it on are enough.
//
// The 16 bytes are looked at in two words at once. A byte minus '0' (by
// xor, which is the same for a digit and maps no other byte to 0..9) is a
// digit value where it was a digit, and a byte is flagged as no digit when
// that value is 10 or more: the high bit of its low seven bits plus 0x76,
// or of the value itself. Nothing carries from one byte into the next, so
// every flag is exact. The first flag ends the number, or is its point and
// the next flag ends it. The point's byte is cut out, the digits moved to
// the top of the 16 bytes, and the two halves read as eight-digit numbers.
inline bool JwwShortDecimalAt(const char* d, std::size_t& i, double& v) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const char* q = d + i;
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
  if (at == 16) return false;  // 16 digits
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
    if (q[end] == '.' || (end == 16 && static_cast<unsigned char>(q[16] - '0') < 10)) return false;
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
  if (digits == 0) return false;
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
  i = static_cast<std::size_t>(q + end - d);
  return true;
}

// Splits the n bytes at d into tokens in place: the tokens are views of d,
// whose bytes are moved within the line where a dropped byte leaves a gap.
// d[n] must be a control byte (below 0x20) and d[n + 1] .. d[n + 7]
// readable. Same tokens as JwwTokenize; reals are not read.
void JwwTokenizeInPlace(char* d, std::size_t n, TJwwTokens& out);

// JwwTokenizeInPlace and JwwReadReals in one: the same tokens and reals. A
// line of plain bytes is split and its numbers read in one walk.
void JwwTokenizeReals(char* d, std::size_t n, TJwwTokens& out);
