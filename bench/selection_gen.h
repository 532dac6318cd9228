// Writes large, realistic exchange files for the benchmarks: a header block
// as the host writes it, then a selection of mixed entities in the shares a
// real drawing has (mostly segments, then circles, arcs, texts with
// Shift-JIS strings, points, solids, dimensions, attribute changes and
// polylines), with a circle among the first entities so that the extend
// operation has a curve to work on.
//
// The output depends only on the entity count and the seed: the same
// arguments give the same bytes on every machine (an own generator, no
// standard distributions, whose results differ between libraries).
#pragma once

#include <cstdint>
#include <filesystem>

struct TSelectionStats {
  std::uint64_t Entities = 0;  // entity records written (a dimension counts once)
  std::uint64_t Lines = 0;     // lines written, header and attribute records included
  std::uint64_t Bytes = 0;     // file size
};

// Writes `entities` entity records to `path`. False when the file cannot be
// written.
bool WriteSelection(const std::filesystem::path& path, std::uint64_t entities, std::uint64_t seed,
                    TSelectionStats* stats = nullptr);
