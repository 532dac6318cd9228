// The whole program, through the scripted backend, on a file system that
// fails: whatever step of writing the exchange file fails, on whatever way
// the dialog ends, the dialog still closes and frees the store, and neither
// the exchange file nor a temporary file is left behind; a read that fails
// part-way ends like Cancel, whatever the user chose. Every failure ends
// with a non-zero exit status and one message that names the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "JwwGaibu.h"
#include "Unit1.h"
#include "dialog_folder.h"
#include "file_io.h"
#include "headless/headless.h"

namespace {

namespace fs = std::filesystem;
namespace hl = ui::headless;

// The real files, failing at one chosen step.
class FailingIo : public TJwwStdFileIo {
 public:
  enum class Step { None, OpenWrite, Write, Flush, CloseWrite, Rename, Read };
  Step fail = Step::None;
  int failWriteAt = 0;        // 1-based Write call that fails
  std::size_t readLimit = 0;  // with Step::Read: bytes delivered before the failure

  int writes = 0;
  std::size_t readBytes = 0;

  bool OpenWrite(const fs::path& p) override {
    return fail != Step::OpenWrite && TJwwStdFileIo::OpenWrite(p);
  }
  bool Write(const char* data, std::size_t size) override {
    if (fail == Step::Write && ++writes == failWriteAt) {
      TJwwStdFileIo::Write(data, size / 2);  // part of it reaches the disk
      return false;
    }
    if (fail != Step::Write) ++writes;
    return TJwwStdFileIo::Write(data, size);
  }
  bool Flush() override { return TJwwStdFileIo::Flush() && fail != Step::Flush; }
  bool CloseWrite() override { return TJwwStdFileIo::CloseWrite() && fail != Step::CloseWrite; }
  bool Rename(const fs::path& from, const fs::path& to) override {
    return fail != Step::Rename && TJwwStdFileIo::Rename(from, to);
  }
  bool Read(char* buf, std::size_t size, std::size_t& got) override {
    if (fail != Step::Read) return TJwwStdFileIo::Read(buf, size, got);
    if (readBytes + size > readLimit) size = readLimit - readBytes;
    const bool ok = TJwwStdFileIo::Read(buf, size, got);
    readBytes += got;
    return ok && readBytes < readLimit;
  }
};

// A circle and `n` segments outside it, each line 17 bytes; the written
// selection runs to about 17 * n bytes, several write blocks for n = 200000.
constexpr std::size_t kHead = 11;  // "ci 0 0 10\r\n"
constexpr std::size_t kLine = 17;  // "20 1000 30 1000\r\n"
std::string Selection(int n) {
  std::string f = "ci 0 0 10\r\n";
  for (int i = 0; i < n; ++i) {
    const std::string v = std::to_string(1000 + i % 9000);
    f += "20 " + v + " 30 " + v + "\r\n";
  }
  return f;
}

class FaultProgram : public DialogFolder {
 protected:
  FaultProgram() : DialogFolder("jww-fault-program-") {}
  void SetUp() override {
    DialogFolder::SetUp();
    JwwSetFileIo(&io_);
  }
  void TearDown() override {
    JwwSetFileIo(nullptr);
    DialogFolder::TearDown();
  }

  // The dialog closed and the store was freed.
  static void ExpectEndedNormally(const hl::Result& r) {
    EXPECT_TRUE(r.Closed);
    // Closing is the last thing, but for the message it may show.
    std::vector<std::string> events = r.Events;
    if (!events.empty() && events.back() == "Message") events.pop_back();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Close");
    EXPECT_EQ(Jww.RefCount, 0);
    EXPECT_EQ(Jww.Out.Count(), 0);
    EXPECT_EQ(Jww.Lines.Capacity(), 0);
    EXPECT_TRUE(Jww.LyState.empty());
  }

  // One message, after the file was dealt with, naming the file, what
  // failed and why; and the exit status that goes with it.
  void ExpectReported(const hl::Result& r, int exitCode, const std::string& failed,
                      const std::string& reason) {
    EXPECT_EQ(exitCode_, exitCode);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Events.back(), "Message");
    EXPECT_EQ(r.Messages[0].Caption, "ソミレク");
    const std::string& text = r.Messages[0].Text;
    EXPECT_NE(text.find("JWC_TEMP.TXT を" + failed), std::string::npos) << text;
    EXPECT_NE(text.find(File().string()), std::string::npos) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
  }

  FailingIo io_;
};

TEST_F(FaultProgram, FailedWriteLeavesNoFileOnEveryEnding) {
  using Step = FailingIo::Step;
  const std::string selection = Selection(200000);

  // How many blocks OK writes, with nothing failing.
  WriteFile(selection);
  io_ = FailingIo{};
  RunDialog({hl::PressEnter()});
  const int blocks = io_.writes;
  ASSERT_GE(blocks, 3);
  ASSERT_GT(ReadFile().size(), selection.size() / 2);

  struct Ending {
    const char* name;
    hl::Step step;
  };
  const Ending endings[] = {
      {"OK", hl::PressEnter()}, {"Cancel", hl::Click("Button2")}, {"close box", hl::CloseBox()}};
  struct Fault {
    std::string name;
    Step step;
    int writeAt;
  };
  std::vector<Fault> faults = {{"open", Step::OpenWrite, 0},
                               {"flush", Step::Flush, 0},
                               {"close", Step::CloseWrite, 0},
                               {"rename", Step::Rename, 0}};
  for (int w = 1; w <= blocks; ++w)
    faults.push_back({"write " + std::to_string(w), Step::Write, w});

  for (const Ending& e : endings) {
    for (const Fault& f : faults) {
      // Cancel and the close box write "hq" in one block.
      if (f.step == Step::Write && f.writeAt > 1 && std::string(e.name) != "OK") continue;
      SCOPED_TRACE(std::string(e.name) + ", failing at " + f.name);
      WriteFile(selection);
      io_ = FailingIo{};
      io_.fail = f.step;
      io_.failWriteAt = f.writeAt;
      const hl::Result& r = RunDialog({e.step});
      ExpectEndedNormally(r);
      EXPECT_EQ(FolderContents(), std::vector<std::string>{});
      ExpectReported(r, TForm1::ExitWriteFailed, "書けませんでした。",
                     std::make_error_code(std::errc::io_error).message());
    }
  }
}

// The read stops inside line 501 of the segments: whatever the user does,
// the host gets "hq" (never the first 500 segments as the whole selection),
// and is told the file could not be read.
TEST_F(FaultProgram, FailedReadEndsLikeCancel) {
  struct Ending {
    const char* name;
    std::vector<hl::Step> steps;
  } const endings[] = {
      {"OK", {hl::PressEnter()}},
      {"item 1 and OK", {hl::Choose("RadioGroup1", 1), hl::Click("Button1")}},
      {"Cancel", {hl::Click("Button2")}},
      {"close box", {hl::CloseBox()}},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    WriteFile(Selection(2000));
    io_ = FailingIo{};
    io_.fail = FailingIo::Step::Read;
    io_.readLimit = kHead + 500 * kLine + 5;
    const hl::Result& r = RunDialog(e.steps);
    ExpectEndedNormally(r);
    EXPECT_EQ(ReadFile(), "hq\r\n");
    ExpectReported(r, TForm1::ExitReadFailed, "読めませんでした。",
                   std::make_error_code(std::errc::io_error).message());
  }
}

// The same through real files: a folder named JWC_TEMP.TXT is there but
// cannot be read, and, holding a file, is not replaced either. One message
// tells both; the folder and what it holds stay.
TEST_F(FaultProgram, FolderInPlaceOfTheFileIsReportedOnce) {
  fs::create_directory(File());
  std::ofstream(File() / "keep") << "x";
  const hl::Result& r = RunDialog({hl::PressEnter()});
  ExpectEndedNormally(r);
  ExpectReported(r, TForm1::ExitReadFailed | TForm1::ExitWriteFailed, "読めませんでした。",
                 std::make_error_code(std::errc::is_a_directory).message());
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_NE(r.Messages[0].Text.find("JWC_TEMP.TXT を書けませんでした。"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(File()));
  EXPECT_TRUE(fs::exists(File() / "keep"));
}

}  // namespace
