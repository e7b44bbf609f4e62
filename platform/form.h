// The form layer over Qt Widgets: a window class that builds itself from its
// form description, and the controls a description can hold. A form class
// names its controls and handlers with Publish, then calls ReadForm; the
// description then makes each control, stores it in the member of the same
// name and binds each OnClick to the handler of the given name, so the code
// never repeats a position, size, caption or default text.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/memo.h"

namespace nuvrel {

struct FormObject;

using TObject = QObject;
// An event handler: it gets the control the event came from and returns
// nothing. A failure leaves it as an exception, which the error report of
// the application object shows.
using TNotifyEvent = std::function<void(TObject* sender)>;

// A one-line text box. With AutoSelect on, entering it from the keyboard
// (Tab, Shift+Tab, a shortcut, or the window's first focus) selects its whole
// text; a mouse click places the cursor as usual.
class TEdit : public QLineEdit {
 public:
  explicit TEdit(QWidget* parent);
  bool AutoSelect = true;

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// A push button whose OnClick runs on a mouse click and, while it has the
// focus, on Space or Enter. Qt's buttons outside dialogs answer only Space,
// so Enter is handled here.
class TButton : public QPushButton {
 public:
  explicit TButton(QWidget* parent);
  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A top-level window built from its form description. TMemo (platform/memo.h)
// has no widget: the form owns it as a plain text holder.
class TForm : public QWidget {
 public:
  explicit TForm(QWidget* owner = nullptr);
  ~TForm() override;

 protected:
  // Names a member for the description to fill. Call these before ReadForm.
  void Publish(const std::string& name, TEdit*& field) { fields_[name] = &field; }
  void Publish(const std::string& name, TButton*& field) { fields_[name] = &field; }
  void Publish(const std::string& name, TMemo*& field) { fields_[name] = &field; }
  template <class Form>
  void Publish(const std::string& name, void (Form::*method)(TObject*)) {
    Form* form = static_cast<Form*>(this);
    methods_[name] = [form, method](TObject* sender) { (form->*method)(sender); };
  }

  // Reads the description compiled in as the resource named after the class
  // in capitals (TForm1 reads TFORM1) and builds the window from it. Throws
  // EReadError when the resource is missing or does not fit the class.
  void ReadForm(const std::string& class_name);
  // The same from a description's text; source_name is used in messages.
  void ReadFormText(std::string_view text, const std::string& class_name,
                    const std::string& source_name);

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class FormBuilder;
  using Field = std::variant<TEdit**, TButton**, TMemo**>;

  void CentreOnPrimaryScreen();
  void FocusFirstControl();

  std::map<std::string, Field> fields_;
  std::map<std::string, TNotifyEvent> methods_;
  std::vector<std::unique_ptr<TMemo>> memos_;
  std::vector<QWidget*> tab_order_;
  bool centre_on_first_show_ = false;
  bool shown_ = false;
  bool awaiting_frame_ = false;
};

}  // namespace nuvrel
