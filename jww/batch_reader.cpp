// The reader of the exchange file.
//
// The file is read in blocks into one buffer; the lines of a block are split
// into tokens where they lie (no copy of a line), their numbers read on the
// way, and each line goes straight to the record rules, in file order. The
// start of a line that the block cut is moved to the buffer's front and the
// next block is read behind it.
//
// The rules of the file are those of JwwReadLines: lines end at LF or CR LF,
// a lone CR is dropped, 0x1A ends the file, a line may be of any length (a
// line longer than the buffer grows it until its LF), and a read that fails
// keeps every line completed before it and loses the one it cut.
//
// Memory: one buffer of a block and the tokenizer's pad, reused for the whole
// file; a long line costs its own size and the buffer's doubling, no copy.
#include "batch_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "file_io.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPad = JwwTokenPad;

// Calls f(line, n) for each line in [p, e), in order. A line ends at an LF
// or at e, which is then a control byte. The line comes without its CRs (a
// CR before the LF belongs to the line end, any other is dropped: the kept
// bytes move down over it, and the CRs gather at the line's end), so
// line[n] is a control byte, as the tokenizer needs.
template <class F>
void ForEachLine(char* p, char* const e, F&& f) {
  while (p < e) {
    auto* const lf = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
    char* const end = lf != nullptr ? lf : e;
    auto* const cr = static_cast<char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    std::size_t n = static_cast<std::size_t>(end - p);
    if (cr == nullptr) {
      // no CR: the line as it is
    } else if (lf != nullptr && cr == end - 1) {
      n = static_cast<std::size_t>(cr - p);  // CR LF
    } else {
      // Lone CRs: every CR of the line is dropped.
      char* w = cr;
      for (char* r = cr; r < end; ++r) {
        if (*r != '\r') *w++ = *r;
      }
      n = static_cast<std::size_t>(w - p);
      while (w < end) *w++ = '\r';
    }
    f(p, n);
    p = lf != nullptr ? lf + 1 : e;
  }
}

// One line, split: the first rule that takes it.
void ApplyRules(const TJwwTokens& t) {
  if (t.N == 1 && t.T[1].empty()) return;  // an empty line does nothing
  if (JwwPlainSegment(t)) {
    JwwSegmentRecord(t.R[1], t.R[2], t.R[3], t.R[4]);
  } else if (JwwEntityKeyword(t)) {
    JwwEntityRecord(t);
  } else if (!JwwHeaderRecord(t)) {
    JwwEntityRecord(t);
  }
}

// The last LF in [p, e), or null.
char* LastLf(char* p, char* e) {
  while (e > p) {
    --e;
    if (*e == '\n') return e;
  }
  return nullptr;
}

class TBlockReader {
 public:
  TBlockReader(TJwwFileIo& io, std::size_t block) : io_(io), cap_(std::max<std::size_t>(block, 1)) {
    buf_ = std::make_unique_for_overwrite<char[]>(cap_ + kPad);
  }

  // Reads and applies the whole file; false when a read failed.
  bool Run() {
    std::size_t size = 0;     // bytes in the buffer: the start of a line, then what was read
    std::size_t scanned = 0;  // [0, scanned) holds no LF
    for (;;) {
      if (size == cap_) Grow(size);  // one line fills the whole buffer
      char* const at = buf_.get() + size;
      const std::size_t room = cap_ - size;
      std::size_t got = 0;
      const bool read = io_.Read(at, room, got);
      if (got > room) got = room;
      bool last = !read || got == 0;
      if (const void* sub = std::memchr(at, 0x1A, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(sub) - at);
        last = true;
      }
      size += got;
      char* const base = buf_.get();
      if (last) {
        if (!read) {
          // The line that the failed read cut is lost.
          char* const lf = LastLf(base, base + size);
          size = lf != nullptr ? static_cast<std::size_t>(lf + 1 - base) : 0;
        }
        std::memset(base + size, 0, kPad);
        ForEachLine(base, base + size, [&](char* line, std::size_t n) { Apply(line, n); });
        return read;
      }
      if (std::memchr(base + scanned, '\n', size - scanned) == nullptr) {
        scanned = size;  // no line ends yet: read on
        continue;
      }
      // The whole lines go to the rules; the rest moves to the front. The
      // bytes past the last LF are readable for the tokenizer's pad.
      char* const lf = LastLf(base + scanned, base + size);
      const std::size_t whole = static_cast<std::size_t>(lf + 1 - base);
      ForEachLine(base, base + whole, [&](char* line, std::size_t n) { Apply(line, n); });
      size -= whole;
      if (size != 0) std::memmove(base, base + whole, size);
      scanned = size;
      if (cap_ > block_ && size < block_) Shrink(size);
    }
  }

 private:
  void Apply(char* line, std::size_t n) {
    JwwTokenizeReals(line, n, t_);
    ApplyRules(t_);
  }

  // Twice the room, keeping the first `keep` bytes.
  void Grow(std::size_t keep) {
    auto buf = std::make_unique_for_overwrite<char[]>(cap_ * 2 + kPad);
    std::memcpy(buf.get(), buf_.get(), keep);
    buf_ = std::move(buf);
    cap_ *= 2;
  }
  // Back to a block once a long line is done.
  void Shrink(std::size_t keep) {
    auto buf = std::make_unique_for_overwrite<char[]>(block_ + kPad);
    std::memcpy(buf.get(), buf_.get(), keep);
    buf_ = std::move(buf);
    cap_ = block_;
  }

  TJwwFileIo& io_;
  std::size_t cap_;
  const std::size_t block_ = cap_;
  std::unique_ptr<char[]> buf_;  // cap_ + kPad bytes
  TJwwTokens t_;
};

}  // namespace

bool JwwReadBlocks(const fs::path& path, std::size_t block) {
  TJwwFileIo& io = JwwFileIo();
  if (!io.Exists(path)) return false;
  if (!io.OpenRead(path)) return false;
  bool ok = false;
  try {
    TBlockReader reader(io, block);
    ok = reader.Run();
  } catch (...) {
    ok = false;  // out of memory for a long line: the lines before it still count
  }
  io.CloseRead();
  return ok;
}
