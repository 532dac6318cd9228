// The output line list's members (the list is declared in out_list.h), and
// JwwCutLength, the cut of an entry at a whole character.
#include "jww/out_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/MyFunc.h"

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

std::size_t JwwCutLength(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t w = IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + w > limit) break;
    i += w;
  }
  return i;
}
