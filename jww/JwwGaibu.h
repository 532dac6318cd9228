// The exchange-file library: the drawing store that holds what the host sent,
// the reader of JWC_TEMP.TXT, the number format and the writers that turn the
// store back into exchange records.
//
// Contract:
// - Portable C++20: no platform header, no UI, no output besides the exchange
//   file. The drawing store `Jww` holds all that was read and the output
//   list. Beside it the library keeps only what outlives or serves it: the
//   file access in force (JwwSetFileIo), the last read and write errors, the
//   output file being written, and JwwParseLine's scratch.
// - Nothing throws across a routine's boundary; bad input reads as 0 or is
//   ignored, failures are reported only by the truth values of JwwReadFile and
//   JwwWriteFile.
// - Texts from the file are Shift-JIS bytes and are never converted.
// - Every real written goes through JwwFloatStr; every number read through
//   TextToInt / TextToFloat (geom/MyFunc.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Constants

inline constexpr int32_t JwwTableStep = 1000;    // tables grow by this many entries
inline constexpr double JwwCoordEps = 1e-8;      // degenerate-entity tolerance of the writers
inline constexpr double JwwSameEps = 1e-10;      // coincident solid corners in the reader
inline constexpr std::size_t JwwMaxEntry = 255;  // bytes in one output entry, text and font
inline constexpr int JwwMaxTokens = 32;          // tokens kept of one line

// The default font name "<ＭＳ ゴシック>" as the Shift-JIS bytes that the file holds.
inline constexpr std::string_view JwwDefaultFont =
    "<\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e>";

// Entity kind codes.
enum : int32_t {
  JwwKindLine = 1,
  JwwKindCircle = 2,
  JwwKindArc = 3,
  JwwKindText = 4,
  JwwKindPoint = 5,
  JwwKindPointEx = 6,
  JwwKindDim = 7,
  JwwKindBlk = 8,
  JwwKindSl2 = 9,
  JwwKindSl3 = 10,
  JwwKindSl4 = 11,
  JwwKindSc = 12,
  JwwKindSe = 13,
  JwwKindSo = 14,
  JwwKindSg = 15,
};

// Indices into TJwwStore::AttrUnset.
enum : int {
  JwwAttrLg = 0,
  JwwAttrLy = 1,
  JwwAttrLc = 2,
  JwwAttrLt = 3,
  JwwAttrLw = 4,
  JwwAttrCn = 5,
  JwwAttrCc = 6,
  JwwAttrFont = 7,
  JwwAttrPn = 8,
  JwwAttrLc10 = 9,
  JwwAttrCount = 10,
};

// ---------------------------------------------------------------------------
// A byte string in 16 bytes: the text and font name of a text record.
//
// Up to 15 bytes live in the object itself; a longer string has a heap copy
// of its own exact size. The file's texts are at most 255 bytes and nearly
// always 15 or fewer (the default font name is 15), so a text record pays 32
// bytes for its two strings where std::string would take 64. A plain value:
// copies are deep, a move leaves its source empty. Sixteen zero bytes are
// the empty string, so value-initialised records start with empty texts.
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

// ---------------------------------------------------------------------------
// Records

struct TJwwEntHead {
  int32_t Hhp = 0;  // number of the last "hhp" record before the entity
  int32_t Lg = 0;   // layer group 0..15
  int32_t Ly = 0;   // layer 0..15 within the group
  int32_t Lc = 0;   // colour; point colour for points, text colour for texts
  int32_t Lt = 0;   // line type
  int32_t Lw = 0;   // line width
  int32_t Zf = 0;   // z1..z5 flag bits 1, 2, 4, 8, 16

  friend bool operator==(const TJwwEntHead&, const TJwwEntHead&) = default;
};

// A line segment whole, as the line table gives it (JwwLineTable) and as
// the pending dimension line is kept.
struct TJwwEntLine {
  TJwwEntHead Head;
  int32_t Pl = 0;  // polyline group number, 0 outside any "pl" group
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The two ends of a line segment, as the line table holds them.
struct TJwwLineEnds {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TJwwEntCircle {
  TJwwEntHead Head;
  double X = 0, Y = 0, R = 0;
};

struct TJwwEntArc {
  TJwwEntHead Head;
  double X = 0, Y = 0, R = 0;
  double Ang1 = 0, Ang2 = 0;  // kept, never interpreted
  double Flat = 0;            // second axis / R; 1 for a circular arc
  double Tilt = 0;            // axis angle in degrees
};

struct TJwwEntText {
  TJwwEntHead Head;
  int32_t Kind = 0;  // 0 ch, 1 cv, 2 cs, 3 cr, 4 co, 5 cp, 6 ct, 7 ck, 8 cz, 9 c2
  int32_t Cc = 0;
  int32_t Cn = 0;
  double W = 0, H = 0, D = 0;
  double X = 0, Y = 0;
  double Dx = 0, Dy = 0;
  JwwShortString Font;  // at most 255 bytes
  JwwShortString Str;   // at most 255 bytes
};

struct TJwwEntPoint {
  TJwwEntHead Head;
  double X = 0, Y = 0;
};

struct TJwwEntPointEx {
  TJwwEntHead Head;
  double X = 0, Y = 0, Factor = 0, Param = 0;
  int32_t Code = 0;
};

struct TJwwEntDim {
  TJwwEntHead Head;
  TJwwEntLine Line;  // the dimension line
  TJwwEntText Text;  // the dimension value, Kind 2
};

struct TJwwEntBlk {
  TJwwEntHead Head;
  double X = 0, Y = 0;
  std::string Name;
};

struct TJwwEntSl2 {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct TJwwEntSl3 {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
};

struct TJwwEntSl4 {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
};

// "sc" and "se": seven reals and a code.
struct TJwwEntSc {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X = 0, Y = 0, R = 0, Flat = 0, V5 = 0, V6 = 0, V7 = 0;
  int32_t Code = 0;
};
using TJwwEntSe = TJwwEntSc;

// "so" and "sg": eight reals, the last a second radius.
struct TJwwEntSo {
  TJwwEntHead Head;
  int32_t LcEx = 0;
  double X = 0, Y = 0, R = 0, Flat = 0, V5 = 0, V6 = 0, V7 = 0, R2 = 0;
};
using TJwwEntSg = TJwwEntSo;

struct TJwwEntRef {
  int32_t Kind = 0;   // 1..15
  int32_t Index = 0;  // 0-based in that kind's table
};

struct TJwwTextStyle {
  double W = 3.0, H = 3.0, D = 0.0;
  int32_t C = 2;
};

struct TJwwHp {
  bool Used = false;
  double X = 0, Y = 0;
  int32_t Mark = 0;  // 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch"
};

// ---------------------------------------------------------------------------
// A growable table that grows in steps of JwwTableStep entries.
//
// Storage is a list of blocks of JwwTableStep records each, so growing never
// moves or copies a record and the table holds no more than one block of
// slack: millions of records cost their own size, not twice it.
// Capacity() is 0 or a multiple of 1000, exactly as the growth rule says.
template <class T>
class JwwTable {
 public:
  T& operator[](int32_t i) { return blocks_[i / JwwTableStep][i % JwwTableStep]; }
  const T& operator[](int32_t i) const { return blocks_[i / JwwTableStep][i % JwwTableStep]; }
  int32_t Capacity() const { return static_cast<int32_t>(blocks_.size()) * JwwTableStep; }
  // Makes room for entry `count` - 1 (count being the new count): one more
  // block when count / 1000 leaves 1. New entries start zeroed (default).
  void Grow(int32_t count) {
    if (count % JwwTableStep == 1) blocks_.push_back(std::make_unique<T[]>(JwwTableStep));
  }
  void Clear() { blocks_.clear(); }
  // Room in the list of blocks for `count` entries, so that growing up to
  // them moves nothing; no block is allocated.
  void Reserve(int32_t count) {
    blocks_.reserve(static_cast<std::size_t>(count / JwwTableStep) + 1);
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
};

// ---------------------------------------------------------------------------
// The line table: the common record in 32 bytes a line.
//
// Each line keeps its own ends (TJwwLineEnds, in blocks of JwwTableStep
// lines as JwwTable holds records). Its head and polyline number are kept
// once for each run of consecutive lines that share both: a drawing's
// segments come in runs of one layer, pen and polyline group, so a run
// (36 bytes) serves many lines. The bench selection of a million entities
// has a run per eight lines: 36.5 bytes a line where a record of its own
// took 64. A file whose every line changes pen costs 68 bytes a line.
//
// Lines are only appended, in index order (Add). operator[] gives the whole
// record by value; the operation moves the ends in place through Ends().
// A look-up remembers the run it found, and the next one tries that run and
// the one after it before a binary search: the writer walks the table in
// order, so nearly every look-up is one comparison. That memo is the only
// state that a const look-up changes (one thread).
class JwwLineTable {
 public:
  // Line i (below the line count) whole: head, polyline number, ends.
  TJwwEntLine operator[](int32_t i) const {
    const TRun& r = RunOf(i);
    const TJwwLineEnds& e = ends_[i];
    TJwwEntLine l;
    l.Head = r.Head;
    l.Pl = r.Pl;
    l.X1 = e.X1;
    l.Y1 = e.Y1;
    l.X2 = e.X2;
    l.Y2 = e.Y2;
    return l;
  }
  TJwwLineEnds& Ends(int32_t i) { return ends_[i]; }
  const TJwwLineEnds& Ends(int32_t i) const { return ends_[i]; }
  const TJwwEntHead& Head(int32_t i) const { return RunOf(i).Head; }
  int32_t Pl(int32_t i) const { return RunOf(i).Pl; }
  // As JwwTable::Capacity: 0 or a multiple of 1000.
  int32_t Capacity() const { return ends_.Capacity(); }
  // Appends line `count` - 1 (count being the new count, one more than the
  // lines before it) with `head` and polyline number `pl`, its ends zero,
  // growing the table as JwwTable::Grow does.
  TJwwLineEnds& Add(int32_t count, const TJwwEntHead& head, int32_t pl) {
    ends_.Grow(count);
    count_ = count;
    memoSize_ = 0;  // the last run may grow, or a new one begin
    if (last_ == nullptr || last_->Pl != pl || !(last_->Head == head)) {
      ++runCount_;
      runs_.Grow(runCount_);
      last_ = &runs_[runCount_ - 1];
      *last_ = TRun{count - 1, pl, head};
    }
    return ends_[count - 1];
  }
  // As JwwTable::Reserve, for the lines.
  void Reserve(int32_t count) { ends_.Reserve(count); }
  void Clear();
  // Runs of lines that share a head and a polyline number (tests, tools).
  int32_t RunCount() const { return runCount_; }

 private:
  struct TRun {
    int32_t First = 0;  // the run's first line; it lasts to the next run's first
    int32_t Pl = 0;
    TJwwEntHead Head;
  };
  const TRun& RunOf(int32_t i) const {
    // Lines memoFirst_ .. memoFirst_ + memoSize_ - 1 are in *memo_; a line
    // below memoFirst_ wraps to a large offset.
    if (static_cast<uint32_t>(i) - static_cast<uint32_t>(memoFirst_) >= memoSize_) Seek(i);
    return *memo_;
  }
  void Seek(int32_t i) const;     // the memo to the run of line i
  int32_t Find(int32_t i) const;  // the run that holds line i, by binary search

  JwwTable<TJwwLineEnds> ends_;
  JwwTable<TRun> runs_;
  int32_t count_ = 0;  // lines added
  int32_t runCount_ = 0;
  TRun* last_ = nullptr;  // runs_[runCount_ - 1]; blocks never move
  mutable const TRun* memo_ = nullptr;
  mutable int32_t memoRun_ = 0;
  mutable int32_t memoFirst_ = 0;
  mutable uint32_t memoSize_ = 0;
};

// ---------------------------------------------------------------------------
// The read-order list: one (kind, index) entry per stored entity, 2 bytes an
// entry.
//
// The reader makes every entry with Index = the count of its kind's table
// before it, so within a block of 1000 entries the indices of one kind rise
// by one from the first. A block keeps, per kind, the index of its first
// entry there (16 int32), and each entry as a 16-bit code: the kind in the
// high 4 bits, the index minus its kind's base, modulo 2^32, in the low 12.
// A pair that has no code (a kind outside 1..15, or an index that lies
// below its kind's base or 4096 or more above it; only callers of JwwAddRef
// other than the reader make them) is coded 0 and kept in a side list.
// Capacity() follows the tables' growth rule; slots not yet set read as
// (0, 0).
class JwwRefList {
 public:
  TJwwEntRef operator[](int32_t i) const {
    const auto at = static_cast<uint32_t>(i);
    const TBlock& b = *blocks_[at / JwwTableStep];
    const uint32_t code = b.Code[at % JwwTableStep];
    const uint32_t kind = code >> kIndexBits;
    if (kind == 0) return Escaped(i);
    // Modulo 2^32, as Set took the offset.
    return {static_cast<int32_t>(kind),
            static_cast<int32_t>(static_cast<uint32_t>(b.Base[kind]) + (code & kIndexMask))};
  }
  int32_t Capacity() const { return static_cast<int32_t>(blocks_.size()) * JwwTableStep; }
  // Makes room for entry `count` - 1, as JwwTable::Grow does.
  void Grow(int32_t count) {
    if (count % JwwTableStep == 1) blocks_.push_back(std::make_unique<TBlock>());
  }
  // As JwwTable::Reserve.
  void Reserve(int32_t count) {
    blocks_.reserve(static_cast<std::size_t>(count / JwwTableStep) + 1);
  }
  // Entry i (below Capacity()) becomes `ref`. Inline for the reader's
  // common case, a kind whose base the block has and an index near it.
  void Set(int32_t i, TJwwEntRef ref) {
    const auto at = static_cast<uint32_t>(i);
    TBlock& b = *blocks_[at / JwwTableStep];
    const auto kind = static_cast<uint32_t>(ref.Kind);
    if (kind - 1 < 15 && (b.HasBase >> kind & 1u) != 0) {
      // Modulo 2^32, as operator[] adds it back.
      const uint32_t offset =
          static_cast<uint32_t>(ref.Index) - static_cast<uint32_t>(b.Base[kind]);
      if (offset <= kIndexMask) {
        b.Code[at % JwwTableStep] = static_cast<uint16_t>((kind << kIndexBits) | offset);
        return;
      }
    }
    SetFirst(i, ref);
  }
  void Clear();

 private:
  static constexpr int kIndexBits = 12;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  struct TBlock {
    int32_t Base[16] = {};  // Base[kind]: the index of the block's first entry of that kind
    uint16_t HasBase = 0;   // bit kind: Base[kind] is set
    uint16_t Code[JwwTableStep] = {};
  };
  void SetFirst(int32_t i, TJwwEntRef ref);  // Set for any other case
  void SetOdd(int32_t i, TJwwEntRef ref);
  TJwwEntRef Escaped(int32_t i) const;

  std::vector<std::unique_ptr<TBlock>> blocks_;
  std::vector<std::pair<int32_t, TJwwEntRef>> side_;  // (entry, pair), by entry
};

// ---------------------------------------------------------------------------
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
    if (++count_ % JwwTableStep == 1) capacity_ = count_ + JwwTableStep - 1;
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

// ---------------------------------------------------------------------------
// The attribute state: the values that the attribute records compare
// against and set, one struct for every holder of them. While reading they
// are the current attributes, which new records take; after JwwResetAttr
// they are what the writer last emitted (see TJwwWriter). The initial
// values are the start values that reading and writing begin from.
struct TJwwAttrs {
  int32_t Lg = 0, Ly = 0, Lc = 1, Lt = 1, Lw = 0;
  int32_t Cn = 1;
  double CnW = 2.0, CnH = 2.0, CnD = 0.0;  // the free style's size, with Cn 0
  int32_t CnC = 1;
  int32_t Cc = 0;
  std::string Font{JwwDefaultFont};
  int32_t Pn = 1;
  int32_t LcEx = 0;
  // Per attribute (JwwAttrLg ...): its next record is emitted whatever its
  // value.
  bool AttrUnset[JwwAttrCount] = {};

  // The values to their start values; the flags stay.
  void SetStart() {
    TJwwAttrs start;
    std::memcpy(start.AttrUnset, AttrUnset, sizeof AttrUnset);
    *this = std::move(start);
  }
};

// ---------------------------------------------------------------------------
// The drawing store: the attribute state, the header values and the tables.

struct TJwwStore : TJwwAttrs {
  // Header values
  std::string FileName;
  double Hk = 0;
  double Hs[16] = {};
  double HzsX = 1189, HzsY = 841;
  TJwwTextStyle TextStyle[11];  // indices 1..10 are the preset styles; 0 is unused
  bool Bz = false;
  double Hn[4] = {};
  std::vector<int32_t> LgState;     // 16
  std::vector<std::string> LgName;  // 16
  std::vector<int32_t> LyState;     // 256, index Lg * 16 + Ly
  std::vector<std::string> LyName;  // 256
  std::vector<TJwwHp> Hp;           // 100, index 0 never set
  int32_t HpCount = 0;

  // Drawing defaults, from the first record of each attribute
  int32_t DefLg = 0, DefLy = 0, DefLc = 1, DefLt = 1, DefLw = 0, DefCn = 1;
  double DefCnW = 2.0, DefCnH = 2.0, DefCnD = 0.0;
  int32_t DefCnC = 1;
  std::string DefFont;

  // Reader state beside the attributes (TJwwAttrs)
  int32_t Hhp = 0;
  int32_t Zf = 0;
  int32_t PlCount = 0;
  bool InPl = false;
  bool InMsg = false;
  TJwwEntLine DimLine;

  // Entities in read order, and the tables
  JwwRefList Refs;
  int32_t RefCount = 0;
  JwwLineTable Lines;
  int32_t LineCount = 0;
  JwwTable<TJwwEntCircle> Circles;
  int32_t CircleCount = 0;
  JwwTable<TJwwEntArc> Arcs;
  int32_t ArcCount = 0;
  JwwTable<TJwwEntText> Texts;
  int32_t TextCount = 0;
  JwwTable<TJwwEntPoint> Points;
  int32_t PointCount = 0;
  JwwTable<TJwwEntPointEx> PointExs;
  int32_t PointExCount = 0;
  JwwTable<TJwwEntDim> Dims;
  int32_t DimCount = 0;
  JwwTable<TJwwEntBlk> Blks;
  int32_t BlkCount = 0;
  JwwTable<TJwwEntSl2> Sl2s;
  int32_t Sl2Count = 0;
  JwwTable<TJwwEntSl3> Sl3s;
  int32_t Sl3Count = 0;
  JwwTable<TJwwEntSl4> Sl4s;
  int32_t Sl4Count = 0;
  JwwTable<TJwwEntSc> Scs;
  int32_t ScCount = 0;
  JwwTable<TJwwEntSe> Ses;
  int32_t SeCount = 0;
  JwwTable<TJwwEntSo> Sos;
  int32_t SoCount = 0;
  JwwTable<TJwwEntSg> Sgs;
  int32_t SgCount = 0;

  // The output line list: JwwOut appends to it, JwwWriteFile writes it
  JwwOutList Out;
};

// The one drawing store.
extern TJwwStore Jww;

// ---------------------------------------------------------------------------
// Store (store.cpp)

void JwwInit();       // every field to its initial value
void JwwDone();       // releases every table and list
void JwwResetAttr();  // from reading to writing: all AttrUnset set, attributes to start values
inline void JwwAddRef(int32_t kind, int32_t index) {
  ++Jww.RefCount;
  Jww.Refs.Grow(Jww.RefCount);
  Jww.Refs.Set(Jww.RefCount - 1, TJwwEntRef{kind, index});
}
// Copies the current attributes.
inline void JwwFillHead(TJwwEntHead& head) {
  head.Hhp = Jww.Hhp;
  head.Lg = Jww.Lg;
  head.Ly = Jww.Ly;
  head.Lc = Jww.Lc;
  head.Lt = Jww.Lt;
  head.Lw = Jww.Lw;
  head.Zf = Jww.Zf;
}

// Stores a new record at the end of `table`: JwwAddRef(kind, count), grows
// the table, fills the head, clears Zf. Returns the new record.
template <class T>
T& JwwNewEntity(JwwTable<T>& table, int32_t& count, int32_t kind) {
  JwwAddRef(kind, count);
  ++count;
  table.Grow(count);
  T& rec = table[count - 1];
  JwwFillHead(rec.Head);
  Jww.Zf = 0;
  return rec;
}

// Stores a new line with `head` and polyline number `pl` at the end of the
// line table (JwwAddRef, then JwwLineTable::Add); Zf is left as it is.
// Returns its ends, zero.
inline TJwwLineEnds& JwwAddLine(const TJwwEntHead& head, int32_t pl) {
  JwwAddRef(JwwKindLine, Jww.LineCount);
  ++Jww.LineCount;
  return Jww.Lines.Add(Jww.LineCount, head, pl);
}
// A new line as JwwNewEntity makes a record: the current attributes, in no
// polyline group; Zf cleared.
inline TJwwLineEnds& JwwNewLine() {
  TJwwEntHead head;
  JwwFillHead(head);
  Jww.Zf = 0;
  return JwwAddLine(head, 0);
}

// ---------------------------------------------------------------------------
// Exchange file (exchange_file.cpp)

// Reads the file into the store. False when it is missing or a read failed;
// what was read before a failure stays in the store. The store is the same
// as when each line goes through JwwParseLine in turn.
bool JwwReadFile(const std::filesystem::path& path);

// Why the last JwwReadFile or JwwWriteFile failed. Empty (Code false) after a success,
// and after JwwReadFile found no file at all.
struct TJwwFileError {
  std::filesystem::path Path;  // the file the failing step worked on
  std::error_code Code;        // the system's own reason
  explicit operator bool() const { return static_cast<bool>(Code); }
};
const TJwwFileError& JwwReadError();   // set by JwwReadFile
const TJwwFileError& JwwWriteError();  // set by JwwWriteFile

// Splits one line (without its line end) into tokens and applies the first
// record rule whose condition holds.
void JwwParseLine(std::string_view line);
// Length of the longest prefix of `s` of at most `limit` bytes that does not
// end inside a two-byte Shift-JIS character (out_list.cpp).
std::size_t JwwCutLength(std::string_view s, std::size_t limit = JwwMaxEntry);
// Appends one entry: the first 255 bytes of `text`, never splitting a
// two-byte character. Only a longer text needs the walk that finds the cut.
void JwwOut(std::string_view text);
void JwwClearOut();
// The entries appended since the list was last emptied.
int32_t JwwOutCount();
// Names the exchange file that the output list is meant for: from now on its
// full blocks are written, as they fill, to a new temporary file beside it,
// so that the whole list is never held. JwwClearOut starts over; a later
// JwwWriteFile of this path writes the rest and puts the file in place.
void JwwOutTarget(const std::filesystem::path& exchangeFile);
// Writes the output list, or "hq" when it is empty, to `path`: into a new
// temporary file beside it, which then takes the name of `path`, so that the
// host finds our whole answer or its old file, never a part. True when the
// whole answer is in place. On failure (see JwwWriteError) `path` holds the
// whole answer, "hq", nothing, or, only when it is read-only or no file, what
// it held; a directory there is left alone; no temporary file remains.
bool JwwWriteFile(const std::filesystem::path& path);

// The tokens of one line; each points into the caller's scratch string.
struct TJwwTokens {
  int N = 0;                             // token count as the tokenizer defines it
  std::string_view T[JwwMaxTokens + 1];  // T[1]..T[N]; T[0] unused
  double R[JwwMaxTokens + 1] = {};       // R[k] = TextToFloat(T[k]), once JwwReadReals ran
};
// Splits a line into tokens. `scratch` holds the token bytes; it must outlive
// the result. Tokens past N are empty. Reusing `out` and `scratch` from line
// to line costs no allocation once the scratch holds the longest line.
void JwwTokenize(std::string_view line, std::string& scratch, TJwwTokens& out);
// Reads every token as a real: R[k] := TextToFloat(T[k]) for k = 1..N, 0
// past N. A keyword or a text fails at its first bytes, so this costs little
// more than the reads that the rules make.
void JwwReadReals(TJwwTokens& t);

// Record rules (header_records.cpp, entity_records.cpp). Each returns true
// when it applied the line. They take F(T[k]) of a whole token from R[k],
// so `t` must have been through JwwReadReals.
bool JwwHeaderRecord(const TJwwTokens& t);
bool JwwEntityRecord(const TJwwTokens& t);
// E14, the line segment, with its four numbers read.
void JwwSegmentRecord(double x1, double y1, double x2, double y2);
// True when no rule before E14 can take the line and E14 does: four tokens,
// the first beginning with a digit, a sign or a point. Such a line may go
// straight to JwwSegmentRecord with R[1] to R[4].
bool JwwPlainSegment(const TJwwTokens& t);
// True when T1 is the keyword of one of the entity rules E1 to E13, which
// no header rule takes: such a line may go straight to JwwEntityRecord.
bool JwwEntityKeyword(const TJwwTokens& t);

// ---------------------------------------------------------------------------
// Number format (number_format.cpp)

// Writes x into buf (at least 32 bytes) in the exchange file's number format;
// returns the length. No allocation, no locale.
std::size_t JwwFloatStr(double x, char* buf);
std::string JwwFloatStr(double x);
// Decimal and upper-case hexadecimal (32-bit pattern) integer forms.
std::size_t JwwIntStr(int32_t v, char* buf);
std::size_t JwwHexStr(int32_t v, char* buf);
std::string JwwIntStr(int32_t v);
std::string JwwHexStr(int32_t v);

// ---------------------------------------------------------------------------
// Where the output records go (attr_out.cpp)
//
// Every attribute record compares against, and sets, the attribute fields of
// a writer and appends to its list; every entity record appends to a list.
// Both are the drawing store's unless the caller names others (tests).
struct TJwwWriter {
  // The attribute state last emitted is read and set here; the defaults and
  // the tables are always the drawing store's.
  TJwwAttrs* State = nullptr;
  // Where the records go. Null: nothing is formatted or appended, only the
  // attribute fields change.
  JwwOutList* Out = nullptr;
};

// The drawing store and its output list.
TJwwWriter& JwwMainWriter();

// ---------------------------------------------------------------------------
// Attribute output records (attr_out.cpp)

int32_t JwwMapLc(int32_t n);
int32_t JwwMapLt(int32_t n);
void JwwOutLg(int32_t v, TJwwWriter& w = JwwMainWriter());
void JwwOutLy(int32_t v, TJwwWriter& w = JwwMainWriter());
void JwwOutLc(int32_t v, int32_t map, TJwwWriter& w = JwwMainWriter());
void JwwOutLt(int32_t v, int32_t map, TJwwWriter& w = JwwMainWriter());
void JwwOutLw(int32_t v, TJwwWriter& w = JwwMainWriter());
void JwwOutCn(int32_t n, int32_t c, int32_t map, double wd, double h, double d,
              TJwwWriter& w = JwwMainWriter());
void JwwOutCc(int32_t v, TJwwWriter& w = JwwMainWriter());
void JwwOutFont(std::string_view name, TJwwWriter& w = JwwMainWriter());
void JwwOutPn(int32_t v, int32_t map, TJwwWriter& w = JwwMainWriter());
void JwwOutLcEx(int32_t v, TJwwWriter& w = JwwMainWriter());
void JwwOutZ(int32_t bits, TJwwWriter& w = JwwMainWriter());

// ---------------------------------------------------------------------------
// Entity output records (entity_out.cpp)

void JwwOutLine(double x1, double y1, double x2, double y2, JwwOutList& out = Jww.Out);
void JwwOutPl();
void JwwOutPlEnd();
void JwwOutPoint(double x, double y, JwwOutList& out = Jww.Out);
void JwwOutPointEx(int32_t code, double x, double y, double factor, double param,
                   JwwOutList& out = Jww.Out);
void JwwOutCircle(double x, double y, double r, JwwOutList& out = Jww.Out);
void JwwOutArc(double x, double y, double r, double ang1, double ang2, double flat, double tilt,
               JwwOutList& out = Jww.Out);
void JwwOutText(int32_t kind, std::string_view text, double x, double y, double dx, double dy,
                JwwOutList& out = Jww.Out);
void JwwOutDim(std::string_view text, double x1, double y1, double x2, double y2, double tx,
               double ty, double tdx, double tdy, JwwOutList& out = Jww.Out);
void JwwOutSl2(double x1, double y1, double x2, double y2, JwwOutList& out = Jww.Out);
void JwwOutSl3(double x1, double y1, double x2, double y2, double x3, double y3,
               JwwOutList& out = Jww.Out);
void JwwOutSl4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
               double y4, JwwOutList& out = Jww.Out);
void JwwOutSc(int32_t code, double x, double y, double r, double flat, double v5, double v6,
              double v7, JwwOutList& out = Jww.Out);
void JwwOutSe(int32_t code, double x, double y, double r, double flat, double v5, double v6,
              double v7, JwwOutList& out = Jww.Out);
void JwwOutSo(double x, double y, double r, double flat, double v5, double v6, double v7, double r2,
              JwwOutList& out = Jww.Out);
void JwwOutSg(double x, double y, double r, double flat, double v5, double v6, double v7, double r2,
              JwwOutList& out = Jww.Out);

// ---------------------------------------------------------------------------
// Store writer (store_writer.cpp)

// A control that shows the writer's progress: takes a text (UTF-8) and
// repaints itself at once, without the message loop running.
class TJwwProgress {
 public:
  virtual void SetText(std::string_view text) = 0;

 protected:
  ~TJwwProgress() = default;
};

// The keyboard as the writer sees it.
class TJwwKeys {
 public:
  // Is the Escape key down at this moment?
  virtual bool EscapeDown() = 0;

 protected:
  ~TJwwKeys() = default;
};

// Writes every stored entity in read order. Progress may be null (no
// display); Keys may be null (the write cannot be stopped).
void JwwWriteAll(int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt, int32_t OvLw,
                 int32_t OvTextLc, int32_t OvCc, int32_t OvLcEx, TJwwProgress* Progress,
                 TJwwKeys* Keys);

void JwwWriteLine(int32_t index, int32_t i, int32_t& PlOpen, int32_t OvLg, int32_t OvLy,
                  int32_t OvLc, int32_t OvLt, int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteCircle(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                    int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteArc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteText(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvTextLc, int32_t OvCc,
                  TJwwWriter& w = JwwMainWriter());
void JwwWritePoint(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw,
                   TJwwWriter& w = JwwMainWriter());
void JwwWritePointEx(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLw,
                     TJwwWriter& w = JwwMainWriter());
void JwwWriteDim(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLt,
                 int32_t OvLw, int32_t OvTextLc, int32_t OvCc, TJwwWriter& w = JwwMainWriter());
void JwwWriteSl2(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteSl3(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 TJwwWriter& w = JwwMainWriter());
void JwwWriteSl4(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                 TJwwWriter& w = JwwMainWriter());
void JwwWriteSc(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w = JwwMainWriter());
void JwwWriteSe(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                int32_t OvLw, TJwwWriter& w = JwwMainWriter());
void JwwWriteSo(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w = JwwMainWriter());
void JwwWriteSg(int32_t index, int32_t OvLg, int32_t OvLy, int32_t OvLc, int32_t OvLcEx,
                TJwwWriter& w = JwwMainWriter());

// ---------------------------------------------------------------------------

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
