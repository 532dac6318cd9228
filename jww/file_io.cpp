// The real file access, and the line reader that every exchange-file read
// goes through.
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
#endif

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Real files. Every call reports its failure through Fail() with the
// system's own error code and throws nothing.

namespace {

#ifdef _WIN32
std::error_code LastSystemError() {
  return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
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
    const std::size_t want = size - got;
    const DWORD ask = want > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(want);
    DWORD n = 0;
    if (!::ReadFile(H(in_), buf + got, ask, &n, nullptr)) return Fail(LastSystemError());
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
  // CREATE_NEW fails on any existing name; a reparse point (a link) is
  // opened as itself, never followed.
  out_ = Keep(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            exclusive ? CREATE_NEW : CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (out_ == -1) {
    const DWORD e = ::GetLastError();
    // A directory of that name answers "access denied": it is a taken name.
    if (exclusive && (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ||
                      (e == ERROR_ACCESS_DENIED &&
                       ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES))) {
      return Fail(std::make_error_code(std::errc::file_exists));
    }
    return Fail(std::error_code(static_cast<int>(e), std::system_category()));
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
    const DWORD ask = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!::WriteFile(H(out_), data, ask, &n, nullptr)) return Fail(LastSystemError());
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
  const bool ok = ::close(static_cast<int>(out_)) == 0;  // closed even when it fails
#endif
  const std::error_code ec = ok ? std::error_code() : LastSystemError();
  out_ = -1;
  return ok || Fail(ec);
}

bool TJwwStdFileIo::ReadOnly(const fs::path& path) {
#ifdef _WIN32
  const DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (a & FILE_ATTRIBUTE_READONLY) != 0;
#else
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // No write bit at all is read-only for everyone, the superuser included.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
#endif
}

bool TJwwStdFileIo::Rename(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
  // Fails on a directory, a read-only file or a file open elsewhere.
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0 ||
         Fail(LastSystemError());
#else
  // rename() of a file never replaces a directory (EISDIR).
  return ::rename(from.c_str(), to.c_str()) == 0 || Fail(LastSystemError());
#endif
}

bool TJwwStdFileIo::Remove(const fs::path& path) {
#ifdef _WIN32
  // DeleteFileW removes a file or a link itself, never a directory.
  if (::DeleteFileW(path.c_str())) return true;
  const DWORD e = ::GetLastError();
  return IsMissing(e) || Fail(std::error_code(static_cast<int>(e), std::system_category()));
#else
  // unlink() removes a file or a link itself, never a directory.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT || Fail(LastSystemError());
#endif
}

bool TJwwStdFileIo::RemoveRegular(const fs::path& path) {
#ifdef _WIN32
  const DWORD a = ::GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES ||
      (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  return ::DeleteFileW(path.c_str()) != 0 || Fail(LastSystemError());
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
