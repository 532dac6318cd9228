// A byte string in 16 bytes: the text and font name of a text record.
//
// Up to 15 bytes live in the object itself; a longer string has a heap copy
// of its own exact size. The file's texts are at most 255 bytes and nearly
// always 15 or fewer (the default font name is 15), so a text record pays 32
// bytes for its two strings where std::string would take 64. A plain value:
// copies are deep, a move leaves its source empty. Sixteen zero bytes are
// the empty string, so value-initialised records start with empty texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class JwwShortString {
 public:
  static constexpr std::size_t kInline = 15;  // bytes held without the heap

  JwwShortString() = default;
  JwwShortString(std::string_view s) { assign(s); }  // implicit, as std::string's
  JwwShortString(const JwwShortString& o) { assign(std::string_view(o)); }
  JwwShortString(JwwShortString&& o) noexcept { Take(o); }
  ~JwwShortString() { Free(); }

  JwwShortString& operator=(const JwwShortString& o) {
    if (this != &o) assign(std::string_view(o));
    return *this;
  }
  JwwShortString& operator=(JwwShortString&& o) noexcept {
    if (this != &o) {
      Free();
      Take(o);
    }
    return *this;
  }
  JwwShortString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }

  // `s` may lie within this string's own bytes. At most 2^32 - 1 bytes are
  // kept.
  void assign(std::string_view s);
  void assign(const char* p, std::size_t n) { assign(std::string_view(p, n)); }
  void clear() noexcept {
    Free();
    std::memset(raw_, 0, sizeof raw_);
  }

  std::size_t size() const noexcept { return OnHeap() ? HeapSize() : Tag(); }
  bool empty() const noexcept { return size() == 0; }
  // The bytes; not followed by a zero byte.
  const char* data() const noexcept { return OnHeap() ? HeapData() : raw_; }
  operator std::string_view() const noexcept { return {data(), size()}; }

  friend bool operator==(const JwwShortString& a, const JwwShortString& b) noexcept {
    return std::string_view(a) == std::string_view(b);
  }
  // Also std::string and const char* (through std::string_view), both ways.
  friend bool operator==(const JwwShortString& a, std::string_view b) noexcept {
    return std::string_view(a) == b;
  }
  // The bytes as they are, on any stream that takes a std::string_view (test
  // failure messages); the library itself prints nothing.
  template <class Os>
  requires requires(Os& os, std::string_view v) { os << v; }
  friend Os& operator<<(Os& os, const JwwShortString& s) {
    os << std::string_view(s);
    return os;
  }

 private:
  // Byte 15 is the tag: the size (0..15) of an inline string, or kHeapTag
  // for a heap string, whose pointer is bytes 0..7 and size bytes 8..11.
  static constexpr unsigned char kHeapTag = 0xFF;
  unsigned char Tag() const noexcept { return static_cast<unsigned char>(raw_[15]); }
  bool OnHeap() const noexcept { return Tag() == kHeapTag; }
  char* HeapData() const noexcept {
    char* p;
    std::memcpy(&p, raw_, sizeof p);
    return p;
  }
  std::size_t HeapSize() const noexcept {
    uint32_t n;
    std::memcpy(&n, raw_ + 8, sizeof n);
    return n;
  }
  void Free() noexcept {
    if (OnHeap()) delete[] HeapData();
  }
  void Take(JwwShortString& o) noexcept {
    std::memcpy(raw_, o.raw_, sizeof raw_);
    std::memset(o.raw_, 0, sizeof o.raw_);
  }

  alignas(8) char raw_[16] = {};
};
static_assert(sizeof(JwwShortString) == 16);
