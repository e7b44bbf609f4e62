// The form's window and its controls as Windows API windows: a checked form
// design applied to them (sizes and fonts scaled by the display's dots per
// inch), and the keys, clicks and focus the form layer promises, which a
// plain top-level window does not give by itself.
// windows.h before the headers that build on it.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "form/application.h"
#include "form/win32/windows_win32.h"

namespace nuvrel {

namespace {

const wchar_t kFormClass[] = L"NuvrelForm";
// Control identifiers start above the dialog manager's own (IDOK, IDCANCEL
// and the rest), so that Enter and Esc, which it sends as IDOK and
// IDCANCEL, are never taken for a control's.
const int kFirstControlId = 1000;

std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

// The form windows alive, and whether Toolkit::Run's loop is running.
std::set<HWND>& FormWindows() {
  static std::set<HWND> windows;
  return windows;
}
bool event_loop_running = false;

// The brush for a named colour; the first three follow the desktop's colour
// scheme. System brushes and stock objects are never deleted.
HBRUSH Brush(NamedColour colour) {
  switch (colour) {
    case NamedColour::kBtnFace:
      return ::GetSysColorBrush(COLOR_BTNFACE);
    case NamedColour::kWindow:
      return ::GetSysColorBrush(COLOR_WINDOW);
    case NamedColour::kWindowText:
      return ::GetSysColorBrush(COLOR_WINDOWTEXT);
    case NamedColour::kBlack:
      return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    case NamedColour::kWhite:
      return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  }
  return ::GetSysColorBrush(COLOR_BTNFACE);
}

// The display's dots per inch; the program is dpi-aware (its manifest says
// so), so this is the real setting and the design's 1/96 inch pixels are
// scaled by it.
int ScreenDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// A font the form or a control states, over the one it inherits: the face
// (Windows picks the nearest face when it lacks this one), the character
// height, the styles. Text is Unicode, so the charset is the default.
LOGFONTW MergeFont(LOGFONTW font, const FontDesign& design, int dpi) {
  if (design.name) {
    const std::wstring face = Wide(*design.name);
    const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
    std::copy_n(face.begin(), length, font.lfFaceName);
  }
  if (design.pixel_size) font.lfHeight = -::MulDiv(*design.pixel_size, dpi, 96);
  if (design.styles) {
    font.lfWeight = design.styles->bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = design.styles->italic;
    font.lfUnderline = design.styles->underline;
    font.lfStrikeOut = design.styles->strike_out;
  }
  font.lfCharSet = DEFAULT_CHARSET;
  return font;
}

// The system's font for dialogs, which a control without a font of its own
// in a form without one shows.
LOGFONTW DefaultFont() {
  LOGFONTW font{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  return font;
}

// ---- Controls ----

// Each control's window holds its peer, which destroys the window when it
// goes: a window of the form finds its peer while both live.

class Win32EditPeer final : public EditPeer {
 public:
  Win32EditPeer(TEdit& owner, HWND window) : owner_(owner), window_(window) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Win32EditPeer() override {
    if (::IsWindow(window_)) ::DestroyWindow(window_);
  }
  std::u16string Text() const override {
    const std::wstring text = WindowText();
    return std::u16string(text.begin(), text.end());
  }
  void SetText(std::u16string_view text) override { ::SetWindowTextW(window_, Wide(text).c_str()); }
  // File names go to the system's A functions, which take the ANSI code
  // page; a character it lacks becomes its default character.
  std::string LocalText() const override {
    const std::wstring text = WindowText();
    if (text.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          length, nullptr, nullptr);
    return bytes;
  }
  HWND Window() const { return window_; }
  const TEdit& Owner() const { return owner_; }

 private:
  std::wstring WindowText() const {
    const int length = ::GetWindowTextLengthW(window_);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
  }

  TEdit& owner_;
  HWND window_;
};

class Win32ButtonPeer final : public ButtonPeer {
 public:
  Win32ButtonPeer(TButton& owner, HWND window) : owner_(owner), window_(window) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Win32ButtonPeer() override {
    if (::IsWindow(window_)) ::DestroyWindow(window_);
  }
  // What the button tells its window when it is clicked.
  void Click() override {
    ::SendMessageW(::GetParent(window_), WM_COMMAND,
                   MAKEWPARAM(::GetDlgCtrlID(window_), BN_CLICKED),
                   reinterpret_cast<LPARAM>(window_));
  }
  void RunOnClick() {
    if (owner_.OnClick) DispatchEvent(owner_.OnClick, &owner_);
  }
  HWND Window() const { return window_; }

 private:
  TButton& owner_;
  HWND window_;
};

// An edit without AutoSelect: the dialog manager selects an edit's text when
// Tab enters it only when the edit says it may.
LRESULT CALLBACK KeepSelection(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                               UINT_PTR /*id*/, DWORD_PTR /*data*/) {
  const LRESULT result = ::DefSubclassProc(window, message, wparam, lparam);
  if (message == WM_GETDLGCODE) return result & ~static_cast<LRESULT>(DLGC_HASSETSEL);
  return result;
}

// ---- The window ----

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void RegisterFormClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW form_class{};
  form_class.cbSize = sizeof form_class;
  form_class.lpfnWndProc = FormProcedure;
  form_class.hInstance = ::GetModuleHandleW(nullptr);
  form_class.hIcon = ApplicationIcons().large_icon;
  form_class.hIconSm = ApplicationIcons().small_icon;
  form_class.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  form_class.hbrBackground = nullptr;  // the form paints its own colour
  form_class.lpszClassName = kFormClass;
  registered = ::RegisterClassExW(&form_class) != 0;
}

class Win32FormPeer final : public FormPeer {
 public:
  Win32FormPeer() { RegisterFormClass(); }
  ~Win32FormPeer() override {
    if (window_ != nullptr) {
      FormWindows().erase(window_);
      ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      ::DestroyWindow(window_);
    }
    for (HFONT font : fonts_)
      ::DeleteObject(font);
    if (icon_large_ != nullptr) ::DestroyIcon(icon_large_);
    if (icon_small_ != nullptr) ::DestroyIcon(icon_small_);
  }

  void Apply(const FormDesign& design) override {
    dpi_ = ScreenDpi();
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    DWORD ex_style = 0;
    if (design.tool_window) {
      // A caption with a close button only, and a size the user cannot
      // drag; it keeps its taskbar button, which a tool window has only
      // when it asks for one.
      style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
      ex_style = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW;
    }
    ex_style |= WS_EX_CONTROLPARENT;
    if (design.colour) background_ = Brush(*design.colour);
    RECT frame{0, 0, Scale(design.client_width.value_or(320)),
               Scale(design.client_height.value_or(240))};
    ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    // The system's place for a new window unless the design gives one.
    const bool placed = design.left || design.top;
    const int left = placed ? Scale(design.left.value_or(0)) : CW_USEDEFAULT;
    const int top = placed ? Scale(design.top.value_or(0)) : CW_USEDEFAULT;
    centre_on_first_show_ = design.centre_on_screen;
    const std::wstring caption = design.caption ? Wide(*design.caption) : std::wstring();
    window_ = ::CreateWindowExW(ex_style, kFormClass, caption.c_str(), style, left, top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) throw std::runtime_error("Cannot create the window");
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FormWindows().insert(window_);
    form_font_ = MergeFont(DefaultFont(), design.font, dpi_);
    if (design.font.stated) window_font_ = Font(form_font_);
    if (design.icon) SetIcon(*design.icon);
  }

  std::unique_ptr<EditPeer> MakeEdit(TEdit& owner, const ControlDesign& design) override {
    const HWND edit = MakeControl(L"EDIT", ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, design,
                                  GetSystemMetrics(SM_CYMENU) + 4);
    if (!owner.AutoSelect) ::SetWindowSubclass(edit, KeepSelection, 1, 0);
    return std::make_unique<Win32EditPeer>(owner, edit);
  }

  std::unique_ptr<ButtonPeer> MakeButton(TButton& owner, const ControlDesign& design) override {
    const HWND button =
        MakeControl(L"BUTTON", BS_PUSHBUTTON, 0, design, GetSystemMetrics(SM_CYMENU) + 8);
    return std::make_unique<Win32ButtonPeer>(owner, button);
  }

  // The dialog manager goes round the controls in their z order, so the
  // controls are stacked in tab order.
  void SetTabOrder(const std::vector<ControlPeer*>& order) override {
    tab_order_.clear();
    HWND previous = HWND_TOP;
    for (ControlPeer* peer : order) {
      const HWND control = WindowOf(peer);
      if (control == nullptr) continue;
      ::SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      previous = control;
      tab_order_.push_back(control);
    }
  }

  void Show() override {
    if (window_ == nullptr) return;
    const bool first = !shown_;
    shown_ = true;
    if (first && centre_on_first_show_) CentreOnPrimaryScreen();
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
    if (first) FocusFirstControl();
  }

  void Close() override {
    if (window_ != nullptr) ::SendMessageW(window_, WM_CLOSE, 0, 0);
  }

  bool Visible() const override { return window_ != nullptr && ::IsWindowVisible(window_); }
  HWND Window() const { return window_; }

  // ---- The window's messages ----

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(window_, &client);
        ::FillRect(reinterpret_cast<HDC>(wparam), &client, background_);
        return 1;
      }
      case WM_COMMAND:
        Command(wparam, lparam);
        return 0;
      case WM_NEXTDLGCTL:
        NextControl(wparam, lparam);
        return 0;
      case WM_ACTIVATE:
        // The control that had the focus gets it back when the window is
        // active again (after the error box, or another program).
        if (LOWORD(wparam) == WA_INACTIVE) {
          const HWND focus = ::GetFocus();
          if (focus != nullptr && ::IsChild(window_, focus)) focus_ = focus;
        } else if (focus_ != nullptr && ::IsWindow(focus_) && ::IsChild(window_, focus_)) {
          ::SetFocus(focus_);
          return 0;
        }
        break;
      case WM_CLOSE:
        // Closing hides the window, as on every toolkit; the form destroys
        // it. The loop ends with the last window shown.
        ::ShowWindow(window_, SW_HIDE);
        if (event_loop_running && !AnyFormVisible()) ::PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return ::DefWindowProcW(window_, message, wparam, lparam);
  }

 private:
  int Scale(int length) const { return ::MulDiv(length, dpi_, 96); }

  HFONT Font(const LOGFONTW& font) {
    const HFONT made = ::CreateFontIndirectW(&font);
    if (made != nullptr) fonts_.push_back(made);
    return made;
  }

  void SetIcon(const std::string& resource) {
    const std::wstring name(resource.begin(), resource.end());
    const HMODULE program = ::GetModuleHandleW(nullptr);
    icon_large_ = static_cast<HICON>(::LoadImageW(program, name.c_str(), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXICON),
                                                  ::GetSystemMetrics(SM_CYICON), 0));
    icon_small_ = static_cast<HICON>(::LoadImageW(program, name.c_str(), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON),
                                                  ::GetSystemMetrics(SM_CYSMICON), 0));
    if (icon_large_ != nullptr)
      ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_large_));
    if (icon_small_ != nullptr)
      ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_small_));
  }

  // A control at the design's place, in its font: its own over the form's.
  // Every control starts a group of its own, so that the arrow keys on a
  // button move nowhere; Tab goes round them all.
  HWND MakeControl(const wchar_t* control_class, DWORD style, DWORD ex_style,
                   const ControlDesign& design, int natural_height) {
    const std::wstring text = design.text ? Wide(*design.text) : std::wstring();
    const int id = kFirstControlId + next_id_++;
    const HWND control = ::CreateWindowExW(
        ex_style, control_class, text.c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | style, Scale(design.left),
        Scale(design.top), Scale(design.width.value_or(75)),
        design.height ? Scale(*design.height) : natural_height, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) throw std::runtime_error("Cannot create a control");
    HFONT font = window_font_;
    if (design.font.stated) font = Font(MergeFont(form_font_, design.font, dpi_));
    if (font == nullptr) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
  }

  HWND WindowOf(ControlPeer* peer) const {
    if (auto* edit = dynamic_cast<Win32EditPeer*>(peer)) return edit->Window();
    if (auto* button = dynamic_cast<Win32ButtonPeer*>(peer)) return button->Window();
    return nullptr;
  }

  ControlPeer* PeerOf(HWND control) const {
    if (control == nullptr || ::GetParent(control) != window_) return nullptr;
    return reinterpret_cast<ControlPeer*>(::GetWindowLongPtrW(control, GWLP_USERDATA));
  }
  Win32ButtonPeer* ButtonOf(HWND control) const {
    return dynamic_cast<Win32ButtonPeer*>(PeerOf(control));
  }

  // A button's click, or Enter and Esc, which the dialog manager sends as
  // IDOK and IDCANCEL from no control: Enter clicks the button that has the
  // focus and nothing else; Esc does nothing.
  void Command(WPARAM wparam, LPARAM lparam) {
    const HWND from = reinterpret_cast<HWND>(lparam);
    if (from == nullptr) {
      if (LOWORD(wparam) == IDOK) {
        if (Win32ButtonPeer* button = ButtonOf(::GetFocus())) button->RunOnClick();
      }
      return;
    }
    if (HIWORD(wparam) == BN_CLICKED) {
      if (Win32ButtonPeer* button = ButtonOf(from)) button->RunOnClick();
    }
  }

  // Tab and Shift+Tab, where the dialog manager asks the window to move the
  // focus itself: to the next or previous control in tab order, or to the
  // one named; an edit entered so has its text selected when it allows.
  void NextControl(WPARAM wparam, LPARAM lparam) {
    HWND next = nullptr;
    if (LOWORD(lparam) != 0) {
      next = reinterpret_cast<HWND>(wparam);
    } else {
      const HWND focus = ::GetFocus();
      next = ::GetNextDlgTabItem(window_, ::IsChild(window_, focus) ? focus : nullptr, wparam != 0);
    }
    if (next == nullptr || !::IsChild(window_, next)) return;
    if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
      ::SendMessageW(next, EM_SETSEL, 0, -1);
    ::SetFocus(next);
  }

  // The outer rectangle, frame included, in the middle of the primary
  // display, never left of or above its top-left corner.
  void CentreOnPrimaryScreen() {
    RECT outer;
    ::GetWindowRect(window_, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int left = std::max(0, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    const int top = std::max(0, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    ::SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The first control in tab order takes the focus; an edit with AutoSelect
  // has its text selected.
  void FocusFirstControl() {
    for (HWND control : tab_order_) {
      if (!::IsWindowEnabled(control) || !::IsWindowVisible(control)) continue;
      focus_ = control;
      ::SetFocus(control);
      auto* edit = dynamic_cast<Win32EditPeer*>(PeerOf(control));
      if (edit != nullptr && edit->Owner().AutoSelect) ::SendMessageW(control, EM_SETSEL, 0, -1);
      return;
    }
  }

  HWND window_ = nullptr;
  int dpi_ = 96;
  HBRUSH background_ = ::GetSysColorBrush(COLOR_BTNFACE);
  LOGFONTW form_font_{};
  HFONT window_font_ = nullptr;  // the form's stated font, if any
  std::vector<HFONT> fonts_;
  HICON icon_large_ = nullptr;
  HICON icon_small_ = nullptr;
  bool centre_on_first_show_ = false;
  bool shown_ = false;
  int next_id_ = 0;
  HWND focus_ = nullptr;  // the control that has the focus while inactive
  std::vector<HWND> tab_order_;
};

// An exception must not unwind through the system's code that called the
// window procedure: it goes to the error report here, and the loop goes on.
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* form = reinterpret_cast<Win32FormPeer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  try {
    return form->Handle(message, wparam, lparam);
  } catch (const std::exception& error) {
    if (Application != nullptr) Application->HandleException(error);
    return 0;
  }
}

}  // namespace

Win32Icons& ApplicationIcons() {
  static Win32Icons icons;
  return icons;
}

std::unique_ptr<FormPeer> MakeWin32Form(TForm& /*owner*/) {
  return std::make_unique<Win32FormPeer>();
}

bool AnyFormVisible() {
  for (HWND window : FormWindows())
    if (::IsWindowVisible(window)) return true;
  return false;
}

void SetEventLoopRunning(bool running) {
  event_loop_running = running;
}

void DispatchWin32Message(MSG& message) {
  const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && FormWindows().contains(root) && ::IsDialogMessageW(root, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

void ProcessWin32Messages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the loop that waits for it.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchWin32Message(message);
  }
}

HWND Win32Window(const FormPeer& peer) {
  return static_cast<const Win32FormPeer&>(peer).Window();
}

HWND Win32Window(const TForm& form) {
  return Win32Window(*form.Peer());
}

HWND Win32Window(const TEdit& edit) {
  return static_cast<Win32EditPeer*>(edit.Peer())->Window();
}

HWND Win32Window(const TButton& button) {
  return static_cast<Win32ButtonPeer*>(button.Peer())->Window();
}

}  // namespace nuvrel
