// The drawing store: its tables, the read-order list, the store itself and
// the routines that make and fill it (store.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jww/constants.h"
#include "jww/out_list.h"
#include "jww/records.h"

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
    // Line i = count - 1 lies in the block of the line before it unless it
    // is a block's first (i % 1000 == 0, where Grow adds a block): then
    // the block is looked up once and kept, and the lines after it take
    // their slot from it without a division.
    const uint32_t i = static_cast<uint32_t>(count - 1);
    const uint32_t off = i - tailFirst_;
    TJwwLineEnds* slot;
    if (off - 1 < JwwTableStep - 1) {
      slot = tail_ + off;
    } else {
      ends_.Grow(count);
      tailFirst_ = i - i % JwwTableStep;
      tail_ = &ends_[static_cast<int32_t>(tailFirst_)];
      slot = tail_ + (i - tailFirst_);
    }
    count_ = count;
    memoSize_ = 0;  // the last run may grow, or a new one begin
    if (last_ == nullptr || last_->Pl != pl || !(last_->Head == head)) {
      ++runCount_;
      runs_.Grow(runCount_);
      last_ = &runs_[runCount_ - 1];
      *last_ = TRun{count - 1, pl, head};
    }
    return *slot;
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
  // The block of the last line added: ends_[tailFirst_] is tail_[0]. The
  // start value lies 2^31 away from every line, so the first Add looks up.
  TJwwLineEnds* tail_ = nullptr;
  uint32_t tailFirst_ = uint32_t{1} << 31;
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
  // Grow(count), then Set(count - 1, ref), as JwwAddRef appends an entry.
  // An entry that is no block's first lies in the block of the entry
  // before it (Grow adds nothing then), which is kept, so that it is found
  // without a division.
  void Append(int32_t count, TJwwEntRef ref) {
    const uint32_t at = static_cast<uint32_t>(count - 1);
    const uint32_t off = at - tailFirst_;
    if (off - 1 < JwwTableStep - 1) {
      TBlock& b = *tail_;
      const auto kind = static_cast<uint32_t>(ref.Kind);
      if (kind - 1 < 15 && (b.HasBase >> kind & 1u) != 0) {
        const uint32_t offset =
            static_cast<uint32_t>(ref.Index) - static_cast<uint32_t>(b.Base[kind]);
        if (offset <= kIndexMask) {
          b.Code[off] = static_cast<uint16_t>((kind << kIndexBits) | offset);
          return;
        }
      }
      SetFirst(count - 1, ref);
      return;
    }
    Grow(count);
    tailFirst_ = at - at % JwwTableStep;
    tail_ = blocks_[tailFirst_ / JwwTableStep].get();
    Set(count - 1, ref);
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
  // The block of the last entry appended: entry tailFirst_ is its first.
  // The start value lies 2^31 away from every entry.
  TBlock* tail_ = nullptr;
  uint32_t tailFirst_ = uint32_t{1} << 31;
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
// Making and filling it (store.cpp)

void JwwInit();       // every field to its initial value
void JwwDone();       // releases every table and list
void JwwResetAttr();  // from reading to writing: all AttrUnset set, attributes to start values
inline void JwwAddRef(int32_t kind, int32_t index) {
  ++Jww.RefCount;
  Jww.Refs.Append(Jww.RefCount, TJwwEntRef{kind, index});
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
// A new line as JwwNewEntity makes a record: the current attributes, in
// polyline group `pl` (0: in none); Zf cleared.
inline TJwwLineEnds& JwwNewLine(int32_t pl = 0) {
  TJwwEntHead head;
  JwwFillHead(head);
  Jww.Zf = 0;
  return JwwAddLine(head, pl);
}
