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

#include "app/Unit1.h"
#include "dialog_folder.h"
#include "faulty_io.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/file_io.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;
namespace hl = ui::headless;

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

  TFaultyIo io_;
};

// OK streams its output to the temporary file, Cancel and the close box
// write "hq" held whole: what the file holds after each step fails.
TEST_F(FaultProgram, FailedWriteLeavesTheAnswerHqOrNoFileOnEveryEnding) {
  using F = TFaultyIo;
  const std::string selection = Selection(200000);
  WriteFile(selection);
  RunDialog({hl::PressEnter()});
  const std::string answer = ReadFile();
  ASSERT_GT(answer.size(), selection.size() / 2);

  struct Ending {
    const char* name;
    hl::Step step;
  };
  const Ending endings[] = {
      {"OK", hl::PressEnter()}, {"Cancel", hl::Click("Button2")}, {"close box", hl::CloseBox()}};
  struct Fault {
    const char* name;
    std::vector<F::Fault> faults;
    const char* ok;      // what OK leaves; nullptr: the answer
    const char* cancel;  // what Cancel and the close box leave
  };
  const Fault faults[] = {
      {"nothing", {}, nullptr, "hq\r\n"},
      {"create temp", {{F::kCreate, F::kTemp}}, nullptr, "hq\r\n"},
      {"first write", {{F::kWrite, F::kTemp, 1}}, "", "hq\r\n"},
      {"second write", {{F::kWrite, F::kTemp, 2}}, "", "hq\r\n"},
      {"flush", {{F::kFlush, F::kTemp}}, "", "hq\r\n"},
      {"close", {{F::kClose, F::kTemp}}, "", "hq\r\n"},
      {"rename", {{F::kRename, F::kTemp}}, "", "hq\r\n"},
      {"rename, remove", {{F::kRename, F::kTemp}, {F::kRemove, F::kExchange}}, "hq\r\n", "hq\r\n"},
      {"create temp, in place", {{F::kCreate, F::kTemp}, {F::kOpenInPlace, F::kExchange}}, "", ""},
  };
  for (const Ending& e : endings) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(e.name) + ", failing at " + f.name);
      WriteFile(selection);
      io_.Reset();
      io_.faults = f.faults;
      const hl::Result& r = RunDialog({e.step});
      ExpectEndedNormally(r);
      const char* want = std::string(e.name) == "OK" ? f.ok : f.cancel;
      if (want == nullptr) {
        EXPECT_TRUE(ReadFile() == answer);
      } else if (*want == 0) {
        EXPECT_EQ(FolderContents(), std::vector<std::string>{});
      } else {
        EXPECT_EQ(ReadFile(), want);
      }
      // Never a temporary file left behind.
      for (const std::string& name : FolderContents()) EXPECT_EQ(name, "JWC_TEMP.TXT");
      // The answer in place is a success; anything else is reported.
      const bool delivered =
          want == nullptr || (std::string(e.name) != "OK" && std::string(want) == "hq\r\n");
      if (delivered) {
        EXPECT_EQ(exitCode_, 0);
        EXPECT_TRUE(r.Messages.empty());
      } else {
        ExpectReported(r, TForm1::ExitWriteFailed, "書けませんでした。", io_.code.message());
      }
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
    io_.Reset();
    io_.faults = {{TFaultyIo::kRead, TFaultyIo::kExchange}};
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
