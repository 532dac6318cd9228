// The dialog unit: TForm1, the one window of the program, described once
// from its property tables, and its event handlers.
//
// The layout numbers live here and nowhere else; each backend only renders
// the description that Layout() returns.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/ui.h"

// A control of the form, reached by its name. The backend owns the widget.
struct TButton {
  std::string_view Name;
};

struct TRadioGroup {
  const ui::TForm* Form = nullptr;
  std::string_view Name;
  // The selected item, as the user left it (-1 when none).
  int ItemIndex() const { return Form->ItemIndex(Name); }
};

class TForm1 : public ui::TForm {
 public:
  TForm1();

  // The form and its three controls, in pixels at 96 DPI.
  static ui::FormSpec Layout();

  TButton Button1{"Button1"};  // OK: runs the operation
  TButton Button2{"Button2"};  // Cancel: closes the dialog
  TRadioGroup RadioGroup1;     // which endpoint of each line stays fixed

  // Folder of the running program file; set when the dialog is shown.
  std::filesystem::path ExeDir;

  // The exchange file beside the program, built afresh for each use.
  std::filesystem::path ExchangeFile() const { return ExeDir / "JWC_TEMP.TXT"; }

  // The file was there but could not be read to its end: OK then does no
  // work and the host gets "hq", as on Cancel. Set when the dialog is shown.
  bool ReadFailed = false;

  // The program's exit status, set when the dialog closes: 0 when all went
  // well, else the sum of the failures (ExitReadFailed, ExitWriteFailed).
  int ExitCode = 0;
  static constexpr int ExitReadFailed = 1;
  static constexpr int ExitWriteFailed = 2;

  void FormShow();
  void FormClose();
  void Button1Click();
  void Button2Click();

  void OnShow() override { FormShow(); }
  void OnClose() override { FormClose(); }
  void OnClick(std::string_view control) override;
};

// The single instance, created by the program start.
extern TForm1* Form1;
