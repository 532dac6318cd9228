// Faults of the file system, put in place through the library's file access
// seam: every failed write leaves neither the exchange file nor its
// temporary file, and a failed read keeps the lines completed before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "JwwGaibu.h"
#include "file_io.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The real files, failing at the steps a test chooses.
class FaultyIo : public TJwwStdFileIo {
 public:
  bool failOpenRead = false;
  bool failOpenWrite = false;
  int failWriteAt = 0;  // 1-based number of the failing Write call; 0 never
  bool failFlush = false;
  bool failCloseWrite = false;
  int failRenames = 0;         // this many Rename calls fail before one succeeds
  std::size_t failReadAt = 0;  // a read fails once this many bytes were read; 0 never

  int writes = 0;
  int renames = 0;
  std::size_t readBytes = 0;

  bool OpenRead(const fs::path& p) override { return !failOpenRead && TJwwStdFileIo::OpenRead(p); }
  bool Read(char* buf, std::size_t size, std::size_t& got) override {
    if (failReadAt != 0 && readBytes + size > failReadAt) size = failReadAt - readBytes;
    const bool ok = TJwwStdFileIo::Read(buf, size, got);
    readBytes += got;
    if (failReadAt != 0 && readBytes >= failReadAt) return false;
    return ok;
  }
  bool OpenWrite(const fs::path& p) override {
    return !failOpenWrite && TJwwStdFileIo::OpenWrite(p);
  }
  bool Write(const char* data, std::size_t size) override {
    ++writes;
    if (writes == failWriteAt) {
      // Half of the block reaches the disk, as when it fills up.
      TJwwStdFileIo::Write(data, size / 2);
      return false;
    }
    return TJwwStdFileIo::Write(data, size);
  }
  bool Flush() override { return TJwwStdFileIo::Flush() && !failFlush; }
  bool CloseWrite() override { return TJwwStdFileIo::CloseWrite() && !failCloseWrite; }
  bool Rename(const fs::path& from, const fs::path& to) override {
    ++renames;
    if (renames <= failRenames) return false;
    return TJwwStdFileIo::Rename(from, to);
  }
};

class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "JWC_TEMP.TXT";
    JwwInit();
    JwwSetFileIo(&io_);
  }
  void TearDown() override {
    JwwSetFileIo(nullptr);
    JwwDone();
  }
  void PutOld() { std::ofstream(path_, std::ios::binary) << "old exchange file\r\n"; }
  bool FolderEmpty() const { return fs::is_empty(dir_); }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // `count` entries of `size` bytes each, each its own; returns the file
  // they make.
  static std::string FillOut(int count, std::size_t size) {
    JwwClearOut();
    std::string file;
    for (int k = 0; k < count; ++k) {
      std::string entry = std::to_string(k);
      entry.resize(size, 'e');
      JwwOut(entry);
      file += entry + "\r\n";
    }
    return file;
  }

  FaultyIo io_;
  TTempFolder folder_{"jww_faults_"};
  const fs::path dir_ = folder_.Path();
  fs::path path_;
};

// Both ways of putting the file's blocks together: on the calling thread (a
// few thousand long entries) and on a helper thread beside it (many short
// ones).
TEST_F(FileFaults, EveryFailedWriteLeavesNoFile) {
  struct Case {
    const char* name;
    void (*arm)(FaultyIo&, int lastWrite);
  };
  const Case cases[] = {
      {"open", [](FaultyIo& io, int) { io.failOpenWrite = true; }},
      {"first write", [](FaultyIo& io, int) { io.failWriteAt = 1; }},
      {"third write", [](FaultyIo& io, int) { io.failWriteAt = 3; }},
      {"last write", [](FaultyIo& io, int last) { io.failWriteAt = last; }},
      {"flush", [](FaultyIo& io, int) { io.failFlush = true; }},
      {"close", [](FaultyIo& io, int) { io.failCloseWrite = true; }},
      {"rename", [](FaultyIo& io, int) { io.failRenames = 1000; }},
  };
  for (const auto& [count, size] : {std::pair{12000, 200}, std::pair{60000, 50}}) {
    SCOPED_TRACE(count);
    const std::string file = FillOut(count, static_cast<std::size_t>(size));
    io_ = FaultyIo{};
    ASSERT_TRUE(JwwWriteFile(path_));
    const int writes = io_.writes;
    ASSERT_GE(writes, 4);
    EXPECT_TRUE(Get(path_) == file);
    fs::remove(path_);
    for (const Case& c : cases) {
      for (const bool old : {false, true}) {
        if (old) PutOld();
        io_ = FaultyIo{};
        c.arm(io_, writes);
        EXPECT_FALSE(JwwWriteFile(path_)) << c.name << " old " << old;
        EXPECT_TRUE(FolderEmpty()) << c.name << " old " << old;
      }
    }
    EXPECT_EQ(io_.writes, writes);  // the rename case wrote everything first
  }
}

TEST_F(FileFaults, EmptyListFailuresLeaveNoFileEither) {
  for (int step = 0; step < 4; ++step) {
    PutOld();
    io_ = FaultyIo{};
    io_.failWriteAt = step == 0 ? 1 : 0;
    io_.failFlush = step == 1;
    io_.failCloseWrite = step == 2;
    io_.failOpenWrite = step == 3;
    EXPECT_FALSE(JwwWriteFile(path_)) << step;
    EXPECT_TRUE(FolderEmpty()) << step;
  }
}

// A system that will not rename over an existing file: the old file goes
// first, then the new one takes its name.
TEST_F(FileFaults, RenameRefusedOverAnExistingFileStillReplacesIt) {
  PutOld();
  io_.failRenames = 1;
  JwwOut("hd");
  EXPECT_TRUE(JwwWriteFile(path_));
  EXPECT_EQ(io_.renames, 2);
  EXPECT_EQ(Get(path_), "hd\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileFaults, ASuccessfulWriteAfterAFailedOne) {
  JwwOut("hd");
  io_.failFlush = true;
  EXPECT_FALSE(JwwWriteFile(path_));
  io_ = FaultyIo{};
  EXPECT_TRUE(JwwWriteFile(path_));
  EXPECT_EQ(Get(path_), "hd\r\n");
}

TEST_F(FileFaults, FailedOpenForReadingReadsNothing) {
  std::ofstream(path_, std::ios::binary) << "1 2 3 4\r\n";
  io_.failOpenRead = true;
  EXPECT_FALSE(JwwReadFile(path_));
  EXPECT_EQ(Jww.LineCount, 0);
}

// A read that fails part-way: the lines completed before the failure are in
// the store, the line it cut is not, nothing after it is read.
TEST_F(FileFaults, FailedReadKeepsTheLinesBeforeIt) {
  const std::size_t block = std::size_t{1} << 20;
  const std::string line = "1 2 3 4\r\n";  // 9 bytes
  std::string bytes;
  while (bytes.size() < 3 * block) bytes += line;
  std::ofstream(path_, std::ios::binary) << bytes;

  struct Case {
    const char* name;
    std::size_t failAt;  // bytes delivered before the failure
  };
  const Case cases[] = {
      {"inside a line of the first block", 9 * 1000 + 4},
      {"right after a line end", 9 * 1000},
      {"between a CR and its LF", 9 * 1000 - 1},
      {"in the second block", block + 9 * 7},
      {"at the first byte", 1},
  };
  for (const Case& c : cases) {
    JwwInit();
    io_ = FaultyIo{};
    io_.failReadAt = c.failAt;
    EXPECT_FALSE(JwwReadFile(path_)) << c.name;
    // A line counts once its LF arrived.
    EXPECT_EQ(Jww.LineCount, static_cast<int32_t>(c.failAt / line.size())) << c.name;
  }
}

}  // namespace
