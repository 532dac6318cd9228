// The whole surface of the desktop platform that the dialog needs: an
// application object, a fixed-size form built from a description, push
// buttons, a radio group, the pointer position, the Escape key's state and
// one message box.
//
// One interface, three backends chosen by CMake: win32/ (the product),
// fltk/ (Linux/X11) and headless/ (scripted, for tests). Callers have no
// #ifdef. Texts are UTF-8 here and converted only inside a backend.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ui {

struct Point {
  int X = 0;
  int Y = 0;
};

struct Rgb {
  unsigned char R = 0, G = 0, B = 0;
};

// A font as the form asks for it. Height is the character height in pixels
// (what a Windows font height of -Height asks for); Charset is the Windows
// character-set code (128 = Shift-JIS). A backend that lacks the face falls
// back to an installed Japanese Gothic font.
struct FontSpec {
  std::string Name;
  int Height = 13;
  int Charset = 128;
};

enum class ControlKind { Button, RadioGroup };

// One control of the form. Positions are in pixels of the client area.
// In captions '&' marks the accelerator letter ("OK(&Y)"); "&&" is a literal
// ampersand.
struct ControlSpec {
  std::string Name;  // "Button1", "RadioGroup1", ...
  ControlKind Kind = ControlKind::Button;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Caption;
  bool Default = false;  // Enter clicks it
  bool Cancel = false;   // Escape clicks it
  int TabOrder = 0;
  std::vector<std::string> Items;  // radio group only
  int ItemIndex = -1;              // radio group only: the item selected on show
};

// The form. It is never resizable and never scaled by the program (designed
// at 96 DPI).
struct FormSpec {
  std::string Caption;
  int Left = 0, Top = 0;  // design position, normally replaced when shown
  int ClientWidth = 0, ClientHeight = 0;
  Rgb Color;
  FontSpec Font;
  bool MinimizeBox = true;
  bool MaximizeBox = false;
  std::vector<ControlSpec> Controls;  // in creation order; TabOrder decides focus order
};

// The platform's form class. A dialog derives from it and overrides the
// events it handles. The backend creates the window from its description when the
// application runs it; the first control in tab order has the focus when it
// is shown.
class TForm {
 public:
  explicit TForm(FormSpec desc);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const FormSpec& Description() const { return desc_; }

  // Outer geometry of the window, frame included, in screen pixels.
  int Left() const;
  int Top() const;
  int Width() const;  // outer width
  void SetLeft(int left);
  void SetTop(int top);

  // The selected item of a radio group (-1 when none).
  int ItemIndex(std::string_view radio) const;

  // Closes the form: OnClose runs, then the window goes away; closing the
  // main form ends the application's message loop.
  void Close();

  // Events. OnShow runs when the form becomes visible (after it has its
  // size, before the user can act); OnClose on every way of closing;
  // OnClick when a button is clicked, by mouse, Enter / Escape on a
  // default / cancel button, or its accelerator.
  virtual void OnShow() {}
  virtual void OnClose() {}
  virtual void OnClick(std::string_view control) { (void)control; }

  struct Impl;  // the backend's window
  Impl* impl() const { return impl_.get(); }

 private:
  FormSpec desc_;
  std::unique_ptr<Impl> impl_;
};

// The application object.
class Application {
 public:
  static void Initialize();
  // The text of the task-bar button (Windows) or the icon name (X11).
  static void SetTitle(std::string_view title);
  // The running program file, its real path.
  static std::filesystem::path ExeName();
  // Shows `mainForm` and runs the message loop until it has closed.
  // Returns the exit code.
  static int Run(TForm& mainForm);
};

// The mouse pointer's position on the screen.
Point CursorPos();

// Is the Escape key down at this moment (not: was it pressed since)?
bool EscapeDown();

// The program's one message: a modal box with the caption, the text and an
// OK button and an error icon, that returns when the user has closed it.
// Texts are UTF-8.
void ShowError(std::string_view captionUtf8, std::string_view textUtf8);

// The system's own words for `code`, in UTF-8 (on Windows the message text
// of a system error code, in the user's language).
std::string SystemErrorText(const std::error_code& code);

}  // namespace ui
