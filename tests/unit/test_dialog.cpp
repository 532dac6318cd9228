// The dialog through the headless backend: where it places itself, what the
// exchange file holds after each way of closing (and that a run that went
// well shows no message and exits with 0), the radio group's start state,
// the layout description, and the Escape key stopping the write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "dialog_folder.h"
#include "jww/JwwGaibu.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;
namespace hl = ui::headless;

class Dialog : public DialogFolder {
 protected:
  Dialog() : DialogFolder("jww-dialog-") {}
};

const char kWholeRun[] = "lg0\r\nly1\r\nlc2\r\nlt1\r\nlw0\r\nci 0 0 10\r\n1 0 5 0\r\n";

// Left = pointer x - outer width / 2, Top = pointer y - 4, with no
// correction onto the screen. The client is 264 wide; the frame adds to it.
TEST_F(Dialog, PlacedUnderThePointer) {
  struct Case {
    int x, y, frame;
    int left, top;
  } cases[] = {
      {500, 400, 0, 368, 396},    // outer 264
      {500, 400, 6, 365, 396},    // outer 270
      {500, 400, 7, 365, 396},    // outer 271: the half truncates
      {0, 0, 7, -135, -4},        // off the top left
      {-100, -50, 1, -232, -54},  // pointer on a screen left of the first
      {1919, 1079, 8, 1783, 1075},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " frame " << c.frame);
    hl::Script s;
    s.Cursor = {c.x, c.y};
    s.FrameWidth = c.frame;
    s.Steps = {hl::Click("Button2")};
    const hl::Result& r = RunDialog(s);
    EXPECT_EQ(r.Left, c.left);
    EXPECT_EQ(r.Top, c.top);
  }
}

// Every way of closing but OK leaves exactly "hq" CR LF, whatever the file
// held before, and also when there was none.
TEST_F(Dialog, CancelAndCloseBoxWriteHq) {
  struct Case {
    const char* name;
    hl::Step step;
  } cases[] = {
      {"Cancel clicked", hl::Click("Button2")},
      {"Escape", hl::PressEscape()},
      {"close box", hl::CloseBox()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(std::string(kWholeRun) + "a longer earlier file\r\n");
    EXPECT_TRUE(RunDialog({c.step}).Messages.empty());
    EXPECT_EQ(ReadFile(), "hq\r\n");
    EXPECT_EQ(exitCode_, 0);

    // No file is an empty selection, not a failure.
    fs::remove(File());
    EXPECT_TRUE(RunDialog({c.step}).Messages.empty());
    EXPECT_EQ(ReadFile(), "hq\r\n");
    EXPECT_EQ(exitCode_, 0);
  }
}

TEST_F(Dialog, EventsInOrder) {
  WriteFile(kWholeRun);
  const hl::Result& r = RunDialog({hl::PressEnter(), hl::Click("Button2")});
  EXPECT_EQ(r.Events, (std::vector<std::string>{"Show", "Click Button1", "Close"}));
  EXPECT_TRUE(r.Closed);
}

// The choice is not kept between runs: every start shows item 0.
TEST_F(Dialog, RadioGroupStartsAtItem0EveryTime) {
  WriteFile(kWholeRun);
  const hl::Result& first = RunDialog({hl::Choose("RadioGroup1", 1), hl::PressEnter()});
  EXPECT_EQ(first.ItemIndexOnShow, std::vector<int>{0});
  EXPECT_EQ(ReadFile(), "lg0\r\nly1\r\nlc2\r\nlt1\r\nlw0\r\nhd\r\nci 0 0 10\r\n10 0 5 0\r\n");
  // A run that went well says nothing and ends with status 0.
  EXPECT_TRUE(first.Messages.empty());
  EXPECT_EQ(exitCode_, 0);

  WriteFile(kWholeRun);
  const hl::Result& second = RunDialog({hl::PressEnter()});
  EXPECT_EQ(second.ItemIndexOnShow, std::vector<int>{0});
  EXPECT_EQ(ReadFile(), "lg0\r\nly1\r\nlc2\r\nlt1\r\nlw0\r\nhd\r\nci 0 0 10\r\n1 0 10 0\r\n");
}

// The description the backends render.
TEST(Layout, DescribesTheDialog) {
  const ui::FormSpec f = TForm1::Layout();
  EXPECT_EQ(f.Caption, "ソミレク");
  EXPECT_EQ(f.ClientWidth, 264);
  EXPECT_EQ(f.ClientHeight, 131);
  EXPECT_EQ(f.Color.R, 166);
  EXPECT_EQ(f.Color.G, 202);
  EXPECT_EQ(f.Color.B, 240);
  EXPECT_FALSE(f.MaximizeBox);
  ASSERT_EQ(f.Controls.size(), 3u);
  const ui::ControlSpec& ok = f.Controls[0];
  const ui::ControlSpec& cancel = f.Controls[1];
  const ui::ControlSpec& radio = f.Controls[2];
  EXPECT_EQ(ok.Name, "Button1");
  EXPECT_TRUE(ok.Default);
  EXPECT_FALSE(ok.Cancel);
  EXPECT_EQ(ok.TabOrder, 0);
  EXPECT_EQ(cancel.Name, "Button2");
  EXPECT_TRUE(cancel.Cancel);
  EXPECT_FALSE(cancel.Default);
  EXPECT_EQ(cancel.TabOrder, 1);
  EXPECT_EQ(radio.Kind, ui::ControlKind::RadioGroup);
  EXPECT_EQ(radio.Items, (std::vector<std::string>{"円中心点に近い側", "円中心点から遠い側"}));
  EXPECT_EQ(radio.ItemIndex, 0);
  EXPECT_EQ(radio.TabOrder, 2);
}

// A file with a circle on layer 1 and then 100 lines on layer 2: 101
// entities, so the writer asks for Escape before entity 0 and entity 100.
std::string HundredAndOne() {
  std::string f = "lg0\r\nly1\r\nci 0 0 10\r\nly2\r\n";
  for (int i = 0; i < 100; ++i)
    f += "20 " + std::to_string(i) + " 30 " + std::to_string(i) + "\r\n";
  return f;
}

// Escape down at a check empties the output; the closing layer group and
// layer are written only where they differ from the last ones emitted.
TEST_F(Dialog, EscapeStopsTheWrite) {
  struct Case {
    const char* name;
    std::set<int> down;
    std::string want;
    int queries;
  } cases[] = {
      {"down before entity 0: nothing is left", {0}, "hq\r\n", 1},
      {"down before entity 100: the layer of entity 99 is undone", {1}, "ly1\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(HundredAndOne());
    hl::Script s;
    s.Steps = {hl::PressEnter()};
    s.EscapeDownQueries = c.down;
    const hl::Result& r = RunDialog(s);
    EXPECT_EQ(ReadFile(), c.want);
    EXPECT_EQ(r.EscapeQueries, c.queries);
    EXPECT_TRUE(r.Closed);
  }

  // Never down: the whole selection, and only the two checks are made.
  WriteFile(HundredAndOne());
  const hl::Result& r = RunDialog({hl::PressEnter()});
  EXPECT_EQ(r.EscapeQueries, 2);
  const std::string out = ReadFile();
  EXPECT_EQ(out.rfind("20 99 30 99\r\nly1\r\n"), out.size() - 18);
}

}  // namespace
