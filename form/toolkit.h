// What the form layer asks of a toolkit: make and show windows and controls
// as a checked design says, run the event loop, show the error box, and the
// few text services that depend on the desktop. A toolkit backend implements
// these classes in files named for it (form/qt/*_qt.cpp) and defines
// MakeToolkit; CMake links the one chosen. Nothing here names a toolkit type.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/formdesign.h"

namespace nuvrel {

class TButton;
class TEdit;
class TForm;

// The toolkit's side of a control; it lives as long as the control.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
};

class EditPeer : public ControlPeer {
 public:
  virtual std::u16string Text() const = 0;
  virtual void SetText(std::u16string_view text) = 0;
  // The text in the system's local 8-bit encoding, as file names take it.
  virtual std::string LocalText() const = 0;
};

class ButtonPeer : public ControlPeer {
 public:
  // Clicks the button as a mouse click would, running its OnClick.
  virtual void Click() = 0;
};

// The toolkit's side of a form: its top-level window.
class FormPeer {
 public:
  virtual ~FormPeer() = default;
  // Gives the window the form's own properties; called once, before any
  // control is made.
  virtual void Apply(const FormDesign& design) = 0;
  // Make a control of the window. The peer keeps a reference to its owner:
  // an edit asks it for AutoSelect when it is entered, a button runs its
  // OnClick through DispatchEvent when it is clicked or, while it has the
  // focus, Space or Enter is pressed.
  virtual std::unique_ptr<EditPeer> MakeEdit(TEdit& owner, const ControlDesign& design) = 0;
  virtual std::unique_ptr<ButtonPeer> MakeButton(TButton& owner, const ControlDesign& design) = 0;
  // The controls in tab order. On first show the window goes to the first
  // that takes the focus, selecting its text if it is an edit with
  // AutoSelect; with centre_on_screen it is centred, frame included.
  virtual void SetTabOrder(const std::vector<ControlPeer*>& order) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
  virtual bool Visible() const = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // The program's file, its full path as the toolkit reports it, with '/'
  // between folders (ApplicationTitle takes the name after the last one).
  virtual std::u16string ExecutablePath() const = 0;
  // The text in lower case, by the Unicode case rules.
  virtual std::u16string LowerCase(std::u16string_view text) const = 0;
  // The application's title: on a desktop that matches windows to their menu
  // entries by a class name, the windows' class.
  virtual void SetApplicationTitle(const std::u16string& title) = 0;

  // A resource compiled into the program (a form description, an image), by
  // the name CMake gave it (nuvrel_form_resources); nothing when there is
  // none of that name.
  virtual std::optional<std::string> Resource(const std::string& name) const = 0;
  virtual bool HasResource(const std::string& name) const = 0;
  // The image resource every window of the program shows as its icon.
  virtual void SetApplicationIcon(const std::string& resource) = 0;

  virtual std::unique_ptr<FormPeer> MakeForm(TForm& owner) = 0;
  // Handles events until the last window is closed. An exception that leaves
  // an event handler goes to Application->HandleException and the loop goes
  // on.
  virtual void Run() = 0;

  // The error box: the text (in the local 8-bit encoding) as plain text, the
  // error icon, one OK button, the caption; application-modal, over the
  // owner when there is one. Returns when the user has closed it.
  virtual void ShowErrorBox(const std::u16string& caption, const std::string& text,
                            const FormPeer* owner) = 0;
};

// Defined by the toolkit backend CMake links: starts the toolkit for a
// program started with these arguments.
std::unique_ptr<Toolkit> MakeToolkit(int argc, char** argv);

}  // namespace nuvrel
