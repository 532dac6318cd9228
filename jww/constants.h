// The library's fixed numbers and codes: the tables' growth step, the
// tolerances, the entry and token limits, the default font, the entity
// kind codes and the indices of the attribute flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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
