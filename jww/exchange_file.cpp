// The exchange file: the tokenizer and the dispatch of a line to the record
// rules, the reader, the output line list and the file writer.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "JwwGaibu.h"
#include "MyFunc.h"
#include "batch_reader.h"
#include "file_io.h"

namespace fs = std::filesystem;

namespace {

// Byte classes of the tokenizer.
enum : unsigned char {
  kDrop,   // control bytes, 0xFE, 0xFF
  kLit,    // taken as it is
  kLead,   // opens a two-byte Shift-JIS character
  kQuote,  // " turns splitting off and is dropped
  kEqual,  // = turns splitting off and is kept
  kSpace,  // ends a token while splitting, literal after
  kTab,    // ends a token while splitting, dropped after
};

constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> cls{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    unsigned char k = kDrop;
    if (b >= 0x20 && b <= 0xFD) k = kLit;
    if ((b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD)) k = kLead;
    if (b == '"') k = kQuote;
    if (b == '=') k = kEqual;
    if (b == ' ') k = kSpace;
    if (b == '\t') k = kTab;
    cls[c] = k;
  }
  return cls;
}

constexpr std::array<unsigned char, 256> kByteClass = MakeByteClasses();

// Bytes taken as they are once splitting is off.
constexpr std::array<bool, 256> MakeLiteral() {
  std::array<bool, 256> lit{};
  for (int c = 0; c < 256; ++c) {
    const unsigned char k = kByteClass[c];
    lit[c] = k == kLit || k == kSpace || k == kQuote || k == kEqual;
  }
  return lit;
}

constexpr std::array<bool, 256> kLiteral = MakeLiteral();

constexpr bool IsLead(unsigned char c) {
  return kByteClass[c] == kLead;
}

// From u[i], skips whole words of eight plain ASCII bytes and stops at or
// before the first byte that may need a rule: any byte with its high bit
// set, a control byte, and while splitting a blank, a double quote or an
// equals sign. The borrow tricks below flag the lowest such byte exactly;
// flags above it may be false alarms and are never used. The caller's byte
// loop goes on from the result.
// u[n] must be a control byte and u[n + 1] .. u[n + 7] readable (kPad
// bytes in all): the last word of a line then stops at or before its end,
// and short tails need no byte loop. The bytes past u[n] may be anything,
// since only the lowest flag counts.
constexpr std::size_t kPad = JwwTokenPad;

template <bool Literal>
std::size_t SkipWords(const unsigned char* u, std::size_t i, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (i < n) {
      std::uint64_t v;
      std::memcpy(&v, u + i, 8);
      std::uint64_t stop = v | ((v - kOnes * (Literal ? 0x20 : 0x21)) & ~v);  // high, or below
      if constexpr (!Literal) {
        const std::uint64_t quote = v ^ (kOnes * '"');
        const std::uint64_t equal = v ^ (kOnes * '=');
        stop |= ((quote - kOnes) & ~quote) | ((equal - kOnes) & ~equal);
      }
      stop &= kHighs;
      if (stop != 0) return i + static_cast<std::size_t>(std::countr_zero(stop) >> 3);
      i += 8;
    }
  }
  return i;
}

// The tokens of the line being parsed; reused from line to line.
std::string ParseScratch;
TJwwTokens ParseTokens;
constexpr std::size_t kKeepScratch = std::size_t{1} << 16;

}  // namespace

// ---------------------------------------------------------------------------
// Tokenizer

void JwwTokenizeInPlace(char* const d, const std::size_t n, TJwwTokens& out) {
  // The line is split where it lies: a token is a view of the line's bytes.
  // A token begins where its first kept byte is, so the blanks between
  // tokens cost no move; bytes are only moved within a token, once a byte
  // inside it was dropped.
  const auto* u = reinterpret_cast<const unsigned char*>(d);
  // Tokens past N are empty; only those the last line filled need clearing.
  const int before = out.N < 0 || out.N > JwwMaxTokens ? JwwMaxTokens : out.N;

  int cur = 1;
  std::size_t start = 0;  // of the current token
  std::size_t w = 0;      // bytes kept so far; never ahead of i
  std::size_t i = 0;      // next byte of the line

  // A token that holds nothing yet may begin at the byte about to be kept.
  auto begin = [&] {
    if (w == start) start = w = i;
  };
  // Keeps the run [i, j) of bytes taken as they are.
  auto keep = [&](std::size_t j) {
    begin();
    if (w != i) std::memmove(d + w, d + i, j - i);
    w += j - i;
    i = j;
  };

  // While splitting.
  while (i < n) {
    std::size_t j = SkipWords<false>(u, i, n);
    while (j < n && kByteClass[u[j]] == kLit) ++j;
    if (j != i) {
      keep(j);
      if (i >= n) break;
    }
    switch (kByteClass[u[i]]) {
      case kSpace:
      case kTab:
        ++i;
        if (w > start) {
          out.T[cur] = std::string_view(d + start, w - start);
          if (cur == JwwMaxTokens) goto full;  // the rest of the line is dropped
          ++cur;
          start = w;
        }
        continue;
      case kLead:
        if (i + 1 >= n) {
          i = n;  // a lead byte at the end of the line is dropped
          break;
        }
        begin();
        d[w] = d[i];
        d[w + 1] = d[i + 1];
        w += 2;
        i += 2;
        continue;
      case kQuote:
        ++i;
        goto literal;
      case kEqual:
        begin();
        d[w++] = '=';
        ++i;
        goto literal;
      default:
        ++i;
        continue;
    }
  }
  goto done;

literal:
  // After a double quote or an equals sign the rest of the line joins the
  // current token: blanks, quotes and equals signs literally.
  while (i < n) {
    std::size_t j = SkipWords<true>(u, i, n);
    while (j < n && kLiteral[u[j]]) ++j;
    if (j != i) {
      keep(j);
      if (i >= n) break;
    }
    if (kByteClass[u[i]] == kLead) {
      if (i + 1 >= n) break;
      begin();
      d[w] = d[i];
      d[w + 1] = d[i + 1];
      w += 2;
      i += 2;
    } else {
      ++i;  // dropped
    }
  }

done:
  out.T[cur] = std::string_view(d + start, w - start);
full:
  out.N = cur;
  out.T[0] = std::string_view();
  for (int k = cur + 1; k <= before; ++k) out.T[k] = std::string_view();
}

void JwwTokenize(std::string_view line, std::string& scratch, TJwwTokens& out) {
  // The line is copied into the scratch and split there. The scratch only
  // grows, so no line clears or allocates.
  const std::size_t n = line.size();
  if (scratch.size() < n + kPad) scratch.resize(n + kPad);
  char* const d = scratch.data();
  if (n != 0) std::memmove(d, line.data(), n);
  std::memset(d + n, 0, kPad);  // for SkipWords
  JwwTokenizeInPlace(d, n, out);
}

void JwwReadReals(TJwwTokens& t) {
  const int n = t.N < 0 ? 0 : t.N > JwwMaxTokens ? JwwMaxTokens : t.N;
  t.R[0] = 0;
  for (int k = 1; k <= n; ++k) t.R[k] = TextToFloat(t.T[k]);
  for (int k = n + 1; k <= JwwMaxTokens; ++k) t.R[k] = 0;
}

namespace {

// The common line, bytes from 0x21 to 0x7F and blanks only, without a
// double quote or an equals sign, split at its blanks in one walk that
// reads each token as a short decimal on the way (the rest go through
// TextToFloat); also when a double quote after a blank begins a text that
// runs to the line's end. False, with `out` unusable, at any other byte.
bool SplitPlainLine(const char* const d, const std::size_t n, TJwwTokens& out, int before) {
  int cur = 1;
  std::size_t i = 0;
  std::size_t lastEnd = 0;  // where the last token ended
  for (;;) {
    while (i < n && d[i] == ' ') ++i;
    if (i == n) break;  // the current token stays empty
    if (d[i] == '"') {
      // A double quote after a blank, as texts are written: the rest of
      // the line is the token, as it stands when it holds no byte that is
      // dropped (a control byte or 0xFE, 0xFF outside a two-byte
      // character); a lead byte at its end is dropped.
      std::size_t j = i + 1;
      while (j < n) {
        const auto c = static_cast<unsigned char>(d[j]);
        if (c < 0x20 || c >= 0xFE) {
          if (cur > out.N) out.N = cur;
          return false;
        }
        j += IsLead(c) ? 2 : 1;
      }
      const std::string_view token(d + i + 1, n - (i + 1) - (j > n ? 1 : 0));
      out.T[cur] = token;
      out.R[cur] = TextToFloat(token);
      out.N = cur;
      goto clear;
    }
    const std::size_t s = i;
    const bool negative = d[i] == '-';
    if (negative) ++i;
    std::uint64_t m = 0;
    std::size_t digits = 0;
    std::size_t point = 0;  // 1 + the point's place, 0 for none
    bool number = true;
    for (; i < n; ++i) {
      const auto c = static_cast<unsigned char>(d[i]);
      const unsigned digit = c - unsigned{'0'};
      if (digit < 10) {
        m = m * 10 + digit;
        ++digits;
      } else if (c == ' ') {
        break;
      } else if (c == '.' && point == 0) {
        point = i + 1;
      } else if (c < 0x21 || c >= 0x80 || c == '"' || c == '=') {
        if (cur > out.N) out.N = cur;  // so that the full walk clears what was set
        return false;
      } else {
        number = false;
      }
    }
    const std::string_view token(d + s, i - s);
    out.T[cur] = token;
    out.R[cur] = number && digits >= 1 && digits <= 15
                     ? ShortDecimalValue(negative, m, point == 0 ? 0 : i - point)
                     : TextToFloat(token);
    lastEnd = i;
    if (i == n) {  // ended by the line's end
      out.N = cur;
      goto clear;
    }
    ++i;
    if (cur == JwwMaxTokens) {  // the rest of the line is dropped
      out.N = cur;
      goto clear;
    }
    ++cur;
  }
  out.T[cur] = std::string_view(d + lastEnd, 0);
  out.R[cur] = 0;
  out.N = cur;
clear:
  out.T[0] = std::string_view();
  out.R[0] = 0;
  for (int k = out.N + 1; k <= before; ++k) {
    out.T[k] = std::string_view();
    out.R[k] = 0;
  }
  return true;
}

}  // namespace

void JwwTokenizeReals(char* const d, const std::size_t n, TJwwTokens& out) {
  const int before = out.N < 0 || out.N > JwwMaxTokens ? JwwMaxTokens : out.N;
  if (SplitPlainLine(d, n, out, before)) return;
  JwwTokenizeInPlace(d, n, out);
  JwwReadReals(out);
}

std::size_t JwwCutLength(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t w = IsLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + w > limit) break;
    i += w;
  }
  return i;
}

void JwwParseLine(std::string_view line) {
  JwwTokenize(line, ParseScratch, ParseTokens);
  if (ParseTokens.N == 1 && ParseTokens.T[1].empty()) return;
  JwwReadReals(ParseTokens);
  if (!JwwHeaderRecord(ParseTokens)) JwwEntityRecord(ParseTokens);
}

// ---------------------------------------------------------------------------
// Reader

namespace {

// Why the last read and the last write failed: library state outside the
// store, so that JwwInit and JwwDone leave them alone.
TJwwFileError ReadError;
TJwwFileError WriteError;

// The reason of a step that failed: what the system last said, else a
// plain input/output error (a failure that set no errno).
std::error_code LastReason(int err) {
  return std::error_code(err != 0 ? err : EIO, std::generic_category());
}

bool ReadAll(const fs::path& path) {
  // A large file is tokenized on worker threads; a small one is read before
  // a thread would have started.
  const TJwwReadTuning tuning = JwwReadTuning();
  if (JwwFileIo().SizeHint(path) >= tuning.ThreadedFrom) return JwwReadBatches(path, tuning);
  const bool ok = JwwReadLines(
      path, [](void*, std::string_view line) { JwwParseLine(line); }, nullptr);
  // A huge line leaves a huge scratch behind; it is not needed any more.
  if (ParseScratch.capacity() > kKeepScratch) {
    ParseTokens = TJwwTokens{};
    std::string().swap(ParseScratch);
  }
  return ok;
}

}  // namespace

const TJwwFileError& JwwReadError() {
  return ReadError;
}

const TJwwFileError& JwwWriteError() {
  return WriteError;
}

bool JwwReadFile(const fs::path& path) {
  ReadError = {};
  // A directory of that name is there but cannot be read as a file.
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    ReadError = {path, std::make_error_code(std::errc::is_a_directory)};
    return false;
  }
  errno = 0;
  const bool ok = ReadAll(path);
  const int err = errno;
  if (!ok && JwwFileIo().Exists(path)) ReadError = {path, LastReason(err)};
  return ok;
}

// ---------------------------------------------------------------------------
// Output line list

void JwwOutList::AppendInNewBlock(std::string_view text) {
  blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockSize));
  used_.push_back(0);
  first_.push_back(count_);
  room_ = kBlockSize;
  Append(text);  // fits now: an entry is far smaller than a block
}

void JwwOutList::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  used_.clear();
  used_.shrink_to_fit();
  first_.clear();
  first_.shrink_to_fit();
  room_ = 0;
  count_ = 0;
  capacity_ = 0;
}

TJwwOutPiece JwwOutList::TakePiece() {
  TJwwOutPiece piece;
  std::size_t size = 0;
  for (std::size_t u : used_) size += u;
  if (count_ > 0) {
    piece.Bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      std::memcpy(piece.Bytes.get() + at, blocks_[b].get(), used_[b]);
      at += used_[b];
    }
    piece.Size = size;
    piece.Count = count_;
  }
  // Keep one full-size block (the first) for the next entries.
  if (blocks_.size() > 1) blocks_.resize(1);
  used_.assign(blocks_.size(), 0);
  first_.assign(blocks_.size(), 0);
  room_ = blocks_.empty() ? 0 : kBlockSize;
  count_ = 0;
  capacity_ = 0;
  return piece;
}

void JwwOutList::AppendPiece(TJwwOutPiece&& piece) {
  if (piece.Count <= 0 || !piece.Bytes) return;
  // An empty block at the end (a list just emptied by TakePiece) would sit
  // between the pieces; drop it.
  if (!used_.empty() && used_.back() == 0) {
    blocks_.pop_back();
    used_.pop_back();
    first_.pop_back();
  }
  blocks_.push_back(std::move(piece.Bytes));
  used_.push_back(piece.Size);
  first_.push_back(count_);
  room_ = 0;  // the piece is full: the next entry opens a new block
  count_ += piece.Count;
  capacity_ = (count_ + JwwTableStep - 1) / JwwTableStep * JwwTableStep;
  piece = TJwwOutPiece{};
}

std::string_view JwwOutList::Entry(int32_t i) const {
  if (i < 0 || i >= count_) return {};
  // The block that holds entry i, then a walk inside it.
  const auto it = std::upper_bound(first_.begin(), first_.end(), i);
  const auto b = static_cast<std::size_t>(it - first_.begin()) - 1;
  const unsigned char* p = blocks_[b].get();
  for (int32_t k = first_[b]; k < i; ++k) p += 1 + *p;
  return std::string_view(reinterpret_cast<const char*>(p + 1), *p);
}

void JwwClearOut() {
  Jww.Out.Clear();
}

// ---------------------------------------------------------------------------
// Writer

namespace {

// The file's bytes go out in blocks of this size.
constexpr std::size_t kWriteBlock = std::size_t{1} << 18;
// From this many entries on, the bytes are put together on a helper thread
// while the calling thread hands the blocks before them to the file.
constexpr int32_t kHelperFrom = 50000;

// Puts the file's bytes together, one block at a time: each entry and CR LF,
// except that an entry that ends in a double quote is joined with the entry
// after it, and ends the file without a line end when it is the last.
// `handOff(block, size)` takes a full block and returns the block to fill
// next, or null to stop. Returns false when stopped.
template <class HandOff>
bool MakeFileBytes(char* block, HandOff&& handOff) {
  std::size_t used = 0;
  const auto put = [&](std::string_view text, bool lineEnd) {
    if (kWriteBlock - used < text.size() + 2) {
      block = handOff(block, used);
      used = 0;
      if (!block) return false;
    }
    std::memcpy(block + used, text.data(), text.size());
    used += text.size();
    if (lineEnd) {
      block[used++] = '\r';
      block[used++] = '\n';
    }
    return true;
  };
  bool ok = true;
  if (Jww.Out.Count() == 0) {
    ok = put("hq", true);
  } else {
    bool joining = false;
    ok = Jww.Out.ForEach([&](std::string_view e) {
      if (joining) {
        joining = false;
        return put(e, true);
      }
      joining = !e.empty() && e.back() == '"';
      return put(e, !joining);
    });
  }
  return ok && (used == 0 || handOff(block, used) != nullptr);
}

// The blocks in turn on the calling thread.
bool WriteEntriesHere(TJwwFileIo& io) {
  const auto block = std::make_unique_for_overwrite<char[]>(kWriteBlock);
  return MakeFileBytes(block.get(),
                       [&](char* b, std::size_t n) { return io.Write(b, n) ? b : nullptr; });
}

// A helper thread puts the blocks together while the calling thread writes
// the ones before them, through three blocks that go round. Every call of
// the file's routines stays on the calling thread. Should the helper not
// start, everything happens here.
bool WriteEntriesBeside(TJwwFileIo& io) {
  struct TFull {
    char* Block;
    std::size_t Size;
  };
  constexpr int kBlocks = 3;
  std::unique_ptr<char[]> blocks[kBlocks];
  for (auto& b : blocks) b = std::make_unique_for_overwrite<char[]>(kWriteBlock);
  std::mutex m;
  std::condition_variable changed;
  std::vector<char*> free;                            // blocks to fill (m)
  std::vector<TFull> full;                            // blocks to write, oldest first (m)
  bool made = false, madeOk = false, failed = false;  // (m)
  for (int k = 1; k < kBlocks; ++k) free.push_back(blocks[k].get());

  std::thread helper;
  try {
    helper = std::thread([&] {
      const bool ok = MakeFileBytes(blocks[0].get(), [&](char* b, std::size_t n) -> char* {
        std::unique_lock<std::mutex> lock(m);
        full.push_back({b, n});
        changed.notify_all();
        changed.wait(lock, [&] { return failed || !free.empty(); });
        if (failed) return nullptr;
        char* next = free.back();
        free.pop_back();
        return next;
      });
      std::lock_guard<std::mutex> lock(m);
      made = true;
      madeOk = ok;
      changed.notify_all();
    });
  } catch (const std::system_error&) {
    return WriteEntriesHere(io);
  }

  bool ok = true;
  for (;;) {
    TFull next{};
    {
      std::unique_lock<std::mutex> lock(m);
      changed.wait(lock, [&] { return made || !full.empty(); });
      if (full.empty()) break;  // made, and everything written
      next = full.front();
      full.erase(full.begin());
    }
    try {
      ok = io.Write(next.Block, next.Size);
    } catch (...) {
      ok = false;  // the helper must still be stopped and joined
    }
    std::lock_guard<std::mutex> lock(m);
    if (!ok) {
      failed = true;
      changed.notify_all();
      break;
    }
    free.push_back(next.Block);
    changed.notify_all();
  }
  helper.join();
  return ok && madeOk;
}

// Writes the list as the file's lines (see MakeFileBytes).
bool WriteEntries(TJwwFileIo& io) {
  return Jww.Out.Count() >= kHelperFrom ? WriteEntriesBeside(io) : WriteEntriesHere(io);
}

}  // namespace

bool JwwWriteFile(const fs::path& path) {
  WriteError = {};
  errno = 0;
  TJwwFileIo& io = JwwFileIo();
  bool ok = false;
  bool opened = false;
  fs::path temp;
  try {
    // The list goes to a temporary file beside the exchange file, which then
    // takes its place, so that the host never finds a half-written file.
    temp = path;
    temp += ".tmp";
    opened = io.OpenWrite(temp);
    if (opened) ok = WriteEntries(io) && io.Flush();
  } catch (...) {
    ok = false;
  }
  if (opened) {
    const bool closed = io.CloseWrite();
    ok = ok && closed;
  }
  if (ok && !io.Rename(temp, path)) {
    // Some systems refuse to rename over an existing file.
    ok = io.Exists(path) && io.Remove(path) && io.Rename(temp, path);
  }
  if (!ok) {
    WriteError = {path, LastReason(errno)};
    // A failed write leaves no file of either name.
    if (!temp.empty()) io.Remove(temp);
    io.Remove(path);
  }
  return ok;
}
