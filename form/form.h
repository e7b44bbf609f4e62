// The form layer: a window class that builds itself from its form
// description, and the controls a description can hold. A form class names
// its controls and handlers with Publish, then calls ReadForm; the
// description then makes each control, stores it in the member of the same
// name and binds each OnClick to the handler of the given name, so the code
// never repeats a position, size, caption or default text. The windows
// themselves are the toolkit's (form/toolkit.h); nothing here names it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "form/toolkit.h"
#include "platform/memo.h"

namespace nuvrel {

// The base of everything an event can come from.
class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

// An event handler: it gets the control the event came from and returns
// nothing. A failure leaves it as an exception, which the error report of
// the application object shows.
using TNotifyEvent = std::function<void(TObject* sender)>;

// A control of a form, with the name its description gave it.
class TControl : public TObject {
 public:
  const std::string& Name() const { return name_; }
  // The toolkit's side of the control, for the backend.
  ControlPeer* Peer() const { return peer_.get(); }

 protected:
  explicit TControl(std::string name) : name_(std::move(name)) {}
  std::unique_ptr<ControlPeer> peer_;

 private:
  friend class TForm;
  std::string name_;
};

// A one-line text box. With AutoSelect on, entering it from the keyboard
// (Tab, Shift+Tab, a shortcut, or the window's first focus) selects its whole
// text; a mouse click places the cursor as usual.
class TEdit : public TControl {
 public:
  bool AutoSelect = true;

  std::u16string Text() const { return Edit().Text(); }
  void SetText(std::u16string_view text) { Edit().SetText(text); }
  // The text in the system's local 8-bit encoding: the bytes a file name
  // typed into the box goes to the system as.
  std::string LocalText() const { return Edit().LocalText(); }

 private:
  friend class TForm;  // the only maker of controls: one comes with its peer
  explicit TEdit(std::string name) : TControl(std::move(name)) {}
  EditPeer& Edit() const { return static_cast<EditPeer&>(*peer_); }
};

// A push button whose OnClick runs on a mouse click and, while it has the
// focus, on Space or Enter.
class TButton : public TControl {
 public:
  TNotifyEvent OnClick;
  void Click() { static_cast<ButtonPeer&>(*peer_).Click(); }

 private:
  friend class TForm;
  explicit TButton(std::string name) : TControl(std::move(name)) {}
};

// A top-level window built from its form description. TMemo (platform/memo.h)
// has no window: the form owns it as a plain text holder.
class TForm : public TObject {
 public:
  explicit TForm(TObject* owner = nullptr);
  ~TForm() override;

  const std::string& Name() const { return name_; }
  TObject* Owner() const { return owner_; }
  void Show() { peer_->Show(); }
  void Close() { peer_->Close(); }
  bool Visible() const { return peer_->Visible(); }
  // The toolkit's side of the window, for the backend.
  FormPeer* Peer() const { return peer_.get(); }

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

 private:
  using Field = std::variant<TEdit**, TButton**, TMemo**>;

  void Build(const FormDesign& design);

  TObject* owner_;
  std::string name_;
  std::map<std::string, Field> fields_;
  std::map<std::string, TNotifyEvent> methods_;
  // The window is declared before the controls so that they are destroyed
  // first and the window they sit in last.
  std::unique_ptr<FormPeer> peer_;
  std::vector<std::unique_ptr<TControl>> controls_;
  std::vector<std::unique_ptr<TMemo>> memos_;
};

}  // namespace nuvrel
