// 128-bit unsigned arithmetic for the number readers and the number format.
//
// U128 is the compiler's unsigned __int128 where it has one (the 64-bit
// targets) and TUint128 elsewhere (32-bit Windows): two 64-bit words with
// the same results bit for bit. Arithmetic is modulo 2^128; an integer
// converts in as the built-in type does (a negative one sign-extended) and
// out only explicitly, keeping its low bits (to bool: non-zero). Shift
// counts lie in 0..127 (the built-in type leaves any other undefined; here
// they give 0) and a divisor is non-zero (here: the quotient 0, the
// remainder the dividend).
//
// TUint128 is compiled on every target, so that the unit tests check it
// against the built-in type.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

struct TUint128 {
  uint64_t Lo, Hi;  // the low word first, as the built-in type lies in memory

  TUint128() = default;
  template <std::integral T>
  constexpr TUint128(T v)  // NOLINT: implicit, as the built-in conversion is
      : Lo(static_cast<uint64_t>(v)), Hi(0) {
    if constexpr (std::is_signed_v<T>) Hi = v < 0 ? ~uint64_t{0} : 0;
  }
  static constexpr TUint128 Of(uint64_t hi, uint64_t lo) {
    TUint128 r;
    r.Lo = lo;
    r.Hi = hi;
    return r;
  }

  template <std::integral T>
  explicit constexpr operator T() const {
    if constexpr (std::is_same_v<T, bool>) {
      return (Lo | Hi) != 0;
    } else {
      return static_cast<T>(Lo);
    }
  }

  // The full 128-bit product of two 64-bit words, from 32-bit halves.
  static constexpr TUint128 Mul64(uint64_t a, uint64_t b) {
    const uint64_t aL = a & 0xFFFFFFFFu, aH = a >> 32, bL = b & 0xFFFFFFFFu, bH = b >> 32;
    const uint64_t ll = aL * bL, lh = aL * bH, hl = aH * bL, hh = aH * bH;
    const uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return Of(hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xFFFFFFFFu));
  }

  friend constexpr TUint128 operator~(TUint128 a) { return Of(~a.Hi, ~a.Lo); }
  friend constexpr TUint128 operator-(TUint128 a) { return ~a + 1; }
  friend constexpr TUint128 operator&(TUint128 a, TUint128 b) {
    return Of(a.Hi & b.Hi, a.Lo & b.Lo);
  }
  friend constexpr TUint128 operator|(TUint128 a, TUint128 b) {
    return Of(a.Hi | b.Hi, a.Lo | b.Lo);
  }
  friend constexpr TUint128 operator^(TUint128 a, TUint128 b) {
    return Of(a.Hi ^ b.Hi, a.Lo ^ b.Lo);
  }
  friend constexpr TUint128 operator+(TUint128 a, TUint128 b) {
    const uint64_t lo = a.Lo + b.Lo;
    return Of(a.Hi + b.Hi + (lo < a.Lo ? 1 : 0), lo);
  }
  friend constexpr TUint128 operator-(TUint128 a, TUint128 b) {
    return Of(a.Hi - b.Hi - (a.Lo < b.Lo ? 1 : 0), a.Lo - b.Lo);
  }
  friend constexpr TUint128 operator*(TUint128 a, TUint128 b) {
    const TUint128 low = Mul64(a.Lo, b.Lo);
    return Of(low.Hi + a.Lo * b.Hi + a.Hi * b.Lo, low.Lo);
  }

  template <std::integral N>
  friend constexpr TUint128 operator<<(TUint128 a, N n) {
    if constexpr (std::is_signed_v<N>) {
      if (n < 0) return 0;
    }
    const auto s = static_cast<uint64_t>(n);
    if (s == 0) return a;
    if (s >= 128) return 0;
    if (s >= 64) return Of(a.Lo << (s - 64), 0);
    return Of((a.Hi << s) | (a.Lo >> (64 - s)), a.Lo << s);
  }
  template <std::integral N>
  friend constexpr TUint128 operator>>(TUint128 a, N n) {
    if constexpr (std::is_signed_v<N>) {
      if (n < 0) return 0;
    }
    const auto s = static_cast<uint64_t>(n);
    if (s == 0) return a;
    if (s >= 128) return 0;
    if (s >= 64) return Of(0, a.Hi >> (s - 64));
    return Of(a.Hi >> s, (a.Lo >> s) | (a.Hi << (64 - s)));
  }

  // Quotient and remainder; a divisor below 2^32 (the common case) takes
  // four 64-by-32-bit steps, any other one bit by bit.
  static constexpr void DivMod(TUint128 a, TUint128 b, TUint128& q, TUint128& r) {
    if (b.Hi == 0 && b.Lo == 0) {
      q = 0;
      r = a;
      return;
    }
    if (b.Hi == 0 && b.Lo <= 0xFFFFFFFFu) {
      const uint64_t d = b.Lo;
      const uint64_t w[4] = {a.Hi >> 32, a.Hi & 0xFFFFFFFFu, a.Lo >> 32, a.Lo & 0xFFFFFFFFu};
      uint64_t qw[4] = {};
      uint64_t rem = 0;
      for (int i = 0; i < 4; ++i) {
        const uint64_t cur = (rem << 32) | w[i];  // rem < d < 2^32: no overflow
        qw[i] = cur / d;
        rem = cur % d;
      }
      q = Of((qw[0] << 32) | qw[1], (qw[2] << 32) | qw[3]);
      r = rem;
      return;
    }
    q = 0;
    r = 0;
    for (int i = 127; i >= 0; --i) {
      r = (r << 1) | ((a >> i) & 1);
      if (r >= b) {
        r = r - b;
        q = q | (TUint128(1) << i);
      }
    }
  }
  friend constexpr TUint128 operator/(TUint128 a, TUint128 b) {
    TUint128 q, r;
    DivMod(a, b, q, r);
    return q;
  }
  friend constexpr TUint128 operator%(TUint128 a, TUint128 b) {
    TUint128 q, r;
    DivMod(a, b, q, r);
    return r;
  }

  friend constexpr bool operator==(TUint128 a, TUint128 b) { return a.Hi == b.Hi && a.Lo == b.Lo; }
  friend constexpr std::strong_ordering operator<=>(TUint128 a, TUint128 b) {
    return a.Hi != b.Hi ? a.Hi <=> b.Hi : a.Lo <=> b.Lo;
  }

  constexpr TUint128& operator&=(TUint128 b) { return *this = *this & b; }
  constexpr TUint128& operator|=(TUint128 b) { return *this = *this | b; }
  constexpr TUint128& operator^=(TUint128 b) { return *this = *this ^ b; }
  constexpr TUint128& operator+=(TUint128 b) { return *this = *this + b; }
  constexpr TUint128& operator-=(TUint128 b) { return *this = *this - b; }
  constexpr TUint128& operator*=(TUint128 b) { return *this = *this * b; }
  constexpr TUint128& operator/=(TUint128 b) { return *this = *this / b; }
  constexpr TUint128& operator%=(TUint128 b) { return *this = *this % b; }
  template <std::integral N>
  constexpr TUint128& operator<<=(N n) {
    return *this = *this << n;
  }
  template <std::integral N>
  constexpr TUint128& operator>>=(N n) {
    return *this = *this >> n;
  }
};

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 U128;
#else
using U128 = TUint128;
#endif
