// The dialog: placed under the pointer when shown, the exchange file read
// into the drawing store then, and written back on every way of closing.

#include "app/Unit1.h"

#include <string>
#include <string_view>

#include "app/extend.h"
#include "jww/JwwGaibu.h"

TForm1* Form1 = nullptr;

namespace {

// The Escape key as the store writer polls it during a long write.
class EscapeKeys final : public TJwwKeys {
 public:
  bool EscapeDown() override { return ui::EscapeDown(); }
};

// One paragraph of the message: what failed, on which file (the library
// names the exchange file), and why, when the system said.
std::string FailureText(std::string_view what, const TJwwFileError& error) {
  const std::u8string path = error.Path.u8string();
  std::string text = "JWC_TEMP.TXT を";
  text += what;
  text += "\n";
  text.append(path.begin(), path.end());
  if (error.Code) {
    text += "\n";
    text += ui::SystemErrorText(error.Code);
  }
  return text;
}

}  // namespace

ui::FormSpec TForm1::Layout() {
  ui::FormSpec f;
  f.Caption = "ソミレク";
  f.Left = 192;
  f.Top = 107;
  f.ClientWidth = 264;
  f.ClientHeight = 131;
  f.Color = ui::Rgb{166, 202, 240};  // clSkyBlue
  f.Font = ui::FontSpec{"ＭＳ ゴシック", 13, 128};
  f.MinimizeBox = true;
  f.MaximizeBox = false;

  ui::ControlSpec ok;
  ok.Name = "Button1";
  ok.Kind = ui::ControlKind::Button;
  ok.Left = 8, ok.Top = 100, ok.Width = 97, ok.Height = 25;
  ok.Caption = "OK(&Y)";
  ok.Default = true;
  ok.TabOrder = 0;

  ui::ControlSpec cancel;
  cancel.Name = "Button2";
  cancel.Kind = ui::ControlKind::Button;
  cancel.Left = 128, cancel.Top = 100, cancel.Width = 129, cancel.Height = 25;
  cancel.Caption = "キャンセル(&N)";
  cancel.Cancel = true;
  cancel.TabOrder = 1;

  ui::ControlSpec radio;
  radio.Name = "RadioGroup1";
  radio.Kind = ui::ControlKind::RadioGroup;
  radio.Left = 8, radio.Top = 8, radio.Width = 249, radio.Height = 81;
  radio.Caption = "伸縮する線端点の固定点の指定";
  radio.Items = {"円中心点に近い側", "円中心点から遠い側"};
  radio.ItemIndex = 0;
  radio.TabOrder = 2;

  f.Controls = {ok, cancel, radio};
  return f;
}

TForm1::TForm1() : ui::TForm(Layout()), RadioGroup1{this, "RadioGroup1"} {}

void TForm1::OnClick(std::string_view control) {
  if (control == Button1.Name) {
    Button1Click();
  } else if (control == Button2.Name) {
    Button2Click();
  }
}

void TForm1::FormShow() {
  // Centred on the pointer horizontally (outer width, frame included), the
  // top edge 4 pixels above it; the window may end up partly off-screen.
  // C++ integer division truncates toward zero, as the placement wants.
  SetLeft(ui::CursorPos().X - Width() / 2);
  SetTop(ui::CursorPos().Y - 4);
  JwwInit();
  ExeDir = ui::Application::ExeName().parent_path();
  // A missing file is an empty selection; one that is there but could not
  // be read to its end must not come back to the host cut short.
  ReadFailed = !JwwReadFile(ExchangeFile()) && static_cast<bool>(JwwReadError());
  // After the reading: the reader works through the attribute state that
  // the writer starts from.
  JwwResetAttr();
}

void TForm1::FormClose() {
  // After a failed read the host gets "hq", whatever was chosen.
  if (ReadFailed) JwwClearOut();
  const bool written = JwwWriteFile(ExchangeFile());
  JwwDone();

  // Reported once the file has been dealt with, so that the host waits no
  // longer than the user takes to read it.
  std::string text;
  ExitCode = 0;
  if (ReadFailed) {
    ExitCode |= ExitReadFailed;
    text = FailureText("読めませんでした。", JwwReadError());
  }
  if (!written) {
    ExitCode |= ExitWriteFailed;
    if (!text.empty()) text += "\n\n";
    text += FailureText("書けませんでした。", JwwWriteError());
  }
  if (ExitCode != 0) ui::ShowError(Description().Caption, text);
}

void TForm1::Button1Click() {
  if (ReadFailed) {
    Close();
    return;
  }
  // The output goes to the exchange file's temporary file as it is made.
  JwwOutTarget(ExchangeFile());
  const int itemIndex = RadioGroup1.ItemIndex();
  EscapeKeys keys;
  ExtendToCurve(itemIndex, &keys);
  Close();
}

void TForm1::Button2Click() {
  Close();
}
