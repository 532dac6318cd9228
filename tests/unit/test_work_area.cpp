// The least move that keeps a window inside a work area (both backends).

#include <gtest/gtest.h>

#include "platform/work_area.h"

namespace {

struct Case {
  const char* What;
  ui::Rect Window;
  int Left, Top;  // where it must end up
};

TEST(KeepInside, MovesByTheLeastAmount) {
  // A 1024 x 728 work area below a 40-pixel task bar at the top.
  const ui::Rect area{0, 40, 1024, 728};
  const Case cases[] = {
      {"inside: stays", {100, 100, 270, 156}, 100, 100},
      {"touching every edge it can: stays", {754, 612, 270, 156}, 754, 612},
      {"past the right edge", {900, 300, 270, 156}, 754, 300},
      {"past the bottom edge", {300, 700, 270, 156}, 300, 612},
      {"under the task bar", {300, 10, 270, 156}, 300, 40},
      {"past the left edge", {-130, 300, 270, 156}, 0, 300},
      {"past the bottom right corner", {1000, 760, 270, 156}, 754, 612},
      {"past the top left corner", {-500, -500, 270, 156}, 0, 40},
      {"wider and taller than the area: its top-left corner inside", {-50, 0, 2000, 1000}, 0, 40},
  };
  for (const Case& c : cases) {
    const ui::Rect got = ui::KeepInside(c.Window, area);
    EXPECT_EQ(got.Left, c.Left) << c.What;
    EXPECT_EQ(got.Top, c.Top) << c.What;
    EXPECT_EQ(got.Width, c.Window.Width) << c.What;
    EXPECT_EQ(got.Height, c.Window.Height) << c.What;
  }
}

TEST(KeepInside, AWorkAreaOffTheOrigin) {
  // A second monitor left of the first, its work area at negative x.
  const ui::Rect area{-1280, 0, 1280, 984};
  const ui::Rect got = ui::KeepInside(ui::Rect{-100, 900, 270, 156}, area);
  EXPECT_EQ(got.Left, -270);
  EXPECT_EQ(got.Top, 828);
}

}  // namespace
