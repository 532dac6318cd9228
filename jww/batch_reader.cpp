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
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "file_io.h"
#include "geom/MyFunc.h"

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

// Reads the run of decimal digits at d[i] on: m := m * 10^len + its value,
// digits += len, i past the run. Eight bytes at a time: d must hold a
// non-digit at or before the line's end, and 7 readable bytes after it (the
// tokenizer's pad). More than 19 digits overflow m; the caller rejects
// more than 15.
//
// A word's bytes minus '0' are digit values where they were digits; a
// byte below '0' then has its high bit set and one above '9' sets it once
// 0x76 is added. Borrows and carries only run upwards from a byte that is
// not a digit, and only the lowest such byte is used. The run's digits,
// shifted to the word's top with zeros below, are then combined in pairs,
// fours and eights.
inline void DigitRun(const char* d, std::size_t& i, std::uint64_t& m, std::size_t& digits) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  static constexpr std::uint64_t kPow10[9] = {1,      10,      100,      1000,     10000,
                                              100000, 1000000, 10000000, 100000000};
  for (;;) {
    std::uint64_t w;
    std::memcpy(&w, d + i, 8);
    std::uint64_t x = w - kOnes * '0';
    const std::uint64_t stop = (x | (x + kOnes * 0x76)) & (kOnes * 0x80);
    const unsigned len = stop != 0 ? static_cast<unsigned>(std::countr_zero(stop)) >> 3 : 8;
    if (len == 0) return;
    x = (x << (8 * (8 - len))) & (kOnes * 0x0F);
    x = (x * 2561) >> 8;
    x = ((x & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    x = ((x & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
    m = m * kPow10[len] + (x & 0xFFFFFFFFu);
    digits += len;
    i += len;
    if (len < 8) return;
  }
}

// The common record, a line segment of four short decimals ("1 2.5 -3 .5"),
// read without the token list: blanks before and between the four numbers,
// none after them, each an optional minus, 1 to 15 digits and at most one
// point. JwwTokenizeReals splits such a line into exactly these four tokens
// and reads them with ShortDecimalValue, JwwPlainSegment then holds (the
// first byte is a digit, a minus or a point) and the line goes to E14 with
// the four values: the same values, by the same arithmetic. False, with
// nothing changed, for any other line. d[n] must be a control byte and 7
// bytes after it readable.
bool SegmentLine(const char* const d, const std::size_t n, double (&v)[4]) {
  std::size_t i = 0;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      if (i == n || d[i] != ' ') return false;
      ++i;
    }
    while (i < n && d[i] == ' ') ++i;
    const bool negative = i < n && d[i] == '-';
    if (negative) ++i;
    std::uint64_t m = 0;
    std::size_t digits = 0;
    DigitRun(d, i, m, digits);
    std::size_t scale = 0;
    if (i < n && d[i] == '.') {
      ++i;
      const std::size_t before = digits;
      DigitRun(d, i, m, digits);
      scale = digits - before;
    }
    if (digits == 0 || digits > 15) return false;
    v[k] = ShortDecimalValue(negative, m, scale);
  }
  return i == n;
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
    double v[4];
    if (SegmentLine(line, n, v)) {
      JwwSegmentRecord(v[0], v[1], v[2], v[3]);
      return;
    }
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
    // The read-order list and the line table, sized up front for the most
    // entities the file can hold (a record takes at least 8 bytes with its
    // line end), so that their lists of blocks never move.
    const std::uintmax_t most = io.SizeHint(path) / 8;
    const auto count = static_cast<int32_t>(most < INT32_MAX ? most : INT32_MAX);
    Jww.Refs.Reserve(count);
    Jww.Lines.Reserve(count);
    TBlockReader reader(io, block);
    ok = reader.Run();
  } catch (...) {
    ok = false;  // out of memory for a long line: the lines before it still count
  }
  io.CloseRead();
  return ok;
}
