// The shared powers of ten (geom/pow10_table.h, written by
// scripts/make-pow10-table): every entry against exact integer arithmetic
// done here, with no floating point and nothing from the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geom/pow10_table.h"

namespace {

// A non-negative integer as 32-bit limbs, least significant first.
struct Big {
  std::vector<uint32_t> Limbs;

  static Big Of(uint64_t v) {
    Big b;
    b.Limbs = {static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
    b.Trim();
    return b;
  }
  void Trim() {
    while (!Limbs.empty() && Limbs.back() == 0) Limbs.pop_back();
  }
  Big& MulSmall(uint32_t f) {
    uint64_t carry = 0;
    for (uint32_t& l : Limbs) {
      const uint64_t t = uint64_t{l} * f + carry;
      l = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) Limbs.push_back(static_cast<uint32_t>(carry));
    return *this;
  }
  Big& Shl(int bits) {
    if (Limbs.empty() || bits == 0) return *this;
    std::vector<uint32_t> r(static_cast<std::size_t>(bits / 32), 0);
    const int s = bits % 32;
    uint32_t carry = 0;
    for (uint32_t l : Limbs) {
      r.push_back(s == 0 ? l : (l << s) | carry);
      carry = s == 0 ? 0 : l >> (32 - s);
    }
    if (carry != 0) r.push_back(carry);
    Limbs = r;
    return *this;
  }
  Big& Add(const Big& o) {
    Limbs.resize(std::max(Limbs.size(), o.Limbs.size()) + 1, 0);
    uint64_t carry = 0;
    for (std::size_t i = 0; i < Limbs.size(); ++i) {
      const uint64_t t = uint64_t{Limbs[i]} + (i < o.Limbs.size() ? o.Limbs[i] : 0) + carry;
      Limbs[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    Trim();
    return *this;
  }
  friend Big operator*(const Big& a, const Big& b) {
    Big r;
    r.Limbs.assign(a.Limbs.size() + b.Limbs.size() + 1, 0);
    for (std::size_t i = 0; i < a.Limbs.size(); ++i) {
      uint64_t carry = 0;
      for (std::size_t j = 0; j < b.Limbs.size(); ++j) {
        const uint64_t t = uint64_t{a.Limbs[i]} * b.Limbs[j] + r.Limbs[i + j] + carry;
        r.Limbs[i + j] = static_cast<uint32_t>(t);
        carry = t >> 32;
      }
      r.Limbs[i + b.Limbs.size()] = static_cast<uint32_t>(carry);
    }
    r.Trim();
    return r;
  }
  friend bool operator<=(const Big& a, const Big& b) {
    if (a.Limbs.size() != b.Limbs.size()) return a.Limbs.size() < b.Limbs.size();
    for (std::size_t i = a.Limbs.size(); i-- > 0;) {
      if (a.Limbs[i] != b.Limbs[i]) return a.Limbs[i] < b.Limbs[i];
    }
    return true;
  }
  friend bool operator==(const Big& a, const Big& b) { return a.Limbs == b.Limbs; }
};

Big Pow10(int s) {
  Big b = Big::Of(1);
  for (int i = 0; i < s; ++i) b.MulSmall(10);
  return b;
}

// The value of an entry: A = Hi * 2^64 + Lo.
Big Wide(const TPow10Wide& p) {
  return Big::Of(p.Hi).Shl(64).Add(Big::Of(p.Lo));
}

TEST(Pow10Table, EveryWideEntryIsTenToTheSTruncatedTo128Bits) {
  ASSERT_EQ(std::size(kPow10Wide), static_cast<std::size_t>(kPow10WideMax - kPow10WideMin + 1));
  for (int s = kPow10WideMin; s <= kPow10WideMax; ++s) {
    const TPow10Wide& p = kPow10Wide[s - kPow10WideMin];
    EXPECT_GE(p.Hi, uint64_t{1} << 63) << "not normalised at 1E" << s;
    // A = floor(10^s / 2^Exp2) exactly when A * D <= N < (A + 1) * D for
    // 10^s / 2^Exp2 = N / D with N and D integers.
    Big n = Pow10(std::max(s, 0)).Shl(std::max(-p.Exp2, 0));
    Big d = Pow10(std::max(-s, 0)).Shl(std::max(p.Exp2, 0));
    const Big a = Wide(p);
    Big a1 = a;
    a1.Add(Big::Of(1));
    EXPECT_TRUE(a * d <= n) << "above 10^" << s;
    EXPECT_FALSE(a1 * d <= n) << "more than one unit below 10^" << s;
  }
  // The entries that need no truncation are 10^s itself.
  for (int s = 0; s <= 55; ++s) {
    const TPow10Wide& p = kPow10Wide[s - kPow10WideMin];
    ASSERT_LE(p.Exp2, s) << s;  // A = 10^s / 2^Exp2 = 5^s * 2^(s - Exp2)
    Big five = Big::Of(1);
    for (int i = 0; i < s; ++i) five.MulSmall(5);
    EXPECT_TRUE(Wide(p) == five.Shl(s - p.Exp2)) << s;
  }
}

TEST(Pow10Table, EveryExactEntryIsTenToTheS) {
  ASSERT_EQ(std::size(kPow10Exact), static_cast<std::size_t>(kPow10ExactMax + 1));
  for (int s = 0; s <= kPow10ExactMax; ++s) {
    // The double's own bits: 2^52 <= M < 2^53 and the value M * 2^(E - 52).
    const double x = kPow10Exact[s];
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exp2 = static_cast<int>(bits >> 52) - 1023;
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    // 10^s >= 1 and at most 2^74: value = M * 2^(exp2 - 52), exp2 - 52 may
    // be negative, so compare M * 2^exp2 with 10^s * 2^52.
    ASSERT_GE(exp2, 0) << s;
    EXPECT_TRUE(Big::Of(m).Shl(exp2) == Pow10(s).Shl(52)) << "1e" << s;
  }
}

}  // namespace
