// The exchange file: the tokenizer and the dispatch of a line to the record
// rules, the reader, the output line list and the file writer.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "batch_reader.h"
#include "file_io.h"
#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"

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

// The tokens of the line being parsed; reused from line to line, so that a
// line costs no allocation. Nothing in them lasts past the line.
std::string ParseScratch;
TJwwTokens ParseTokens;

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

// TextToFloat(t), without the call for a text whose first byte no number
// begins with (a keyword, most texts): TextToFloat skips blanks, then takes
// a sign, digits and a point, and reads 0 for a text with no digit there.
double RealOf(std::string_view t) {
  if (t.empty()) return 0;
  const char c = t[0];
  if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == ' ') return TextToFloat(t);
  return 0;
}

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
      out.R[cur] = RealOf(token);
      out.N = cur;
      goto clear;
    }
    const std::size_t s = i;
    double shortValue;
    if (JwwShortDecimalAt(d, i, shortValue) && (i == n || d[i] == ' ')) {
      // A short decimal that the blank or the line's end ends: the walk
      // below would find it a number of 1 to 15 digits and give it this
      // value, by the same arithmetic.
      out.T[cur] = std::string_view(d + s, i - s);
      out.R[cur] = shortValue;
    } else {
      i = s;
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
                       : RealOf(token);
    }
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
// Why the last read and the last write failed. Not the store's: the dialog
// asks for them after JwwDone has released the store.
TJwwFileError ReadError;
TJwwFileError WriteError;
}  // namespace

bool JwwReadFile(const fs::path& path) {
  ReadError = {};
  TJwwFileIo& io = JwwFileIo();
  io.ClearError();
  // No file at all is no error (a directory is a file that cannot be read).
  if (!io.Exists(path)) {
    if (io.LastError()) ReadError = {path, io.LastError()};
    return false;
  }
  bool ok = false;
  try {
    ok = JwwReadBlocks(path);
  } catch (...) {
    io.ClearError();
    io.CloseRead();
  }
  if (!ok) {
    ReadError = {path, io.LastError() ? io.LastError() : std::make_error_code(std::errc::io_error)};
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Output line list

JwwOutList& JwwOutList::operator=(JwwOutList&& other) noexcept {
  if (this != &other) {
    Clear();
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    at_ = std::exchange(other.at_, nullptr);
    sizeAt_ = std::exchange(other.sizeAt_, nullptr);
    joining_ = std::exchange(other.joining_, false);
    count_ = std::exchange(other.count_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    gone_ = std::exchange(other.gone_, 0);
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

bool JwwOutList::Spill() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const std::size_t used = UsedOf(b);
    if (used == 0) continue;
    if (!sink_->Take(blocks_[b].Bytes.get(), used)) {
      // Held from here on; what the sink took before is in its file.
      if (b > 0) {
        blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(b));
        gone_ = blocks_.front().First;
      }
      sink_ = nullptr;
      return false;
    }
  }
  gone_ = count_;
  return true;
}

void JwwOutList::NewBlock() {
  if (!blocks_.empty()) {
    TBlock& last = blocks_.back();
    last.Used = UsedOf(blocks_.size() - 1);
    last.Count = CountOf(blocks_.size() - 1);
  }
  if (sink_ && !blocks_.empty() && Spill()) {
    // Every held entry is gone: the first block, emptied, is all the list
    // needs.
    blocks_.resize(1);
  } else {
    blocks_.emplace_back().Bytes = std::make_unique_for_overwrite<char[]>(kBlockSize);
  }
  TBlock& b = blocks_.back();
  b.Used = 0;
  b.Count = 0;
  b.First = count_;
  b.Joining = joining_;
  at_ = b.Bytes.get();
  sizeAt_ = at_ + kBlockSize;
}

std::size_t JwwOutList::CutOpen(std::size_t n) const {
  return JwwCutLength(std::string_view(at_, n));
}

void JwwOutList::Clear() {
  if (sink_ && count_ > 0) sink_->Cleared();
  blocks_.clear();
  blocks_.shrink_to_fit();
  at_ = nullptr;
  sizeAt_ = nullptr;
  joining_ = false;
  count_ = 0;
  capacity_ = 0;
  gone_ = 0;
}

std::string_view JwwOutList::Entry(int32_t i) const {
  if (i < gone_ || i >= count_) return {};
  // The block that holds entry i, then a walk inside it.
  const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), i,
                                   [](int32_t v, const TBlock& b) { return v < b.First; });
  const TBlock& b = *(it - 1);
  const char* p = b.Bytes.get();
  bool joining = b.Joining;
  const auto at = static_cast<std::size_t>(i - b.First);
  for (std::size_t j = 0; j < at; ++j) {
    const std::size_t n = SizeIn(b, j);
    const bool quote = n != 0 && p[n - 1] == '"';
    p += n + (joining || !quote ? 2 : 0);
    joining = !joining && quote;
  }
  return std::string_view(p, SizeIn(b, at));
}

void JwwClearOut() {
  Jww.Out.Clear();
}

// ---------------------------------------------------------------------------
// Writer
//
// What the host finds afterwards is our whole answer, "hq", or no file,
// never its own selection and never a part:
// 1. The answer goes into a new temporary file beside the exchange file,
//    created exclusively and never through a link, under a name of our own
//    that nobody can plant in advance (the exchange file's name, a dot,
//    16 random hexadecimal digits, ".tmp"); a name already taken by anything
//    is passed over for another. Once the file is whole and closed it takes
//    the exchange file's name by rename, which replaces a file or a link
//    itself and never a directory. With a target named (JwwOutTarget), the
//    output list's blocks go into this file as they fill.
// 2. A read-only exchange file is a failure before anything touches it: it
//    keeps its content and its setting.
// 3. When step 1 fails and the whole answer is still held (nothing went to a
//    temporary file yet), the answer is written in place, never through a
//    link.
// 4. When that fails too, or the answer is gone with a failed temporary
//    file, the exchange file is removed (never a directory).
// 5. When it cannot be removed, it is made "hq" in place.
// The temporary file is removed on every failure. Before a temporary file is
// made, stale ones of ours beside the exchange file (left by a killed run)
// are removed: plain files with a name of that pattern only, never a link or
// a directory.

namespace {

// The file's bytes go out in blocks of this size.
constexpr std::size_t kWriteBlock = std::size_t{1} << 18;
// Names tried for the temporary file before giving up.
constexpr int kTempNames = 16;
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::size_t kTempDigits = 16;

std::string HexDigits(std::uint64_t v) {
  std::string s(kTempDigits, '0');
  for (std::size_t k = kTempDigits; k-- > 0; v >>= 4) s[k] = "0123456789abcdef"[v & 15];
  return s;
}

// A name that a run of ours may have left beside `exchange`: the exchange
// file's name, a dot, 16 lower-case hexadecimal digits, ".tmp"; also the
// fixed name ".tmp" of earlier versions.
bool IsOurTemp(const fs::path& name, const fs::path& exchange) {
  using S = fs::path::string_type;
  const S& n = name.native();
  const S base = exchange.filename().native();
  const S end = fs::path(std::string(kTempEnd)).native();
  if (n.size() < base.size() + end.size() || n.compare(0, base.size(), base) != 0 ||
      n.compare(n.size() - end.size(), end.size(), end) != 0) {
    return false;
  }
  const std::size_t from = base.size();
  const std::size_t size = n.size() - base.size() - end.size();
  if (size == 0) return true;  // the fixed name of earlier versions
  if (size != 1 + kTempDigits || n[from] != '.') return false;
  for (std::size_t k = from + 1; k < from + size; ++k) {
    const auto c = n[k];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The bytes of the file, in blocks: each entry and CR LF, except that an
// entry that ends in a double quote is joined with the entry after it, and
// ends the file without a line end when it is the last. The join is carried
// from one call of Put to the next, so the entries may come in any portions.
class TFileBytes {
 public:
  explicit TFileBytes(TJwwFileIo& io) : io_(io) {}

  bool Ok() const { return ok_; }
  void Reset() {
    used_ = 0;
    joining_ = false;
    ok_ = true;
  }
  // Bytes that are already the file's (a block of the output list): what
  // is pending goes first, then these go out as they are, uncopied.
  void Raw(const char* p, std::size_t size) {
    if (Drain() && size > 0) ok_ = io_.Write(p, size);
  }
  void Put(std::string_view e) {
    if (joining_) {
      joining_ = false;
      Bytes(e, true);
      return;
    }
    joining_ = !e.empty() && e.back() == '"';
    Bytes(e, !joining_);
  }
  // Writes what is still in the block.
  bool Drain() {
    if (ok_ && used_ > 0) ok_ = io_.Write(block_.get(), used_);
    used_ = 0;
    return ok_;
  }
  void Release() { block_.reset(); }

 private:
  void Bytes(std::string_view text, bool lineEnd) {
    if (!ok_) return;
    if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kWriteBlock);
    if (kWriteBlock - used_ < text.size() + 2 && !Drain()) return;
    if (!text.empty()) std::memcpy(block_.get() + used_, text.data(), text.size());
    used_ += text.size();
    if (lineEnd) {
      block_[used_++] = '\r';
      block_[used_++] = '\n';
    }
  }

  TJwwFileIo& io_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  bool joining_ = false;
  bool ok_ = true;
};

// Removes stale temporary files of ours beside `exchange`.
void RemoveStaleTemps(TJwwFileIo& io, const fs::path& exchange) {
  const fs::path folder = exchange.parent_path();
  for (const fs::path& name : io.Names(folder)) {
    if (IsOurTemp(name, exchange)) io.RemoveRegular(folder / name);
  }
}

// Creates a new temporary file beside `exchange` and sets `temp` to it;
// false with the error of the last try.
bool MakeTemp(TJwwFileIo& io, const fs::path& exchange, fs::path& temp, TJwwFileError& error) {
  RemoveStaleTemps(io, exchange);
  for (int k = 0; k < kTempNames; ++k) {
    fs::path name = exchange;
    name += "." + HexDigits(io.Random()) + std::string(kTempEnd);
    io.ClearError();
    if (io.CreateNew(name)) {
      temp = std::move(name);
      return true;
    }
    error = {name, io.LastError()};
    if (io.LastError() != std::errc::file_exists) break;  // another name will not help
  }
  return false;
}

// The file of the output list being written while it fills.
struct TStream final : TJwwOutSink {
  fs::path Target;       // the exchange file it is meant for; empty: none named
  fs::path Temp;         // the temporary file, while it is open
  TJwwFileError Failed;  // a block could not be written: the entries are lost
  std::unique_ptr<TFileBytes> Out;

  bool Take(const char* bytes, std::size_t size) override {
    try {
      TJwwFileIo& io = JwwFileIo();
      if (!Failed && Temp.empty()) {
        TJwwFileError error;
        if (!MakeTemp(io, Target, Temp, error)) return false;  // held; the end tries again
        Out = std::make_unique<TFileBytes>(io);
      }
      if (Failed) return true;  // dropped: the write fails at the end
      Out->Raw(bytes, size);
      if (Out->Ok()) return true;
      Failed = {Temp, io.LastError()};
    } catch (...) {
      Failed = {Temp.empty() ? Target : Temp, std::make_error_code(std::errc::not_enough_memory)};
    }
    Discard();
    return true;
  }
  void Cleared() override {
    Discard();
    Failed = {};
  }
  // Closes and removes the temporary file.
  void Discard() {
    if (!Temp.empty()) {
      TJwwFileIo& io = JwwFileIo();
      io.CloseWrite();
      io.Remove(Temp);
      Temp.clear();
    }
    Out.reset();
  }
  // Carries what went to the temporary file over to a new one beside
  // `target`. False, with Failed set, when that fails.
  bool MoveTo(const fs::path& target) {
    TJwwFileIo& io = JwwFileIo();
    Target = target;
    if (Temp.empty() || Failed) return !Failed;
    fs::path next;
    TJwwFileError error;
    io.ClearError();
    if (!io.CloseWrite()) {
      error = {Temp, io.LastError()};
    } else if (MakeTemp(io, target, next, error)) {
      bool ok = io.OpenRead(Temp);
      if (ok) {
        const auto buf = std::make_unique_for_overwrite<char[]>(kWriteBlock);
        std::size_t got = 0;
        while ((ok = io.Read(buf.get(), kWriteBlock, got)) && got > 0) {
          if (!(ok = io.Write(buf.get(), got))) break;
        }
        io.CloseRead();
      }
      if (!ok) error = {next, io.LastError()};
      io.Remove(Temp);
      Temp = std::move(next);
      if (ok) return true;
    }
    Failed = error;
    Discard();
    return false;
  }
  // Ends the stream: no target, no file, the list held again.
  void End() {
    Discard();
    Failed = {};
    Target.clear();
    if (Jww.Out.Sink() == this) Jww.Out.SetSink(nullptr);
  }
};

// The file of the store's list: from JwwOutTarget to JwwWriteFile or
// JwwClearOut. Not in the store: it holds an open file of the file access.
TStream Stream;

// Puts the closed temporary file `temp` in place of `path`, unless `path` is
// read-only. False with the error.
bool PutInPlace(TJwwFileIo& io, const fs::path& temp, const fs::path& path, TJwwFileError& error) {
  if (io.ReadOnly(path)) {
    error = {path, std::make_error_code(std::errc::permission_denied)};
    return false;
  }
  io.ClearError();
  if (io.Rename(temp, path)) return true;
  error = {path, io.LastError()};
  return false;
}

// The whole list, or "hq", through `bytes`.
void PutList(TFileBytes& bytes) {
  if (Jww.Out.Count() == 0) {
    bytes.Put("hq");
    return;
  }
  Jww.Out.ForEachBlock([&](const char* p, std::size_t size) {
    bytes.Raw(p, size);
    return bytes.Ok();
  });
}

// Steps 3 to 5 for `path` after the temporary file failed; `held`: the whole
// answer is still in the list. True when the answer is in place.
bool Fallback(TJwwFileIo& io, const fs::path& path, bool held) {
  if (io.ReadOnly(path)) return false;  // left as it is
  if (held) {
    io.ClearError();
    if (io.OpenInPlace(path)) {
      TFileBytes bytes(io);
      PutList(bytes);
      bool ok = bytes.Drain() && io.Flush();
      ok = io.CloseWrite() && ok;
      if (ok) return true;
    }
  }
  if (io.Remove(path)) return false;
  if (io.OpenInPlace(path)) {
    if (io.Write("hq\r\n", 4)) io.Flush();
    io.CloseWrite();
  }
  return false;
}

bool WriteFile(TJwwFileIo& io, const fs::path& path) {
  TStream& s = Stream;
  TJwwFileError error;
  // Entries that went to a temporary file for another path go over to one
  // beside this path.
  if (s.Target != path) s.MoveTo(path);
  const bool streamed = !s.Temp.empty() || s.Failed;
  // Entries no longer held and not in our file: the answer is lost.
  if (Jww.Out.Gone() > 0 && !streamed) {
    s.End();
    WriteError = {path, std::make_error_code(std::errc::io_error)};
    Fallback(io, path, false);
    return false;
  }
  if (s.Failed) {
    error = s.Failed;
  } else {
    fs::path temp = s.Temp;
    std::unique_ptr<TFileBytes> own;
    TFileBytes* bytes = s.Out.get();
    bool ok = true;
    if (temp.empty()) {
      ok = MakeTemp(io, path, temp, error);
      if (ok) {
        s.Temp = temp;  // removed with the stream on failure
        own = std::make_unique<TFileBytes>(io);
        bytes = own.get();
      }
    }
    if (ok) {
      io.ClearError();
      PutList(*bytes);
      ok = bytes->Drain() && io.Flush();
      ok = io.CloseWrite() && ok;
      if (!ok) error = {temp, io.LastError()};
    }
    if (ok && PutInPlace(io, temp, path, error)) {
      s.Temp.clear();  // it is the exchange file now
      s.End();
      return true;
    }
  }
  s.End();  // closes and removes the temporary file
  WriteError = error;
  if (Fallback(io, path, !streamed)) {
    WriteError = {};
    return true;
  }
  if (!WriteError) WriteError = {path, std::make_error_code(std::errc::io_error)};
  return false;
}

}  // namespace

const TJwwFileError& JwwReadError() {
  return ReadError;
}

const TJwwFileError& JwwWriteError() {
  return WriteError;
}

void JwwOutTarget(const fs::path& exchangeFile) {
  // What went to a file for another target goes over to one beside this.
  if (Stream.Target != exchangeFile) {
    try {
      Stream.MoveTo(exchangeFile);
    } catch (...) {
      Stream.Failed = {exchangeFile, std::make_error_code(std::errc::not_enough_memory)};
      Stream.Discard();
    }
  }
  Jww.Out.SetSink(&Stream);
}

bool JwwWriteFile(const fs::path& path) {
  WriteError = {};
  TJwwFileIo& io = JwwFileIo();
  try {
    return WriteFile(io, path);
  } catch (...) {
    Stream.End();
    WriteError = {path, std::make_error_code(std::errc::not_enough_memory)};
    Fallback(io, path, false);
    return false;
  }
}
