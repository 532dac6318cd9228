// TUint128, the 128-bit type of targets without a built-in one (32-bit
// Windows), against the built-in unsigned __int128: every operator over edge
// values (word boundaries, carries, all shift counts) and random ones, to
// the bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "geom/uint128.h"

#if defined(__SIZEOF_INT128__)

namespace {

// __extension__ keeps GCC and Clang from warning about the non-standard type in pedantic builds.
__extension__ typedef unsigned __int128 Native;

// The high word is widened before the shift, because shifting a 64-bit value by 64 is undefined.
Native ToNative(TUint128 v) {
  return (static_cast<Native>(v.Hi) << 64) | v.Lo;
}
// The inverse of ToNative: the cast to uint64_t drops the upper half, so Lo gets the low 64 bits.
// Both helpers go through the two words alone, so the arithmetic under test has no part in the
// conversion.
TUint128 ToPair(Native v) {
  return TUint128::Of(static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v));
}

// Edge values, then random ones: full-width, one word, 32 bits, a few bits.
std::vector<Native> Values(int random = 100) {
  // The two loops give 7 * 9 = 63 edge values, zero among them, and each random round adds five
  // more: 563 values by default, 363 for Values(60).
  const uint64_t kMax = ~uint64_t{0};
  std::vector<Native> v;
  for (uint64_t hi : {uint64_t{0}, uint64_t{1}, uint64_t{0xFFFFFFFFu}, uint64_t{1} << 32,
                      uint64_t{1} << 63, kMax - 1, kMax}) {
    for (uint64_t lo :
         {uint64_t{0}, uint64_t{1}, uint64_t{2}, uint64_t{0xFF}, uint64_t{0xFFFFFFFFu},
          uint64_t{1} << 32, uint64_t{1} << 63, kMax - 1, kMax}) {
      v.push_back((static_cast<Native>(hi) << 64) | lo);
    }
  }
  std::mt19937_64 rng(20261225);
  for (int i = 0; i < random; ++i) {
    const Native full = (static_cast<Native>(rng()) << 64) | rng();
    v.push_back(full);
    v.push_back(static_cast<Native>(rng()));
    v.push_back(rng() >> 32);
    // The count stays below 64, as a shift by the full width is undefined; what is left is at most
    // 1 to 64 bits wide.
    v.push_back(rng() >> (rng() % 64));
    v.push_back(full >> (rng() % 128));
  }
  return v;
}

#define EXPECT_SAME(pair, native) EXPECT_EQ(ToNative(pair), (native))

TEST(Uint128, ConversionsInAndOutAsTheBuiltInType) {
  // Negative values must sign-extend into the high word: -1 becomes 128 one bits, not just 64.
  for (int64_t s : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{-2}, INT64_MIN, INT64_MAX}) {
    EXPECT_SAME(TUint128(s), static_cast<Native>(s)) << s;
    EXPECT_SAME(TUint128(static_cast<int32_t>(s)), static_cast<Native>(static_cast<int32_t>(s)));
  }
  EXPECT_SAME(TUint128('.'), static_cast<Native>('.'));
  // Unsigned sources must zero-extend instead: 0xFF stays 255 and leaves the high word 0.
  EXPECT_SAME(TUint128(static_cast<unsigned char>(0xFF)), static_cast<Native>(0xFF));
  EXPECT_SAME(TUint128(~uint64_t{0}), static_cast<Native>(~uint64_t{0}));
  EXPECT_SAME(TUint128(~uint32_t{0}), static_cast<Native>(~uint32_t{0}));
  for (const Native a : Values()) {
    const TUint128 p = ToPair(a);
    EXPECT_EQ(static_cast<uint64_t>(p), static_cast<uint64_t>(a));
    EXPECT_EQ(static_cast<uint32_t>(p), static_cast<uint32_t>(a));
    EXPECT_EQ(static_cast<uint16_t>(p), static_cast<uint16_t>(a));
    EXPECT_EQ(static_cast<char>(p), static_cast<char>(a));
    EXPECT_EQ(static_cast<int64_t>(p), static_cast<int64_t>(a));
    // Unlike the narrowing casts above, which keep the low bits only, bool depends on both words:
    // 1 << 64 has a zero low word and is still true.
    EXPECT_EQ(static_cast<bool>(p), static_cast<bool>(a));
  }
}

TEST(Uint128, ArithmeticAndBitsModulo2To128) {
  // 363 values make 131769 pairs, each value also with itself, so equality is met as well as
  // difference. The cost grows with the square of the count, hence fewer random rounds than the
  // default.
  const std::vector<Native> values = Values(60);  // every pair of them
  for (const Native a : values) {
    const TUint128 pa = ToPair(a);
    EXPECT_SAME(~pa, ~a);
    EXPECT_SAME(-pa, -a);
    for (const Native b : values) {
      const TUint128 pb = ToPair(b);
      EXPECT_SAME(pa + pb, a + b);
      EXPECT_SAME(pa - pb, a - b);
      EXPECT_SAME(pa * pb, a * b);
      EXPECT_SAME(pa & pb, a & b);
      EXPECT_SAME(pa | pb, a | b);
      EXPECT_SAME(pa ^ pb, a ^ b);
      EXPECT_EQ(pa == pb, a == b);
      EXPECT_EQ(pa != pb, a != b);
      EXPECT_EQ(pa < pb, a < b);
      EXPECT_EQ(pa >= pb, a >= b);
      // Zero is among the edge values, and dividing the built-in type by it is undefined.
      if (b != 0) {
        EXPECT_SAME(pa / pb, a / b);
        EXPECT_SAME(pa % pb, a % b);
      }
    }
  }
}

TEST(Uint128, ProductOfTwoWordsIsTheFullProduct) {
  std::mt19937_64 rng(7);
  const uint64_t kMax = ~uint64_t{0};
  std::vector<std::pair<uint64_t, uint64_t>> pairs = {
      {kMax, kMax}, {kMax, 2}, {uint64_t{1} << 63, 2}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0, kMax}};
  for (int i = 0; i < 2000; ++i) pairs.emplace_back(rng(), rng());
  for (const auto& [a, b] : pairs) {
    // One factor is widened first; a plain a * b would keep only the low 64 bits.
    const Native want = static_cast<Native>(a) * b;
    EXPECT_SAME(TUint128::Mul64(a, b), want);
    EXPECT_SAME(TUint128(a) * b, want);
  }
}

TEST(Uint128, ShiftsByEveryCount) {
  for (const Native a : Values()) {
    const TUint128 pa = ToPair(a);
    // The counts end at 127, since the built-in shift by 128 is undefined and gives nothing to
    // compare with.
    for (int n = 0; n < 128; ++n) {
      EXPECT_SAME(pa << n, a << n) << n;
      EXPECT_SAME(pa >> n, a >> n) << n;
      // Counts of other types, as the callers give them.
      EXPECT_SAME(pa << static_cast<std::ptrdiff_t>(n), a << n);
      EXPECT_SAME(pa >> static_cast<unsigned>(n), a >> n);
    }
  }
}

TEST(Uint128, CompoundAssignmentsAndMixedOperands) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 500; ++i) {
    const Native a = (static_cast<Native>(rng()) << 64) | rng();
    const uint64_t w = rng();
    const int n = static_cast<int>(rng() % 128);
    // na and pa go through the same steps, each starting from the last result, so one wrong step
    // can make the later checks fail too.
    Native na = a;
    TUint128 pa = ToPair(a);
    na <<= n;
    pa <<= n;
    EXPECT_SAME(pa, na);
    na >>= n / 2;
    pa >>= n / 2;
    EXPECT_SAME(pa, na);
    na += w;
    pa += w;
    EXPECT_SAME(pa, na);
    na -= w;
    pa -= w;
    EXPECT_SAME(pa, na);
    na *= w;
    pa *= w;
    EXPECT_SAME(pa, na);
    na |= w;
    pa |= w;
    EXPECT_SAME(pa, na);
    // ~w is inverted as a 64-bit value and then zero-extended, so this clears the whole high word;
    // the ^= a below puts a's high word back before the division.
    na &= ~w;
    pa &= ~w;
    EXPECT_SAME(pa, na);
    na ^= a;
    pa ^= ToPair(a);
    EXPECT_SAME(pa, na);
    // Setting the lowest bit keeps the divisor from being zero.
    na /= (w | 1);
    pa /= (w | 1);
    EXPECT_SAME(pa, na);
    // An integer on either side, as in "first | (x << k)", "x & 0xFF",
    // "x - 1" and "x != 0".
    EXPECT_SAME(w | (ToPair(a) << n), w | (a << n));
    EXPECT_SAME(ToPair(a) & 0xFF, a & 0xFF);
    EXPECT_SAME(ToPair(a) - 1, a - 1);
    EXPECT_SAME(ToPair(a) * 0x30, a * 0x30);
    EXPECT_EQ(ToPair(a) != 0, a != 0);
  }
  // The byte-lane constants of the number reader.
  EXPECT_SAME(~TUint128(0) / 0xFF, ~static_cast<Native>(0) / 0xFF);
  // The subtraction has to borrow across the words: the low word of 1 << 120 is 0 and becomes all
  // ones.
  EXPECT_SAME((TUint128(1) << 120) - 1, (static_cast<Native>(1) << 120) - 1);
}

TEST(Uint128, EvaluatesAtCompileTime) {
  // Each byte of the quotient is 1, because 0xFF times 0x01 in every byte gives all ones again.
  constexpr TUint128 ones = ~TUint128(0) / 0xFF;
  static_assert(ones.Lo == 0x0101010101010101u && ones.Hi == 0x0101010101010101u);
  static_assert((TUint128(1) << 64) - 1 == TUint128(~uint64_t{0}));
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1, which is 2^64 - 2 in the high word and 1 in the low one.
  static_assert(TUint128::Mul64(~uint64_t{0}, ~uint64_t{0}) == TUint128::Of(~uint64_t{0} - 1, 1));
  SUCCEED();
}

}  // namespace

#endif
