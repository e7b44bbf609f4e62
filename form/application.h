// The application object: start-up, the main window, the event loop and the
// error report. One exists per process, reached through Application; the
// toolkit under it is the one CMake linked (form/toolkit.h).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "form/form.h"
#include "form/toolkit.h"

namespace nuvrel {

// The application title for an executable's path: the file name after the
// last '/', cut before its first '.', its first character as it is and
// every other in lower case by lower_case ("/opt/bin/TOOL.BIN" gives "Tool",
// and build/nuvrel gives "nuvrel").
std::u16string ApplicationTitle(
    std::u16string_view executable_path,
    const std::function<std::u16string(std::u16string_view)>& lower_case);

// The text the user reads for an exception: the message of our own
// exceptions, "Out of memory" for a failed allocation, what() otherwise.
std::string ExceptionMessage(const std::exception& error);
// The class name shown when start-up fails.
std::string ExceptionClassName(const std::exception& error);

class TApplication {
 public:
  // Starts the toolkit CMake linked. The program takes no arguments: the
  // toolkit is given the program's name only, so that nothing typed after
  // it changes how the program runs. Inline, so that the call to
  // MakeToolkit is in the program's own code and the linker takes the
  // toolkit's library for it.
  TApplication(int argc, char** argv) : TApplication(MakeToolkit(argc, argv)) {}
  // On a toolkit of the caller's, such as a test's.
  explicit TApplication(std::unique_ptr<Toolkit> toolkit);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Nothing needs preparing between making the application object and
  // making its forms; the step is kept so that program start reads
  // initialise, create the main window, run.
  void Initialize() {}
  // Makes a form, stores it in the given variable and keeps it until the
  // application object ends. The first form made is the main window.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>(nullptr);
    reference = form.get();
    if (main_form_ == nullptr) main_form_ = form.get();
    forms_.push_back({std::move(form), [&reference] { reference = nullptr; }});
  }
  // Shows the main window and handles events until it is closed; then the
  // forms are destroyed.
  void Run();

  const std::u16string& Title() const { return title_; }
  TForm* MainForm() const { return main_form_; }
  Toolkit& GetToolkit() const { return *toolkit_; }

  // The error report: shows the exception's message, with a full stop added
  // by ErrorBoxText, in an application-modal box with the error icon, one OK
  // button and the application title as caption. Returns when the user has
  // closed it.
  void HandleException(const std::exception& error);
  // The box for a failure before the event loop runs: captioned
  // "Application Error", with the exception's class name and message.
  static void ShowStartupError(const std::exception& error);

 private:
  struct OwnedForm {
    std::unique_ptr<TForm> form;
    std::function<void()> forget;  // clears the variable CreateForm filled
  };
  void DestroyForms();

  std::unique_ptr<Toolkit> toolkit_;
  std::u16string title_;
  TForm* main_form_ = nullptr;
  std::vector<OwnedForm> forms_;
};

extern TApplication* Application;

// The toolkit of the application object; throws std::logic_error when there
// is none yet, as for a form made before it.
Toolkit& CurrentToolkit();

// Runs an event handler of a control; an exception that leaves it goes to
// the error report, so it never unwinds through the toolkit's own code.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

}  // namespace nuvrel
