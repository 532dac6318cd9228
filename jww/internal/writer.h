// Inside the library: one entry into a chosen list or writer (see
// TJwwWriter).
#pragma once

#include <cstdint>
#include <string_view>

#include "jww/JwwGaibu.h"

// One entry, cut as JwwOut cuts it.
inline void JwwOut(JwwOutList& out, std::string_view text) {
  out.Append(text.size() <= JwwMaxEntry ? text : text.substr(0, JwwCutLength(text)));
}
inline void JwwOut(TJwwWriter& w, std::string_view text) {
  if (w.Out) JwwOut(*w.Out, text);
}

// JwwOutLine of a line's stored ends, which go to the number format as they
// lie in the line table, without passing through registers (entity_out.cpp).
void JwwOutLineEnds(const TJwwLineEnds& e, JwwOutList& out);
