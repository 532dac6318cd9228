// The file access of the exchange-file library, behind one small interface.
//
// Every byte the library reads or writes goes through the TJwwFileIo in
// force, so that tests can put an implementation in place that fails at a
// chosen step (open, the n-th write, flush, close, rename, a read part-way).
// The real implementation uses the standard library's file streams and
// std::filesystem with error codes: nothing here throws.
//
// One file is open for reading and one for writing at most, each within one
// call of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

class TJwwFileIo {
 public:
  virtual ~TJwwFileIo() = default;

  // Is there a file (or anything else) at `path`?
  virtual bool Exists(const std::filesystem::path& path) = 0;

  // The size in bytes of the file at `path`, or 0 when it is not known. Only
  // a hint: the reader picks its way of working by it.
  virtual std::uintmax_t SizeHint(const std::filesystem::path& path) = 0;

  // Opens `path` for reading. False when it cannot be opened.
  virtual bool OpenRead(const std::filesystem::path& path) = 0;
  // Reads up to `size` bytes into `buf` and sets `got` to the number read.
  // True with got == 0 at the end of the file. False on an input error; the
  // `got` bytes before the error are still valid.
  virtual bool Read(char* buf, std::size_t size, std::size_t& got) = 0;
  virtual void CloseRead() = 0;

  // Creates `path` anew for writing (an existing file loses its content).
  virtual bool OpenWrite(const std::filesystem::path& path) = 0;
  // Writes all `size` bytes, or returns false.
  virtual bool Write(const char* data, std::size_t size) = 0;
  // Hands what was written to the system.
  virtual bool Flush() = 0;
  // Closes the file; false when closing failed.
  virtual bool CloseWrite() = 0;

  // Renames `from` to `to`, replacing `to` where the system allows it.
  virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Removes the file at `path`; true when nothing is left there.
  virtual bool Remove(const std::filesystem::path& path) = 0;
};

// The real files. Tests derive from it to fail one step and pass the rest.
class TJwwStdFileIo : public TJwwFileIo {
 public:
  bool Exists(const std::filesystem::path& path) override;
  std::uintmax_t SizeHint(const std::filesystem::path& path) override;
  bool OpenRead(const std::filesystem::path& path) override;
  bool Read(char* buf, std::size_t size, std::size_t& got) override;
  void CloseRead() override;
  bool OpenWrite(const std::filesystem::path& path) override;
  bool Write(const char* data, std::size_t size) override;
  bool Flush() override;
  bool CloseWrite() override;
  bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  bool Remove(const std::filesystem::path& path) override;

 private:
  std::ifstream in_;
  std::ofstream out_;
};

// The implementation in force; never null.
TJwwFileIo& JwwFileIo();
// Puts `io` in force; nullptr restores the real files. The caller keeps
// ownership and keeps `io` alive while it is in force.
void JwwSetFileIo(TJwwFileIo* io);

// Receives one line of a file, without its line end.
using JwwLineSink = void (*)(void* context, std::string_view line);

// Reads the file at `path` through JwwFileIo() and hands each line to
// `sink`. A line ends at LF or CR LF; a CR not followed by LF is dropped; a
// byte 0x1A ends the file; the last line needs no line end. The file is read
// in large blocks, and a line may be of any length.
// False when the file is missing, cannot be opened, or a read fails; after a
// failed read every line completed before the failure has been handed on, the
// line cut by it has not.
bool JwwReadLines(const std::filesystem::path& path, JwwLineSink sink, void* context);
