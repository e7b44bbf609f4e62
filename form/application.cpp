// The application object and the error report, over whichever toolkit the
// program was linked with.
#include "form/application.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "platform/exceptions.h"

namespace nuvrel {

TApplication* Application = nullptr;

namespace {

// The image compiled in as the application's icon; the window and the
// desktop's menu entry show the same picture.
const char kMainIcon[] = "MAINICON";

}  // namespace

std::u16string ApplicationTitle(
    std::u16string_view executable_path,
    const std::function<std::u16string(std::u16string_view)>& lower_case) {
  const std::size_t slash = executable_path.rfind(u'/');
  std::u16string_view name =
      slash == std::u16string_view::npos ? executable_path : executable_path.substr(slash + 1);
  name = name.substr(0, name.find(u'.'));  // the whole name when there is no '.'
  if (name.empty()) return {};
  // The first character stays as it is and the rest goes to lower case, so
  // TOOL.EXE is titled "Tool" and build/nuvrel "nuvrel".
  std::u16string title(name.substr(0, 1));
  title += lower_case(name.substr(1));
  return title;
}

std::string ExceptionMessage(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return kOutOfMemory;
  return error.what();
}

std::string ExceptionClassName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "EOutOfMemory";
  int status = 0;
  char* readable = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : typeid(error).name();
  std::free(readable);
  return name;
}

TApplication::TApplication(std::unique_ptr<Toolkit> toolkit) : toolkit_(std::move(toolkit)) {
  Application = this;
  title_ = ApplicationTitle(toolkit_->ExecutablePath(),
                            [this](std::u16string_view text) { return toolkit_->LowerCase(text); });
  toolkit_->SetApplicationTitle(title_);
  if (toolkit_->HasResource(kMainIcon)) toolkit_->SetApplicationIcon(kMainIcon);
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  if (main_form_ != nullptr) {
    main_form_->Show();
    toolkit_->Run();
  }
  DestroyForms();
}

void TApplication::DestroyForms() {
  main_form_ = nullptr;
  while (!forms_.empty()) {
    forms_.back().forget();
    forms_.pop_back();
  }
}

void TApplication::HandleException(const std::exception& error) {
  const FormPeer* owner =
      main_form_ != nullptr && main_form_->Visible() ? main_form_->Peer() : nullptr;
  toolkit_->ShowErrorBox(title_, ErrorBoxText(ExceptionMessage(error)), owner);
}

void TApplication::ShowStartupError(const std::exception& error) {
  const std::string text = ExceptionClassName(error) + "\n\n" + ExceptionMessage(error);
  if (Application == nullptr) {
    std::fprintf(stderr, "Application Error: %s\n", text.c_str());
    return;
  }
  Application->toolkit_->ShowErrorBox(u"Application Error", text, nullptr);
}

Toolkit& CurrentToolkit() {
  if (Application == nullptr) throw std::logic_error("no application object");
  return Application->GetToolkit();
}

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
  try {
    handler(sender);
  } catch (const std::exception& error) {
    if (Application == nullptr) throw;
    Application->HandleException(error);
  }
}

}  // namespace nuvrel
