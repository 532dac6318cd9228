// Inside the reader: the tokenizer that splits a line where it lies, and the
// reader of a large file that tokenizes on worker threads.
#pragma once

#include <cstddef>
#include <filesystem>

#include "JwwGaibu.h"

// Readable bytes that the tokenizer needs past a line's end.
inline constexpr std::size_t JwwTokenPad = 8;

// Splits the n bytes at d into tokens in place: the tokens are views of d,
// whose bytes are moved within the line where a dropped byte leaves a gap.
// d[n] must be a control byte (below 0x20) and d[n + 1] .. d[n + 7]
// readable. Same tokens as JwwTokenize; reals are not read.
void JwwTokenizeInPlace(char* d, std::size_t n, TJwwTokens& out);

// JwwTokenizeInPlace and JwwReadReals in one: the same tokens and reals. A
// line of plain bytes is split and its numbers read in one walk.
void JwwTokenizeReals(char* d, std::size_t n, TJwwTokens& out);

// Reads the file at `path` through JwwFileIo() into the store with worker
// threads, as JwwReadFile does for a large file. The calling thread reads
// the file and applies the record rules in file order; the workers split the
// lines of each batch into tokens and read their reals. Same result and same
// store as JwwReadLines handing each line to JwwParseLine.
bool JwwReadBatches(const std::filesystem::path& path, const TJwwReadTuning& tuning);
