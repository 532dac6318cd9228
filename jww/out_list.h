// The output line list: entries of at most 255 bytes in append order.
//
// Held as the exchange file's own bytes, in blocks of 1 MiB so that growing
// never copies: each entry and CR LF, except that an entry ending in a
// double quote is joined with the entry after it (the pair ends in CR LF),
// and the last entry of the list ends the file without a line end when it
// is such a first half. Each entry's length, for Entry and ForEach, is one
// byte at the block's other end, the lengths growing down towards the
// bytes. So the file is the blocks' bytes one after the other, and no entry
// is copied again on its way to the file. Capacity() follows the
// 1000-entry growth rule of the tables.
//
// A list may hand its full blocks to a sink as it fills them (the file
// writer's, once JwwOutTarget named the file): their entries then leave the
// list, which keeps one block, and Count() still counts them. A sink that
// refuses a block leaves the list holding everything from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "jww/constants.h"

// Length of the longest prefix of `s` of at most `limit` bytes that does not
// end inside a two-byte Shift-JIS character (out_list.cpp).
std::size_t JwwCutLength(std::string_view s, std::size_t limit = JwwMaxEntry);

class TJwwOutSink {
 public:
  // Takes the file's bytes of the entries of one block. False: the list
  // keeps them and holds on.
  virtual bool Take(const char* bytes, std::size_t size) = 0;
  // The list was emptied: what was taken before is void.
  virtual void Cleared() = 0;

 protected:
  ~TJwwOutSink() = default;
};

class JwwOutList {
 public:
  // Bytes that Open may be asked for.
  static constexpr std::size_t kMaxOpen = 1024;

  JwwOutList() = default;
  // Takes over the other one's entries and sink; the other is left empty.
  JwwOutList(JwwOutList&& other) noexcept { *this = std::move(other); }
  // Empties this list first (its sink learns of it), then takes over the
  // other one's entries and sink.
  JwwOutList& operator=(JwwOutList&& other) noexcept;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  // Entries handed to the sink and no longer held: 0 .. Gone() - 1.
  int32_t Gone() const { return gone_; }
  // Appends one entry; `text` must already be at most 255 bytes (more is
  // cut at 255). Inline for the common case, an entry that fits the
  // current block. `text` may lie in this list's last block: when that
  // block went to the sink and is reused from its start, the new entry may
  // overlap it, hence memmove. (Earlier blocks are released then.)
  void Append(std::string_view text) {
    const std::size_t n = text.size() < JwwMaxEntry ? text.size() : JwwMaxEntry;
    char* p = Open(n);
    if (n != 0) std::memmove(p, text.data(), n);
    Put(p, n);
  }
  // An entry written straight into the list: Open(max) gives room for `max`
  // (at most kMaxOpen) bytes, the caller writes the entry's bytes there and
  // calls Commit with their number, at most `max`, before anything else
  // touches the list. The entry is what Append of those bytes, cut as
  // JwwOut cuts a longer text, would give.
  char* Open(std::size_t max) {
    if (max + 3 > static_cast<std::size_t>(sizeAt_ - at_)) NewBlock();
    return at_;
  }
  void Commit(std::size_t n) {
    if (n > JwwMaxEntry) n = CutOpen(n);
    Put(at_, n);
  }
  // Commit for an entry the caller knows to be at most 255 bytes and not to
  // end in a double quote (a record of numbers and keywords): what Commit
  // does for such an entry, without the cut and without reading its last
  // byte back, so that the list's next entry need not wait for this one's
  // text. Such an entry is no join's first half: it ends in CR LF, also as
  // the second half of a join, and the entry after it starts afresh.
  void CommitPlain(std::size_t n) {
    *--sizeAt_ = static_cast<char>(n);
    joining_ = false;
    at_[n] = '\r';
    at_[n + 1] = '\n';
    at_ += n + 2;
    Counted();
  }
  void Clear();
  // Entry i, Gone() <= i < Count() (empty otherwise). Walks the list: meant
  // for tests and tools.
  std::string_view Entry(int32_t i) const;
  // Calls f(entry) for each entry held, in order; stops early when f returns
  // false.
  template <class F>
  bool ForEach(F&& f) const;
  // Calls f(bytes, size) with the file's bytes of each block held, in
  // order; stops early when f returns false.
  template <class F>
  bool ForEachBlock(F&& f) const;

  // From now on full blocks go to `sink` (null: held again). The entries
  // already held go at the next full block.
  void SetSink(TJwwOutSink* sink) { sink_ = sink; }
  TJwwOutSink* Sink() const { return sink_; }

 private:
  static constexpr std::size_t kBlockSize = 1u << 20;
  struct TBlock {
    std::unique_ptr<char[]> Bytes;  // kBlockSize bytes
    std::size_t Used = 0;           // file bytes, from the front
    std::size_t Count = 0;          // entries; their lengths are the last bytes, first at the end
    int32_t First = 0;              // index of its first entry
    bool Joining = false;           // the entry before its first is a join's first half
  };

  // The entry of n bytes at p = at_: its length, its line end, the counts.
  // A join's first half ends in a double quote and has no line end; the
  // entry after it always has one. CR LF is stored after every entry (Open
  // left room for it and the length byte) and counted only where it
  // belongs.
  void Put(const char* p, std::size_t n) {
    *--sizeAt_ = static_cast<char>(n);
    const bool quote = n != 0 && p[n - 1] == '"';
    const bool lineEnd = joining_ || !quote;
    joining_ = !joining_ && quote;
    at_[n] = '\r';
    at_[n + 1] = '\n';
    at_ += n + (lineEnd ? 2 : 0);
    Counted();
  }
  // One entry more; the capacity is the count rounded up to the growth
  // step (count_ rises by one from 0, so passing the capacity means the
  // next step).
  void Counted() {
    if (++count_ > capacity_) capacity_ += JwwTableStep;
  }
  // Makes room for an entry of kMaxOpen bytes, its line end and its length:
  // the full blocks go to the sink, or a new block is added.
  void NewBlock();
  // The length JwwCutLength gives the n > 255 bytes at at_.
  std::size_t CutOpen(std::size_t n) const;
  // The file bytes and the entries of block b (the last one's are kept in
  // at_ and sizeAt_).
  std::size_t UsedOf(std::size_t b) const {
    return b + 1 == blocks_.size() ? static_cast<std::size_t>(at_ - blocks_[b].Bytes.get())
                                   : blocks_[b].Used;
  }
  std::size_t CountOf(std::size_t b) const {
    return b + 1 == blocks_.size()
               ? static_cast<std::size_t>(blocks_[b].Bytes.get() + kBlockSize - sizeAt_)
               : blocks_[b].Count;
  }
  // The length of entry j of a block.
  static std::size_t SizeIn(const TBlock& b, std::size_t j) {
    return static_cast<unsigned char>(b.Bytes[kBlockSize - 1 - j]);
  }
  // Hands every held block to the sink; false when it refused them.
  bool Spill();

  std::vector<TBlock> blocks_;
  char* at_ = nullptr;      // the next file byte of the last block
  char* sizeAt_ = nullptr;  // its last length written; the room is sizeAt_ - at_
  bool joining_ = false;    // the last entry is a join's first half
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t gone_ = 0;
  TJwwOutSink* sink_ = nullptr;
};

template <class F>
bool JwwOutList::ForEach(F&& f) const {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const TBlock& block = blocks_[b];
    const char* p = block.Bytes.get();
    bool joining = block.Joining;
    const std::size_t count = CountOf(b);
    for (std::size_t j = 0; j < count; ++j) {
      const std::size_t n = SizeIn(block, j);
      if (!f(std::string_view(p, n))) return false;
      const bool quote = n != 0 && p[n - 1] == '"';
      p += n + (joining || !quote ? 2 : 0);
      joining = !joining && quote;
    }
  }
  return true;
}

template <class F>
bool JwwOutList::ForEachBlock(F&& f) const {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const std::size_t used = UsedOf(b);
    if (used != 0 && !f(static_cast<const char*>(blocks_[b].Bytes.get()), used)) return false;
  }
  return true;
}
