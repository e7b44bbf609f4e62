// The toolkit object over Qt Widgets: the QApplication, its event loop with
// the error report for exceptions that escape handlers, the error box, the
// resources rcc compiled in, and Qt's text services.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>

#include "form/application.h"
#include "form/qt/widgets_qt.h"
#include "form/toolkit.h"

namespace nuvrel {

namespace {

// QApplication keeps references to its argc and argv for its whole life, so
// they live here: the program's name and nothing after it.
int qt_argc = 1;
char qt_program_name[] = "";
char* qt_argv[] = {qt_program_name, nullptr};

int& ProgramNameOnly(int argc, char** argv) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr) qt_argv[0] = argv[0];
  return qt_argc;
}

QString ToQString(std::u16string_view text) {
  return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// Resources compiled in by rcc sit at the root of Qt's resource tree.
QString ResourcePath(const std::string& name) {
  return ":/" + QString::fromStdString(name);
}

// Every event goes through notify: an exception that escapes a handler goes
// to the error report and the loop goes on.
class QtApplication : public QApplication {
 public:
  QtApplication(int argc, char** argv) : QApplication(ProgramNameOnly(argc, argv), qt_argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      if (Application == nullptr) throw;
      Application->HandleException(error);
      return false;
    }
  }
};

class QtToolkit final : public Toolkit {
 public:
  QtToolkit(int argc, char** argv) : application_(argc, argv) {}

  std::u16string ExecutablePath() const override {
    return QCoreApplication::applicationFilePath().toStdU16String();
  }
  std::u16string LowerCase(std::u16string_view text) const override {
    return ToQString(text).toLower().toStdU16String();
  }
  void SetApplicationTitle(const std::u16string& title) override {
    // The application name is the window class on X11 (WM_CLASS), which is
    // how the desktop matches the window to its menu entry
    // (StartupWMClass). No display name is set, so Qt adds nothing to window
    // captions.
    QCoreApplication::setApplicationName(ToQString(title));
  }

  std::optional<std::string> Resource(const std::string& name) const override {
    QFile file(ResourcePath(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
  }
  bool HasResource(const std::string& name) const override {
    return QFile::exists(ResourcePath(name));
  }
  void SetApplicationIcon(const std::string& resource) override {
    QApplication::setWindowIcon(QIcon(ResourcePath(resource)));
  }

  std::unique_ptr<FormPeer> MakeForm(TForm& owner) override { return MakeQtForm(owner); }
  void Run() override { QApplication::exec(); }

  void ShowErrorBox(const std::u16string& caption, const std::string& text,
                    const FormPeer* owner) override {
    QMessageBox box(QMessageBox::Critical, ToQString(caption),
                    QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, owner != nullptr ? QtWindow(*owner) : nullptr);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }

 private:
  QtApplication application_;
};

}  // namespace

std::unique_ptr<Toolkit> MakeToolkit(int argc, char** argv) {
  return std::make_unique<QtToolkit>(argc, argv);
}

}  // namespace nuvrel
