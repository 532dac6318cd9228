// The scripted backend: the platform without a display, for tests.
//
// A test sets a Script (where the pointer is, how wide the window frame is,
// what the user does once the form is shown, which Escape-key queries
// answer "down"), runs ui::Application::Run(form), and reads back in
// Result() what happened.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace ui::headless {

// One thing the user does after the form is shown.
struct Step {
  enum class Kind {
    Choose,    // selects radio item Index of the radio group Control
    Click,     // clicks the button Control (mouse or accelerator)
    Enter,     // presses Enter: clicks the default button
    Escape,    // presses Escape: clicks the cancel button
    CloseBox,  // closes the window with its close box
  };
  Kind What = Kind::Click;
  std::string Control;
  int Index = 0;
};

inline Step Choose(std::string radio, int index) {
  return {Step::Kind::Choose, radio, index};
}
inline Step Click(std::string button) {
  return {Step::Kind::Click, button, 0};
}
inline Step PressEnter() {
  return {Step::Kind::Enter, {}, 0};
}
inline Step PressEscape() {
  return {Step::Kind::Escape, {}, 0};
}
inline Step CloseBox() {
  return {Step::Kind::CloseBox, {}, 0};
}

struct Script {
  Point Cursor;                     // what CursorPos() answers
  int FrameWidth = 0;               // outer width minus client width
  std::vector<Step> Steps;          // played in order until the form closes
  std::set<int> EscapeDownQueries;  // 0-based numbers of EscapeDown() calls that answer true
  std::filesystem::path ExeName;    // what Application::ExeName() answers
};

struct Result {
  std::string Title;                 // as set with Application::SetTitle
  int Left = 0, Top = 0;             // where the form was placed (outer frame)
  std::vector<std::string> Events;   // "Show", "Click Button1", "Close", in order
  int EscapeQueries = 0;             // how often EscapeDown() was asked
  std::vector<int> ItemIndexOnShow;  // each radio group's item when it was shown
  bool Closed = false;
  // Each ShowError call: caption and text, in order.
  struct Message {
    std::string Caption;
    std::string Text;
  };
  std::vector<Message> Messages;
};

// Replaces the script and clears the result.
void SetScript(Script script);
const Result& LastResult();

}  // namespace ui::headless
