// The real file access: every read and write of the exchange file and its
// temporary file goes through it (or through a test's replacement).
//
// This is the library's one unit that calls the system: the file calls it
// needs are those of POSIX or of Windows, chosen here and nowhere else.
#include "file_io.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Real files. Every call reports its failure through Fail() with the
// system's own error code and throws nothing.

namespace {

#ifdef _WIN32
std::error_code SystemError(DWORD e) {
  return std::error_code(static_cast<int>(e), std::system_category());
}
std::error_code LastSystemError() {
  return SystemError(::GetLastError());
}
// One call's share of a read or write: a DWORD's worth at most.
DWORD Chunk(std::size_t size) {
  return size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
}
HANDLE H(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}
std::intptr_t Keep(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h);
}
bool IsMissing(DWORD e) {
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

// The full path of what `h` has open, as the system resolved it; empty when
// it cannot tell.
std::wstring FinalPath(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.assign(n + 1, L'\0');
  }
  return {};
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Is the file open in `h` the entry at `path` itself, and not a file that a
// link there leads to? Windows shows a link as a reparse point, and `h`,
// opened with FILE_FLAG_OPEN_REPARSE_POINT, is then the link's own (which
// `links` says may be used). Some systems that run Windows programs show a
// link as the file it leads to, and open that: only the final path of the
// open file, against that of the folder, tells. True when it cannot be told.
bool IsEntryItself(HANDLE h, const fs::path& path, bool links) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return links;
  const std::wstring file = FinalPath(h);
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(L".");
  const HANDLE dir =
      ::CreateFileW(parent.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return true;
  std::wstring folder = FinalPath(dir);
  ::CloseHandle(dir);
  if (file.empty() || folder.empty()) return true;
  if (folder.back() != L'\\') folder += L'\\';
  return SameName(file, folder + path.filename().wstring());
}

// Removes the entry at `path` (`links`: a link itself too), never a
// directory, never what a link leads to: opened as itself, checked, and
// deleted through that handle. ERROR_SUCCESS when it was removed, else the
// system's error (ERROR_FILE_NOT_FOUND when nothing is there).
DWORD RemoveEntry(const fs::path& path, bool links) {
  const HANDLE h = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  DWORD e = ERROR_SUCCESS;
  if (!IsEntryItself(h, path, links)) {
    e = ERROR_CANT_ACCESS_FILE;
  } else {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)) {
      e = ::GetLastError();
    }
  }
  ::CloseHandle(h);
  return e;
}
#else
std::error_code LastSystemError() {
  return std::error_code(errno, std::system_category());
}
#endif

}  // namespace

TJwwStdFileIo::~TJwwStdFileIo() {
  CloseRead();
  if (out_ != -1) CloseWrite();
}

bool TJwwStdFileIo::Exists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec && st.type() != fs::file_type::not_found) return Fail(ec);
  return fs::exists(st);
}

std::uintmax_t TJwwStdFileIo::SizeHint(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

bool TJwwStdFileIo::OpenRead(const fs::path& path) {
  CloseRead();
#ifdef _WIN32
  in_ = Keep(::CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
#else
  do {
    in_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (in_ == -1 && errno == EINTR);
#endif
  return in_ != -1 || Fail(LastSystemError());
}

bool TJwwStdFileIo::Read(char* buf, std::size_t size, std::size_t& got) {
  got = 0;
  if (in_ == -1) return Fail(std::make_error_code(std::errc::bad_file_descriptor));
  while (got < size) {
#ifdef _WIN32
    DWORD n = 0;
    if (!::ReadFile(H(in_), buf + got, Chunk(size - got), &n, nullptr))
      return Fail(LastSystemError());
#else
    const ssize_t n = ::read(static_cast<int>(in_), buf + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(LastSystemError());
    }
#endif
    if (n == 0) break;  // the end of the file
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void TJwwStdFileIo::CloseRead() {
  if (in_ == -1) return;
#ifdef _WIN32
  ::CloseHandle(H(in_));
#else
  ::close(static_cast<int>(in_));
#endif
  in_ = -1;
}

bool TJwwStdFileIo::OpenWrite(const fs::path& path, bool exclusive) {
  if (out_ != -1) CloseWrite();
#ifdef _WIN32
  // CREATE_NEW fails on any existing name. A reparse point (a link) is
  // opened as itself, never followed; in place it is then refused, since
  // the host would still read through the link whatever its own data held.
  // In place the file is opened as it is and cut to nothing afterwards:
  // CREATE_ALWAYS would truncate a link's own data and keep the link.
  // A read-only file cannot be opened for writing at all. The attributes
  // are read back through the handle (GENERIC_WRITE alone does not allow it).
  out_ = Keep(::CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                            nullptr, exclusive ? CREATE_NEW : OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (out_ == -1) {
    const DWORD e = ::GetLastError();
    // A directory of that name answers "access denied": it is a taken name.
    if (exclusive && (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ||
                      (e == ERROR_ACCESS_DENIED &&
                       ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES))) {
      return Fail(std::make_error_code(std::errc::file_exists));
    }
    return Fail(SystemError(e));
  }
  if (!exclusive) {
    DWORD e = ERROR_SUCCESS;
    if (!IsEntryItself(H(out_), path, false)) {
      e = ERROR_CANT_ACCESS_FILE;
    } else if (!::SetEndOfFile(H(out_))) {
      e = ::GetLastError();
    }
    if (e != ERROR_SUCCESS) {
      ::CloseHandle(H(out_));
      out_ = -1;
      return Fail(SystemError(e));
    }
  }
#else
  // Mode 0666: the user's umask takes off what they do not want.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  do {
    out_ = ::open(path.c_str(), flags, 0666);
  } while (out_ == -1 && errno == EINTR);
  if (out_ == -1) {
    if (exclusive && errno == EEXIST) return Fail(std::make_error_code(std::errc::file_exists));
    return Fail(LastSystemError());
  }
#endif
  return true;
}

bool TJwwStdFileIo::CreateNew(const fs::path& path) {
  return OpenWrite(path, true);
}

bool TJwwStdFileIo::OpenInPlace(const fs::path& path) {
  return OpenWrite(path, false);
}

bool TJwwStdFileIo::Write(const char* data, std::size_t size) {
  if (out_ == -1) return Fail(std::make_error_code(std::errc::bad_file_descriptor));
  while (size > 0) {
#ifdef _WIN32
    DWORD n = 0;
    if (!::WriteFile(H(out_), data, Chunk(size), &n, nullptr)) return Fail(LastSystemError());
#else
    const ssize_t n = ::write(static_cast<int>(out_), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(LastSystemError());
    }
#endif
    if (n == 0) return Fail(std::make_error_code(std::errc::no_space_on_device));
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TJwwStdFileIo::Flush() {
  // Every Write went straight to the system; nothing is held here.
  return out_ != -1 || Fail(std::make_error_code(std::errc::bad_file_descriptor));
}

bool TJwwStdFileIo::CloseWrite() {
  if (out_ == -1) return true;
#ifdef _WIN32
  const bool ok = ::CloseHandle(H(out_)) != 0;
#else
#if defined(__linux__)
  if (reserved_) {
    // Cutting the file to its own length gives back the room beyond it
    // (ext4 and the others free the blocks set aside past the end there).
    struct stat st;
    if (::fstat(static_cast<int>(out_), &st) == 0 &&
        ::ftruncate(static_cast<int>(out_), st.st_size) != 0) {
      // The room stays the file's: only disk space.
    }
  }
#endif
  const bool ok = ::close(static_cast<int>(out_)) == 0;  // closed even when it fails
#endif
  const std::error_code ec = ok ? std::error_code() : LastSystemError();
  out_ = -1;
  reserved_ = false;
  return ok || Fail(ec);
}

void TJwwStdFileIo::Reserve(std::uintmax_t bytes) {
#if defined(__linux__)
  // Blocks set aside past the end (FALLOC_FL_KEEP_SIZE): the length stays
  // the bytes written. A write into them only marks them written, where a
  // write past the end has the file system find and count each block.
  if (out_ == -1 || bytes == 0 || bytes > static_cast<std::uintmax_t>(INT64_MAX)) return;
  reserved_ = true;  // also after a failure part-way, which may leave some
  if (::fallocate(static_cast<int>(out_), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0) {
    // No such call on this file system, or no room: the writes find it.
  }
#else
  (void)bytes;
#endif
}

void TJwwStdFileIo::KeepPermissions(const fs::path& like) {
#ifdef _WIN32
  (void)like;
#else
  struct stat st;
  if (out_ == -1 || ::lstat(like.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const int fd = static_cast<int>(out_);
  // The owner and group too, where we may give them (the superuser may).
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Ours, then: the usual outcome for another user's file.
  }
  if (::fchmod(fd, st.st_mode & 0666) != 0) {
    // The permissions the new file was made with.
  }
#endif
}

bool TJwwStdFileIo::ReadOnly(const fs::path& path) {
  // When it is, LastError() gets the system's own reason, the one that
  // writing the file would meet.
#ifdef _WIN32
  const DWORD a = ::GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (a & FILE_ATTRIBUTE_READONLY) == 0) {
    return false;
  }
  Fail(SystemError(ERROR_ACCESS_DENIED));
  return true;
#else
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // No write bit at all is read-only for everyone, the superuser included.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
      (::access(path.c_str(), W_OK) == 0 || errno != EACCES)) {
    return false;
  }
  Fail(std::error_code(EACCES, std::system_category()));
  return true;
#endif
}

bool TJwwStdFileIo::Rename(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  // Fails on a directory, a read-only file or a file open elsewhere.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ||
         Fail(LastSystemError());
#else
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  // A file or a link at `to` changes places with `from` instead, and the
  // entry that now has the name `from`, the old one, is removed. The name
  // `to` holds the old file or the new one at every moment, as with
  // rename(), but the file system is not asked to replace a file by
  // renaming, which on ext4 starts writing the new file's blocks to disk
  // there and then (its guard for programs that replace a file without
  // fsync): the system writes them back later, as any written file, and
  // the rename costs what the removal of the old file costs. A kill before
  // the removal leaves the old file under our temporary name, which the
  // next run removes as a stale one. Anything else (no file there, a
  // directory, a file system without the exchange) takes rename().
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
      ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    if (::unlink(from.c_str()) == 0 || errno != EISDIR) return true;
    // A directory put at `to` after the look goes back where it was, and
    // rename() refuses it as it refuses any directory. Should even that
    // fail, the answer is in place.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) {
      return true;
    }
  }
#endif
  // rename() of a file never replaces a directory (EISDIR).
  return ::rename(from.c_str(), to.c_str()) == 0 || Fail(LastSystemError());
#endif
}

bool TJwwStdFileIo::Remove(const fs::path& path) {
#ifdef _WIN32
  // A file or a link itself, never a directory (which cannot be opened so).
  const DWORD e = RemoveEntry(path, true);
  return e == ERROR_SUCCESS || IsMissing(e) || Fail(SystemError(e));
#else
  // unlink() removes a file or a link itself, never a directory.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT || Fail(LastSystemError());
#endif
}

bool TJwwStdFileIo::RemoveRegular(const fs::path& path) {
#ifdef _WIN32
  const DWORD e = RemoveEntry(path, false);
  return e == ERROR_SUCCESS || Fail(SystemError(e));
#else
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Should the name have become a link meanwhile, unlink() removes the link.
  return ::unlink(path.c_str()) == 0 || Fail(LastSystemError());
#endif
}

std::vector<fs::path> TJwwStdFileIo::Names(const fs::path& folder) {
  std::vector<fs::path> names;
  try {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      names.push_back(it->path().filename());
    }
  } catch (...) {
    // Out of memory: the names found so far.
  }
  return names;
}

std::uint64_t TJwwStdFileIo::Random() {
  if (random_ == 0) {
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= reinterpret_cast<std::uintptr_t>(this);
    try {
      std::random_device rd;
      seed ^= (std::uint64_t{rd()} << 32) ^ rd();
    } catch (...) {
      // No system source: the clock and the address alone.
    }
    random_ = seed | 1;
  }
  // splitmix64
  std::uint64_t z = (random_ += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// ---------------------------------------------------------------------------

namespace {

TJwwStdFileIo& RealFileIo() {
  static TJwwStdFileIo real;
  return real;
}

// The file access put in force by JwwSetFileIo (a test's); null: the real
// files.
TJwwFileIo* CurrentIo = nullptr;

}  // namespace

TJwwFileIo& JwwFileIo() {
  return CurrentIo != nullptr ? *CurrentIo : RealFileIo();
}

void JwwSetFileIo(TJwwFileIo* io) {
  CurrentIo = io;
}
