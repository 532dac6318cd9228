// The 16-byte string of the text records: the one routine that allocates.
#include "jww/short_string.h"

#include <cstdint>
#include <cstring>
#include <string_view>

static_assert(sizeof(char*) <= 8, "the heap form keeps its pointer in bytes 0..7");

void JwwShortString::assign(std::string_view s) {
  const std::size_t n = s.size() < UINT32_MAX ? s.size() : std::size_t{UINT32_MAX};
  if (n <= kInline) {
    // Read out first: `s` may be this string's own bytes, inline or on the
    // heap that Free() releases. Two words that overlap where n is below 16
    // (their bytes past n stay zero) hold the n bytes without a call for
    // their length: 8 to 15 bytes as two 8-byte words, 4 to 7 as two 4-byte
    // words, 1 to 3 byte by byte.
    const char* const p = s.data();
    std::uint64_t lo = 0, hi = 0;
    std::uint32_t a = 0, b = 0;
    if (n >= 8) {
      std::memcpy(&lo, p, 8);
      std::memcpy(&hi, p + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
    } else {
      for (std::size_t k = 0; k < n; ++k)
        reinterpret_cast<unsigned char*>(&lo)[k] = static_cast<unsigned char>(p[k]);
    }
    Free();
    std::memset(raw_, 0, sizeof raw_);
    if (n >= 8) {
      std::memcpy(raw_ + n - 8, &hi, 8);
      std::memcpy(raw_, &lo, 8);
    } else if (n >= 4) {
      std::memcpy(raw_ + n - 4, &b, 4);
      std::memcpy(raw_, &a, 4);
    } else {
      std::memcpy(raw_, &lo, 3);
    }
    raw_[15] = static_cast<char>(n);
    return;
  }
  char* p = new char[n];
  std::memcpy(p, s.data(), n);
  Free();
  const auto n32 = static_cast<uint32_t>(n);
  std::memset(raw_, 0, sizeof raw_);
  std::memcpy(raw_, &p, sizeof p);
  std::memcpy(raw_ + 8, &n32, sizeof n32);
  raw_[15] = static_cast<char>(kHeapTag);
}
