// Program start: make the application object, initialise it, create the main
// window and run until the window is closed.
#include <exception>

#include "form/application.h"
#include "ui/main.h"

int main(int argc, char* argv[]) {
  nuvrel::TApplication application(argc, argv);
  try {
    nuvrel::Application->Initialize();
    nuvrel::Application->CreateForm(nuvrel::Form1);
  } catch (const std::exception& error) {
    // The event loop is not running yet, so the error report cannot take it.
    nuvrel::TApplication::ShowStartupError(error);
    return 1;
  }
  nuvrel::Application->Run();
  return 0;
}
