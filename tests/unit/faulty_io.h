// The real files through the library's file seam, failing at the steps a
// test chooses: a step (create, open in place, write, flush, close, rename,
// remove, read) on the temporary file or on the exchange file itself, at its
// n-th call or at every call, with a chosen system error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "jww/internal/file_io.h"

class TFaultyIo : public TJwwStdFileIo {
 public:
  enum Step { kCreate, kOpenInPlace, kWrite, kFlush, kClose, kRename, kRemove, kRead, kSteps };
  // Where a step works: on a temporary file (a name ending in ".tmp") or on
  // the exchange file.
  enum Where { kTemp, kExchange };
  struct Fault {
    Step step;
    Where where;
    int at = 0;  // the 1-based call that fails; 0: every call
  };

  std::vector<Fault> faults;
  std::error_code code = std::make_error_code(std::errc::io_error);
  std::vector<std::uint64_t> randoms;  // handed out first by Random()
  std::size_t readLimit = 0;           // with a read fault: bytes delivered before it
  bool outOfMemory = false;            // with a read fault: the read after them throws bad_alloc
  int calls[kSteps][2] = {};

  void Reset() {
    faults.clear();
    randoms.clear();
    readLimit = 0;
    outOfMemory = false;
    readBytes_ = 0;
    for (auto& c : calls) c[0] = c[1] = 0;
    next_ = 0;
  }
  int Calls(Step s, Where w) const { return calls[s][w]; }

  bool CreateNew(const std::filesystem::path& p) override {
    writing_ = Of(p);
    return Hit(kCreate, writing_) ? Fail(code) : TJwwStdFileIo::CreateNew(p);
  }
  bool OpenInPlace(const std::filesystem::path& p) override {
    writing_ = Of(p);
    return Hit(kOpenInPlace, writing_) ? Fail(code) : TJwwStdFileIo::OpenInPlace(p);
  }
  bool Write(const char* data, std::size_t size) override {
    if (Hit(kWrite, writing_)) {
      TJwwStdFileIo::Write(data, size / 2);  // part of it reaches the disk
      return Fail(code);
    }
    return TJwwStdFileIo::Write(data, size);
  }
  bool Flush() override { return Hit(kFlush, writing_) ? Fail(code) : TJwwStdFileIo::Flush(); }
  bool CloseWrite() override {
    const bool ok = TJwwStdFileIo::CloseWrite();  // closed either way
    return Hit(kClose, writing_) ? Fail(code) : ok;
  }
  bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return Hit(kRename, Of(from)) ? Fail(code) : TJwwStdFileIo::Rename(from, to);
  }
  bool Remove(const std::filesystem::path& p) override {
    return Hit(kRemove, Of(p)) ? Fail(code) : TJwwStdFileIo::Remove(p);
  }
  bool Read(char* buf, std::size_t size, std::size_t& got) override {
    bool armed = false;
    for (const Fault& f : faults) armed = armed || f.step == kRead;
    if (!armed) return TJwwStdFileIo::Read(buf, size, got);
    if (outOfMemory && readBytes_ >= readLimit) throw std::bad_alloc();
    if (readBytes_ + size > readLimit) size = readLimit - readBytes_;
    const bool ok = TJwwStdFileIo::Read(buf, size, got);
    readBytes_ += got;
    return ok && (readBytes_ < readLimit || outOfMemory) ? true : Fail(code);
  }
  std::uint64_t Random() override {
    if (next_ < randoms.size()) return randoms[next_++];
    return TJwwStdFileIo::Random();
  }

 private:
  static Where Of(const std::filesystem::path& p) {
    const std::string n = p.filename().string();
    return n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0 ? kTemp : kExchange;
  }
  bool Hit(Step s, Where w) {
    const int n = ++calls[s][w];
    for (const Fault& f : faults) {
      if (f.step == s && f.where == w && (f.at == 0 || f.at == n)) return true;
    }
    return false;
  }

  Where writing_ = kExchange;
  std::size_t readBytes_ = 0;
  std::size_t next_ = 0;
};
