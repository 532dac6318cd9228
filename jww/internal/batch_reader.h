// Inside the reader: the reader of the exchange file that splits its lines
// in the block they were read into (with the in-place tokenizer of
// tokenizer.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

// The bytes the reader reads at a time (a line longer than that grows its
// block until its end).
inline constexpr std::size_t JwwReadBlock = std::size_t{256} << 10;

// Receives one line of the file, without its line end.
using JwwLineSink = void (*)(void* context, std::string_view line);

// Reads the file at `path` through JwwFileIo() into the store, as
// JwwReadFile does: the file in blocks of `block` bytes (at least 1), each
// line split where it lies and applied to the record rules in file order.
// The block size only changes where the lines fall, for the tests.
//
// The file's lines: a line ends at LF or CR LF; a CR not followed by LF is
// dropped; a byte 0x1A ends the file; the last line needs no line end; a
// line may be of any length. False when the file is missing, cannot be
// opened, or a read fails; after a failed read every line completed before
// the failure has been applied, the line cut by it has not.
//
// With a sink, each line goes to it instead, and the store is left alone:
// the lines of the file by the same rule (tests hand them to JwwParseLine,
// the general path, as the oracle of the reader's own).
bool JwwReadBlocks(const std::filesystem::path& path, std::size_t block = JwwReadBlock,
                   JwwLineSink sink = nullptr, void* context = nullptr);
