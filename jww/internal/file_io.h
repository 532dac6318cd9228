// The file access of the exchange-file library, behind one small interface.
//
// Every byte the library reads or writes goes through the TJwwFileIo in
// force, so that tests can put an implementation in place that fails at a
// chosen step (open, create, the n-th write, flush, close, rename, remove, a
// read part-way). The real implementation (file_io.cpp, the library's one
// unit that calls the system) works on the system's own file handles:
// nothing here throws, and every failing step leaves the system's reason in
// LastError().
//
// One file is open for reading and one for writing at most. The file being
// written may stay open from the first full block of the output list until
// JwwWriteFile puts it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

class TJwwFileIo {
 public:
  virtual ~TJwwFileIo() = default;

  // Is there a file (or anything else) at `path`? False also when that
  // cannot be told; LastError() then holds why (it stays empty for "no").
  virtual bool Exists(const std::filesystem::path& path) = 0;

  // The size in bytes of the file at `path`, or 0 when it is not known. Only
  // a hint: the reader picks its way of working by it.
  virtual std::uintmax_t SizeHint(const std::filesystem::path& path) = 0;

  // Opens `path` for reading. False when it cannot be opened.
  virtual bool OpenRead(const std::filesystem::path& path) = 0;
  // Reads up to `size` bytes into `buf` and sets `got` to the number read;
  // fewer than `size` only at the end of the file. True with got == 0 at the
  // end. False on an input error; the `got` bytes before it are still valid.
  virtual bool Read(char* buf, std::size_t size, std::size_t& got) = 0;
  virtual void CloseRead() = 0;

  // Creates a new file at `path` for writing, exclusively: fails when
  // anything at all is there (a file, a directory, a link, dangling or not),
  // with LastError() == std::errc::file_exists, and never writes through a
  // link. The new file has the permissions the user's settings give.
  virtual bool CreateNew(const std::filesystem::path& path) = 0;
  // Opens the file at `path` for writing from its start, creating it when
  // missing and dropping its content otherwise; never through a link, and
  // never into a link's own data (a link there is a failure).
  virtual bool OpenInPlace(const std::filesystem::path& path) = 0;
  // Writes all `size` bytes, or returns false.
  virtual bool Write(const char* data, std::size_t size) = 0;
  // Hands what was written to the system.
  virtual bool Flush() = 0;
  // Closes the file; false when closing failed. The file is closed either way.
  virtual bool CloseWrite() = 0;
  // Sets aside room on the disk for about `bytes` of the file being
  // written, which then need not be found block by block as the writes come;
  // its length and content stay what is written, and CloseWrite gives back
  // what was not used. Only a courtesy: never a failure, and nothing where
  // the system has no such call.
  virtual void Reserve(std::uintmax_t bytes) { (void)bytes; }
  // Gives the file being written the permissions of the plain file at
  // `like` (POSIX: its read and write bits for owner, group and others, and
  // its owner and group where the system lets us give them), so
  // that the file that replaces it keeps the user's settings. Nothing when
  // there is no such file, or on Windows, where the new file's settings come
  // from its folder as the old one's did. Only a courtesy: never a failure.
  virtual void KeepPermissions(const std::filesystem::path& like) { (void)like; }

  // Is there a file at `path` that its owner marked read-only (POSIX: no
  // write permission; Windows: the read-only attribute)? A missing file, a
  // directory or a link is not. When it is, LastError() holds the system's
  // reason for refusing to write it (EACCES, ERROR_ACCESS_DENIED).
  virtual bool ReadOnly(const std::filesystem::path& path) = 0;
  // Renames the file `from` to `to`, replacing a file (or the link itself)
  // at `to`; never a directory.
  virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Removes the entry at `path`, the link itself for a link, never a
  // directory; true when nothing is left there.
  virtual bool Remove(const std::filesystem::path& path) = 0;
  // Removes `path` only when it is a plain file (not a link, not a
  // directory); true when it did.
  virtual bool RemoveRegular(const std::filesystem::path& path) = 0;
  // The names of the entries in `folder` (none when it cannot be listed).
  virtual std::vector<std::filesystem::path> Names(const std::filesystem::path& folder) = 0;
  // 64 unpredictable bits, for names nobody can plant in advance.
  virtual std::uint64_t Random() = 0;

  // The system's reason for the last step that failed.
  const std::error_code& LastError() const { return error_; }
  void ClearError() { error_.clear(); }
  // Notes why a step failed (a step of its own, or a caller's that failed
  // without a system call, such as running out of memory); returns false
  // for the step to return.
  bool Fail(std::error_code ec) {
    error_ = ec ? ec : std::make_error_code(std::errc::io_error);
    return false;
  }

 private:
  std::error_code error_;
};

// The real files. Tests derive from it to fail one step and pass the rest.
class TJwwStdFileIo : public TJwwFileIo {
 public:
  TJwwStdFileIo() = default;
  TJwwStdFileIo(const TJwwStdFileIo&) = delete;
  TJwwStdFileIo& operator=(const TJwwStdFileIo&) = delete;
  ~TJwwStdFileIo() override;

  bool Exists(const std::filesystem::path& path) override;
  std::uintmax_t SizeHint(const std::filesystem::path& path) override;
  bool OpenRead(const std::filesystem::path& path) override;
  bool Read(char* buf, std::size_t size, std::size_t& got) override;
  void CloseRead() override;
  bool CreateNew(const std::filesystem::path& path) override;
  bool OpenInPlace(const std::filesystem::path& path) override;
  bool Write(const char* data, std::size_t size) override;
  bool Flush() override;
  bool CloseWrite() override;
  void Reserve(std::uintmax_t bytes) override;
  void KeepPermissions(const std::filesystem::path& like) override;
  bool ReadOnly(const std::filesystem::path& path) override;
  bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  bool Remove(const std::filesystem::path& path) override;
  bool RemoveRegular(const std::filesystem::path& path) override;
  std::vector<std::filesystem::path> Names(const std::filesystem::path& folder) override;
  std::uint64_t Random() override;

 private:
  bool OpenWrite(const std::filesystem::path& path, bool exclusive);

  // The system's handles (a descriptor, or a Windows HANDLE); -1 when closed.
  std::intptr_t in_ = -1;
  std::intptr_t out_ = -1;
  bool reserved_ = false;  // Reserve set room aside for the file being written
  std::uint64_t random_ = 0;
};

// The implementation in force; never null.
TJwwFileIo& JwwFileIo();
// Puts `io` in force; nullptr restores the real files. The caller keeps
// ownership and keeps `io` alive while it is in force.
void JwwSetFileIo(TJwwFileIo* io);
