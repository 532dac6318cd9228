// Program start: the application object, its title, the one form, the loop.

#include "Unit1.h"
#include "ui.h"

int main() {
  ui::Application::Initialize();
  ui::Application::SetTitle("tova－ソミレク");
  TForm1 form;
  Form1 = &form;
  ui::Application::Run(form);
  Form1 = nullptr;
  return 0;
}
