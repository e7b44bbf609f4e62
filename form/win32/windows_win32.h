// The Windows backend's own declarations: what its two files share (the
// icons the toolkit loaded, the form windows alive, one message's dispatch)
// and the window handle behind each form and control, for code that drives
// the window through the Windows API itself (the Windows window test).
#pragma once

#include <windows.h>

#include <memory>

#include "form/form.h"
#include "form/toolkit.h"

namespace nuvrel {

// The program's icon, loaded by the toolkit object, that every form's
// window class shows; nothing until SetApplicationIcon.
struct Win32Icons {
  HICON large_icon = nullptr;
  HICON small_icon = nullptr;
};
Win32Icons& ApplicationIcons();

std::unique_ptr<FormPeer> MakeWin32Form(TForm& owner);

// Whether any form's window is shown; the event loop ends when none is.
bool AnyFormVisible();
// Set while Toolkit::Run's loop runs: closing the last window then ends it.
void SetEventLoopRunning(bool running);
// Handles one message as the event loop does: the keys of a form's controls
// (Tab, Shift+Tab, Enter, Esc) through the dialog manager, the rest
// translated and dispatched.
void DispatchWin32Message(MSG& message);
// Handles every message waiting in this thread's queue and returns.
void ProcessWin32Messages();

HWND Win32Window(const FormPeer& peer);
HWND Win32Window(const TForm& form);
HWND Win32Window(const TEdit& edit);
HWND Win32Window(const TButton& button);

}  // namespace nuvrel
