// Inside the reader: the tokenizer that splits a line where it lies, and the
// reader of the exchange file that splits its lines in the block they were
// read into.
#pragma once

#include <cstddef>
#include <filesystem>

#include "jww/JwwGaibu.h"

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

// The bytes the reader reads at a time (a line longer than that grows its
// block until its end).
inline constexpr std::size_t JwwReadBlock = std::size_t{256} << 10;

// Reads the file at `path` through JwwFileIo() into the store, as
// JwwReadFile does: the file in blocks of `block` bytes (at least 1), each
// line split where it lies and applied to the record rules in file order.
// The same store as JwwReadLines handing each line to JwwParseLine; the
// block size only changes where the lines fall, for the tests.
bool JwwReadBlocks(const std::filesystem::path& path, std::size_t block = JwwReadBlock);
