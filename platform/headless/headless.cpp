// The scripted backend: plays the user of a Script against the form, with
// no display and no message loop.

#include "platform/headless/headless.h"

#include <utility>

namespace ui {

namespace {

// The script is read and the result written by all the functions below, so one run is in play at a
// time. SetScript starts the result afresh, the form and Run add to it, and LastResult hands it
// out.
headless::Script g_script;
headless::Result g_result;
std::string g_title;

}  // namespace

struct TForm::Impl {
  int Left = 0, Top = 0;
  int Width = 0;
  std::vector<int> ItemIndex;  // per control; -1 for buttons
  bool Shown = false;
  bool Closed = false;
};

TForm::TForm(FormSpec desc) : desc_(std::move(desc)), impl_(std::make_unique<Impl>()) {
  impl_->Left = desc_.Left;
  impl_->Top = desc_.Top;
  // The script's frame width is read here and not again: SetScript has to come before the form is
  // constructed.
  impl_->Width = desc_.ClientWidth + g_script.FrameWidth;
  for (const ControlSpec& c : desc_.Controls) {
    // Buttons get an entry too, so that one index serves both this list and desc_.Controls.
    impl_->ItemIndex.push_back(c.Kind == ControlKind::RadioGroup ? c.ItemIndex : -1);
  }
}

TForm::~TForm() = default;

int TForm::Left() const {
  return impl_->Left;
}
int TForm::Top() const {
  return impl_->Top;
}
int TForm::Width() const {
  return impl_->Width;
}
void TForm::SetLeft(int left) {
  impl_->Left = left;
}
void TForm::SetTop(int top) {
  impl_->Top = top;
}

int TForm::ItemIndex(std::string_view radio) const {
  for (std::size_t i = 0; i < desc_.Controls.size(); ++i) {
    // A button's name gives -1, just as an unknown name does.
    if (desc_.Controls[i].Name == radio) return impl_->ItemIndex[i];
  }
  return -1;
}

void TForm::Close() {
  // A second close (a handler closing a form that is already closing) does
  // nothing, as with a window that is gone.
  if (impl_->Closed) return;
  // Set before OnClose runs, so that a Close from inside that handler returns at once and "Close"
  // is recorded once.
  impl_->Closed = true;
  g_result.Events.push_back("Close");
  OnClose();
  g_result.Closed = true;
}

void Application::Initialize() {
  g_title.clear();
}

void Application::SetTitle(std::string_view title) {
  g_title = title;
  g_result.Title = g_title;
}

std::filesystem::path Application::ExeName() {
  return g_script.ExeName;
}

namespace {

void ClickButton(TForm& form, const std::string& name) {
  g_result.Events.push_back("Click " + name);
  form.OnClick(name);
}

void Play(TForm& form, TForm::Impl& impl, const headless::Step& step) {
  const auto& controls = form.Description().Controls;
  using Kind = headless::Step::Kind;
  switch (step.What) {
    case Kind::Choose:
      for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlSpec& c = controls[i];
        // A choice outside the items is ignored: with 3 items, index 3 or -1 leaves the selection
        // as it was.
        if (c.Name == step.Control && c.Kind == ControlKind::RadioGroup && step.Index >= 0 &&
            step.Index < static_cast<int>(c.Items.size())) {
          impl.ItemIndex[i] = step.Index;
        }
      }
      break;
    case Kind::Click:
      ClickButton(form, step.Control);
      break;
    case Kind::Enter:
    case Kind::Escape:
      for (const ControlSpec& c : controls) {
        // The first matching button in description order is clicked, whatever its TabOrder; with
        // none, no event is recorded.
        if (c.Kind == ControlKind::Button && (step.What == Kind::Enter ? c.Default : c.Cancel)) {
          ClickButton(form, c.Name);
          break;
        }
      }
      break;
    case Kind::CloseBox:
      form.Close();
      break;
  }
}

}  // namespace

int Application::Run(TForm& mainForm) {
  TForm::Impl& impl = *mainForm.impl();
  g_result.Title = g_title;
  impl.Shown = true;
  g_result.Events.push_back("Show");
  mainForm.OnShow();
  // Read after OnShow, so the result holds the place the form chose there; later moves don't reach
  // it.
  g_result.Left = impl.Left;
  g_result.Top = impl.Top;
  g_result.ItemIndexOnShow.clear();
  for (std::size_t i = 0; i < mainForm.Description().Controls.size(); ++i) {
    if (mainForm.Description().Controls[i].Kind == ControlKind::RadioGroup) {
      g_result.ItemIndexOnShow.push_back(impl.ItemIndex[i]);
    }
  }
  for (const headless::Step& step : g_script.Steps) {
    // Checked before each step: a form closed in OnShow plays none, and steps after a close are
    // dropped.
    if (impl.Closed) break;
    Play(mainForm, impl, step);
  }
  return 0;
}

Point CursorPos() {
  return g_script.Cursor;
}

bool EscapeDown() {
  // Queries count from 0: a script holding only 2 answers "down" to the third query and "up" to
  // the fourth.
  const int n = g_result.EscapeQueries++;
  return g_script.EscapeDownQueries.count(n) != 0;
}

void ShowError(std::string_view captionUtf8, std::string_view textUtf8) {
  g_result.Events.push_back("Message");
  g_result.Messages.push_back({std::string(captionUtf8), std::string(textUtf8)});
}

std::string SystemErrorText(const std::error_code& code) {
  return code.message();
}

namespace headless {

void SetScript(Script script) {
  g_script = std::move(script);
  g_result = Result{};
  // The title outlives the reset, since it may have been set before the script.
  g_result.Title = g_title;
}

const Result& LastResult() {
  // This refers to the live result, which the next SetScript overwrites; copy it to compare two
  // runs.
  return g_result;
}

}  // namespace headless

}  // namespace ui
