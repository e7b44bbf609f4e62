#include "platform/application.h"

#include <cxxabi.h>

#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <typeinfo>

#include "platform/exceptions.h"

namespace nuvrel {

TApplication* Application = nullptr;

namespace {

// The image compiled in as the application's icon; the window and the
// desktop's menu entry show the same picture.
const char kMainIcon[] = ":/MAINICON";

// QApplication keeps references to its argc and argv for its whole life, so
// they live here: the program's name and nothing after it.
int qt_argc = 1;
char qt_program_name[] = "";
char* qt_argv[] = {qt_program_name, nullptr};

int& ProgramNameOnly(int argc, char** argv) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr) qt_argv[0] = argv[0];
  return qt_argc;
}

}  // namespace

QString ApplicationTitle(const QString& executable_path) {
  QString name = executable_path.mid(executable_path.lastIndexOf('/') + 1);
  name = name.left(name.indexOf('.'));  // the whole name when there is no '.'
  // The first character stays as it is and the rest goes to lower case, so
  // TOOL.EXE is titled "Tool" and build/nuvrel "nuvrel".
  return name.left(1) + name.mid(1).toLower();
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

TApplication::TApplication(int argc, char** argv)
    : QApplication(ProgramNameOnly(argc, argv), qt_argv) {
  Application = this;
  title_ = ApplicationTitle(applicationFilePath());
  // The application name is the window class on X11 (WM_CLASS), which is how
  // the desktop matches the window to its menu entry (StartupWMClass). No
  // display name is set, so Qt adds nothing to window captions.
  setApplicationName(title_);
  if (QFile::exists(kMainIcon)) setWindowIcon(QIcon(kMainIcon));
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this) Application = nullptr;
}

void TApplication::Run() {
  if (main_form_ != nullptr) {
    main_form_->show();
    exec();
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
  QString text = QString::fromLocal8Bit(ErrorBoxText(ExceptionMessage(error)));
  QWidget* owner = main_form_ != nullptr && main_form_->isVisible() ? main_form_ : nullptr;
  QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void TApplication::ShowStartupError(const std::exception& error) {
  QString text = QString::fromLocal8Bit(ExceptionClassName(error)) + "\n\n" +
                 QString::fromLocal8Bit(ExceptionMessage(error));
  if (QApplication::instance() == nullptr) {
    std::fprintf(stderr, "Application Error: %s\n", text.toLocal8Bit().constData());
    return;
  }
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    HandleException(error);
    return false;
  }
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
