// Program start: the application object, its title, the one form, the loop.

#include "app/Unit1.h"
#include "platform/ui.h"

int main() {
  ui::Application::Initialize();
  ui::Application::SetTitle("tova－ソミレク");
  TForm1 form;
  Form1 = &form;
  const int loop = ui::Application::Run(form);
  Form1 = nullptr;
  // Non-zero when the exchange file could not be read or written (or the
  // platform could not run the dialog at all).
  return form.ExitCode != 0 ? form.ExitCode : loop;
}
