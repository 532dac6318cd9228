// Inside the library: one entry into a chosen list or writer (see
// TJwwWriter), and the store writer's use of worker threads.
#pragma once

#include <cstdint>
#include <string_view>

#include "JwwGaibu.h"

// One entry, cut as JwwOut cuts it.
inline void JwwOut(JwwOutList& out, std::string_view text) {
  out.Append(text.size() <= JwwMaxEntry ? text : text.substr(0, JwwCutLength(text)));
}
inline void JwwOut(TJwwWriter& w, std::string_view text) {
  if (w.Out) JwwOut(*w.Out, text);
}

// How JwwWriteAll may use worker threads: `threads` workers (-1: as many as
// the machine offers, up to a few; 0: none) for stores of at least
// `fromEntities` entities, in chunks of `chunkEntities` (made a multiple of
// 100). For tests, which compare both ways; the defaults are (-1, 16384, 2000).
void JwwSetParallelWrite(int threads, int32_t fromEntities, int32_t chunkEntities = 2000);
