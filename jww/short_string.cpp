// The 16-byte string of the text records: the one routine that allocates.
#include "jww/short_string.h"

#include <cstdint>
#include <cstring>
#include <string_view>

static_assert(sizeof(char*) <= 8, "the heap form keeps its pointer in bytes 0..7");

void JwwShortString::assign(std::string_view s) {
  const std::size_t n = s.size() < UINT32_MAX ? s.size() : std::size_t{UINT32_MAX};
  if (n <= kInline) {
    // Copied out first: `s` may be this string's own bytes, inline or on
    // the heap that Free() releases.
    char tmp[kInline];
    if (n != 0) std::memcpy(tmp, s.data(), n);
    Free();
    std::memset(raw_, 0, sizeof raw_);
    if (n != 0) std::memcpy(raw_, tmp, n);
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
