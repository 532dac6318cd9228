// The drawing store: its initial values, its release, the read-order list
// and the switch of the attribute state from reading to writing.
#include "jww/store.h"

#include <algorithm>
#include <cstdint>

TJwwStore Jww;

namespace {

template <class T>
void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

void JwwInit() {
  // The writer's flags cc, cn$, pn and lc10 survive a new store.
  bool keep[JwwAttrCount];
  for (int i = 0; i < JwwAttrCount; ++i) keep[i] = Jww.AttrUnset[i];

  // A fresh store releases every table and list of the old one and holds
  // the start values of its fields (the attributes, the drawing defaults,
  // the reader state); what follows is what they do not say.
  Jww = TJwwStore{};

  // Header values
  for (double& hs : Jww.Hs) hs = 1.0;
  Jww.LgState.assign(16, 0);
  Jww.LgName.assign(16, std::string());
  Jww.LyState.assign(256, 0);
  Jww.LyName.assign(256, std::string());
  Jww.Hp.assign(100, TJwwHp{});

  for (int i = 0; i < JwwAttrCount; ++i) Jww.AttrUnset[i] = i <= JwwAttrCn ? true : keep[i];

  // The dimension's line starts in colour 1 and line type 1, from (0, 0) to (1, 0).
  Jww.DimLine.Head.Lc = 1;
  Jww.DimLine.Head.Lt = 1;
  Jww.DimLine.X2 = 1;
}

void JwwDone() {
  Release(Jww.LgState);
  Release(Jww.LgName);
  Release(Jww.LyState);
  Release(Jww.LyName);
  Release(Jww.Hp);
  Jww.HpCount = 0;
  // The counts go with their tables, so that nothing can index a released one.
  Jww.Refs.Clear();
  Jww.RefCount = 0;
  Jww.Lines.Clear();
  Jww.LineCount = 0;
  Jww.Circles.Clear();
  Jww.CircleCount = 0;
  Jww.Arcs.Clear();
  Jww.ArcCount = 0;
  Jww.Texts.Clear();
  Jww.TextCount = 0;
  Jww.Points.Clear();
  Jww.PointCount = 0;
  Jww.PointExs.Clear();
  Jww.PointExCount = 0;
  Jww.Dims.Clear();
  Jww.DimCount = 0;
  Jww.Blks.Clear();
  Jww.BlkCount = 0;
  Jww.Sl2s.Clear();
  Jww.Sl2Count = 0;
  Jww.Sl3s.Clear();
  Jww.Sl3Count = 0;
  Jww.Sl4s.Clear();
  Jww.Sl4Count = 0;
  Jww.Scs.Clear();
  Jww.ScCount = 0;
  Jww.Ses.Clear();
  Jww.SeCount = 0;
  Jww.Sos.Clear();
  Jww.SoCount = 0;
  Jww.Sgs.Clear();
  Jww.SgCount = 0;
  Jww.Out.Clear();
}

void JwwResetAttr() {
  for (bool& unset : Jww.AttrUnset) unset = true;
  Jww.SetStart();
}

// --- The read-order list ---------------------------------------------------------

void JwwRefList::SetFirst(int32_t i, TJwwEntRef ref) {
  const auto at = static_cast<uint32_t>(i);
  TBlock& b = *blocks_[at / JwwTableStep];
  uint16_t& code = b.Code[at % JwwTableStep];
  const auto kind = static_cast<uint32_t>(ref.Kind);
  if (kind - 1 < 15) {
    const auto bit = static_cast<uint16_t>(1u << kind);
    if (!(b.HasBase & bit)) {
      b.HasBase = static_cast<uint16_t>(b.HasBase | bit);
      b.Base[kind] = ref.Index;
    }
    // Modulo 2^32, as operator[] adds it back: an index just past INT32_MAX
    // from its base wraps to the same pair.
    const uint32_t offset = static_cast<uint32_t>(ref.Index) - static_cast<uint32_t>(b.Base[kind]);
    if (offset <= kIndexMask) {
      code = static_cast<uint16_t>((kind << kIndexBits) | offset);
      return;
    }
  }
  code = 0;
  SetOdd(i, ref);
}

// A pair without a code goes to the side list, in entry order. Entries are
// set in order, so this appends but for a slot set a second time.
void JwwRefList::SetOdd(int32_t i, TJwwEntRef ref) {
  auto at = side_.end();
  if (!side_.empty() && side_.back().first >= i)
    at = std::lower_bound(side_.begin(), side_.end(), i,
                          [](const auto& e, int32_t pos) { return e.first < pos; });
  if (at != side_.end() && at->first == i) {
    at->second = ref;
  } else {
    side_.insert(at, {i, ref});
  }
}

TJwwEntRef JwwRefList::Escaped(int32_t i) const {
  const auto at = std::lower_bound(side_.begin(), side_.end(), i,
                                   [](const auto& e, int32_t pos) { return e.first < pos; });
  return at != side_.end() && at->first == i ? at->second : TJwwEntRef{};
}

void JwwRefList::Clear() {
  blocks_.clear();
  tail_ = nullptr;
  tailFirst_ = uint32_t{1} << 31;
  std::vector<std::pair<int32_t, TJwwEntRef>>().swap(side_);
}

// --- The line table ---------------------------------------------------------------

int32_t JwwLineTable::Find(int32_t i) const {
  // The last run whose first line is at most i; run 0 starts at line 0.
  int32_t lo = 0, hi = runCount_ - 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (runs_[mid].First <= i) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

void JwwLineTable::Seek(int32_t i) const {
  // The run after the memo's, which the writer reaches next, else a search.
  int32_t r = memoRun_ + 1;
  if (!(r < runCount_ && runs_[r].First <= i && (r + 1 == runCount_ || i < runs_[r + 1].First)))
    r = Find(i);
  const int32_t end = r + 1 < runCount_ ? runs_[r + 1].First : count_;
  memoRun_ = r;
  memo_ = &runs_[r];
  memoFirst_ = memo_->First;
  memoSize_ = static_cast<uint32_t>(end - memoFirst_);
}

void JwwLineTable::Clear() {
  ends_.Clear();
  runs_.Clear();
  count_ = 0;
  runCount_ = 0;
  last_ = nullptr;
  tail_ = nullptr;
  tailFirst_ = uint32_t{1} << 31;
  memo_ = nullptr;
  memoRun_ = 0;
  memoFirst_ = 0;
  memoSize_ = 0;
}
