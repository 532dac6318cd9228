// The real file access, and the line reader that every exchange-file read
// goes through.
#include "file_io.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Real files. The streams are used without exceptions enabled, and every
// call is also guarded, so that nothing leaves these routines.

bool TJwwStdFileIo::Exists(const fs::path& path) {
  std::error_code ec;
  bool found = fs::exists(path, ec);
  return found && !ec;
}

std::uintmax_t TJwwStdFileIo::SizeHint(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

bool TJwwStdFileIo::OpenRead(const fs::path& path) {
  try {
    if (in_.is_open()) in_.close();
    in_.clear();
    in_.open(path, std::ios::in | std::ios::binary);
    return in_.is_open();
  } catch (...) {
    return false;
  }
}

bool TJwwStdFileIo::Read(char* buf, std::size_t size, std::size_t& got) {
  got = 0;
  try {
    in_.read(buf, static_cast<std::streamsize>(size));
    got = static_cast<std::size_t>(in_.gcount());
    // A short read at the end of the file sets eof and fail; only bad()
    // reports an input error.
    return !in_.bad();
  } catch (...) {
    return false;
  }
}

void TJwwStdFileIo::CloseRead() {
  try {
    in_.close();
    in_.clear();
  } catch (...) {
  }
}

bool TJwwStdFileIo::OpenWrite(const fs::path& path) {
  try {
    if (out_.is_open()) out_.close();
    out_.clear();
    out_.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    return out_.is_open();
  } catch (...) {
    return false;
  }
}

bool TJwwStdFileIo::Write(const char* data, std::size_t size) {
  try {
    out_.write(data, static_cast<std::streamsize>(size));
    return out_.good();
  } catch (...) {
    return false;
  }
}

bool TJwwStdFileIo::Flush() {
  try {
    out_.flush();
    return out_.good();
  } catch (...) {
    return false;
  }
}

bool TJwwStdFileIo::CloseWrite() {
  try {
    out_.close();
    bool ok = !out_.fail();
    out_.clear();
    return ok;
  } catch (...) {
    return false;
  }
}

bool TJwwStdFileIo::Rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

bool TJwwStdFileIo::Remove(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);  // false without error when nothing was there
  return !ec;
}

// ---------------------------------------------------------------------------

namespace {

TJwwStdFileIo& RealFileIo() {
  static TJwwStdFileIo real;
  return real;
}

TJwwFileIo* CurrentIo = nullptr;

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

std::size_t Size(const char* from, const char* to) {
  return static_cast<std::size_t>(to - from);
}

// The first LF or CR in [p, e), or e. Eight bytes at a time: a byte equal
// to LF or CR becomes zero after the xor, and the lowest zero byte of a word
// is found exactly by the borrow trick (higher ones may be false alarms,
// which are never looked at).
const char* FindLineEnd(const char* p, const char* e) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (e - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      const std::uint64_t lf = v ^ (kOnes * '\n');
      const std::uint64_t cr = v ^ (kOnes * '\r');
      const std::uint64_t hit = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs;
      if (hit != 0) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p < e && *p != '\n' && *p != '\r') ++p;
  return p;
}

// Hands one line to the sink without its CRs: a CR before the LF belongs to
// the line end, and any other CR is a lone one, which the format drops.
void EmitLine(const char* begin, const char* end, std::string& clean, JwwLineSink sink,
              void* context) {
  if (end > begin && end[-1] == '\r') --end;
  const auto size = static_cast<std::size_t>(end - begin);
  if (size == 0 || std::memchr(begin, '\r', size) == nullptr) {
    sink(context, std::string_view(begin, size));
    return;
  }
  clean.clear();
  for (const char* p = begin; p < end; ++p) {
    if (*p != '\r') clean.push_back(*p);
  }
  sink(context, clean);
}

}  // namespace

TJwwFileIo& JwwFileIo() {
  return CurrentIo != nullptr ? *CurrentIo : RealFileIo();
}

void JwwSetFileIo(TJwwFileIo* io) {
  CurrentIo = io;
}

bool JwwReadLines(const fs::path& path, JwwLineSink sink, void* context) {
  TJwwFileIo& io = JwwFileIo();
  if (!io.Exists(path)) return false;
  if (!io.OpenRead(path)) return false;
  bool ok = true;
  try {
    auto buf = std::make_unique_for_overwrite<char[]>(kReadBlock);
    std::string carry;  // the start of a line that crosses a block boundary
    std::string clean;  // a line with its lone CRs dropped
    bool end = false;
    while (!end) {
      std::size_t got = 0;
      if (!io.Read(buf.get(), kReadBlock, got)) {
        ok = false;
        end = true;
      } else if (got == 0) {
        end = true;
      }
      if (got > kReadBlock) got = kReadBlock;
      const char* p = buf.get();
      const char* e = p + got;
      if (const void* sub = std::memchr(p, 0x1A, got)) {
        e = static_cast<const char*>(sub);
        end = true;
      }
      if (!carry.empty() && p < e) {
        // The end of the line that the last block began.
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', Size(p, e)));
        if (lf == nullptr) {
          carry.append(p, e);
          p = e;
        } else {
          carry.append(p, lf);
          EmitLine(carry.data(), carry.data() + carry.size(), clean, sink, context);
          carry.clear();
          p = lf + 1;
        }
      }
      while (p < e) {
        const char* x = FindLineEnd(p, e);
        if (x != e && *x == '\n') {  // LF
          sink(context, std::string_view(p, Size(p, x)));
          p = x + 1;
          continue;
        }
        if (x + 1 < e && x[1] == '\n') {  // CR LF
          sink(context, std::string_view(p, Size(p, x)));
          p = x + 2;
          continue;
        }
        // A lone CR, or a line that goes on in the next block.
        const auto* lf =
            x == e ? nullptr : static_cast<const char*>(std::memchr(x, '\n', Size(x, e)));
        if (lf == nullptr) {
          carry.append(p, e);
          break;
        }
        EmitLine(p, lf, clean, sink, context);
        p = lf + 1;
      }
    }
    // The last line needs no line end; a line cut by a failed read is lost.
    if (ok && !carry.empty())
      EmitLine(carry.data(), carry.data() + carry.size(), clean, sink, context);
  } catch (...) {
    ok = false;
  }
  io.CloseRead();
  return ok;
}
