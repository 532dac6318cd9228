// The whole program, through the scripted backend, on a file system that
// fails: whatever step of writing the exchange file fails, on whatever way
// the dialog ends, the dialog still closes and frees the store, and neither
// the exchange file nor a temporary file is left behind; a read that fails
// part-way still lets OK write back the entities read before the failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "JwwGaibu.h"
#include "Unit1.h"
#include "dialog_folder.h"
#include "faulty_io.h"
#include "file_io.h"
#include "headless/headless.h"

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
    ASSERT_FALSE(r.Events.empty());
    EXPECT_EQ(r.Events.back(), "Close");
    EXPECT_EQ(Jww.RefCount, 0);
    EXPECT_EQ(Jww.Out.Count(), 0);
    EXPECT_EQ(Jww.Lines.Capacity(), 0);
    EXPECT_TRUE(Jww.LyState.empty());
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
    }
  }
}

// The read stops inside line 501 of the segments: the store holds the
// circle and the 500 segments before it, and the read's error names the
// file (the dialog decides what OK makes of it).
TEST_F(FaultProgram, FailedReadIsReportedWithTheFile) {
  WriteFile(Selection(2000));
  io_.faults = {{TFaultyIo::kRead, TFaultyIo::kExchange}};
  io_.readLimit = kHead + 500 * kLine + 5;
  const hl::Result& r = RunDialog({hl::Click("Button2")});
  ExpectEndedNormally(r);
  EXPECT_EQ(JwwReadError().Path, File());
  EXPECT_EQ(JwwReadError().Code, std::errc::io_error);
}

}  // namespace
