// The toolkit object over the Windows API: the common controls started, the
// event loop, the error box, the resources windres compiled in, the
// program's icon, and the system's text services.
// windows.h before the headers that build on it.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "form/application.h"
#include "form/toolkit.h"
#include "form/win32/windows_win32.h"

namespace nuvrel {

namespace {

// wchar_t is 16 bits on Windows, so the layer's UTF-16 text is the API's.
std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::u16string Utf16(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

// Text in the ANSI code page, the bytes the A functions take.
std::string Ansi(std::u16string_view text) {
  const std::wstring wide = Wide(text);
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length,
                        nullptr, nullptr);
  return bytes;
}

HMODULE Program() {
  return ::GetModuleHandleW(nullptr);
}

HRSRC FindData(const std::string& name) {
  return ::FindResourceA(Program(), name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
}

HRSRC FindIconGroup(const std::string& name) {
  return ::FindResourceA(Program(), name.c_str(), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
}

class Win32Toolkit final : public Toolkit {
 public:
  Win32Toolkit() {
    // The classes of the version the manifest names, so that the controls
    // are drawn in the desktop's theme.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&classes);
  }

  std::u16string ExecutablePath() const override {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) return {};
      if (length < path.size()) {
        path.resize(length);
        break;
      }
      // Cut short: the buffer was too small. Paths end at 32767 characters.
      if (path.size() >= 32768) return {};
      path.resize(path.size() * 2);
    }
    for (wchar_t& c : path)
      if (c == L'\\') c = L'/';
    return Utf16(path);
  }

  std::u16string LowerCase(std::u16string_view text) const override {
    std::wstring wide = Wide(text);
    if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Utf16(wide);
  }

  // Windows gathers a program's windows on the taskbar by the program's
  // file, so the title names nothing here.
  void SetApplicationTitle(const std::u16string& /*title*/) override {}

  std::optional<std::string> Resource(const std::string& name) const override {
    const HRSRC found = FindData(name);
    if (found == nullptr) return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(Program(), found);
    const DWORD size = ::SizeofResource(Program(), found);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr) return size == 0 ? std::optional<std::string>("") : std::nullopt;
    return std::string(static_cast<const char*>(bytes), size);
  }

  bool HasResource(const std::string& name) const override {
    return FindData(name) != nullptr || FindIconGroup(name) != nullptr;
  }

  // The icon group of that name, at the sizes the system draws window
  // icons; every form's window class takes it.
  void SetApplicationIcon(const std::string& resource) override {
    if (FindIconGroup(resource) == nullptr) return;
    const std::wstring name(resource.begin(), resource.end());
    Win32Icons& icons = ApplicationIcons();
    icons.large_icon = static_cast<HICON>(
        ::LoadImageW(Program(), name.c_str(), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                     ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    icons.small_icon = static_cast<HICON>(
        ::LoadImageW(Program(), name.c_str(), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  }

  std::unique_ptr<FormPeer> MakeForm(TForm& owner) override { return MakeWin32Form(owner); }

  void Run() override {
    if (!AnyFormVisible()) return;
    SetEventLoopRunning(true);
    MSG message;
    // 0 is WM_QUIT, posted when the last window is closed; -1 a failure.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
      DispatchWin32Message(message);
    SetEventLoopRunning(false);
  }

  // The owner is disabled while the box is up; without one the box disables
  // every window of this thread.
  void ShowErrorBox(const std::u16string& caption, const std::string& text,
                    const FormPeer* owner) override {
    const HWND window = owner != nullptr ? Win32Window(*owner) : nullptr;
    UINT style = MB_OK | MB_ICONERROR;
    if (window == nullptr) style |= MB_TASKMODAL;
    ::MessageBoxA(window, text.c_str(), Ansi(caption).c_str(), style);
  }
};

}  // namespace

std::unique_ptr<Toolkit> MakeToolkit(int /*argc*/, char** /*argv*/) {
  return std::make_unique<Win32Toolkit>();
}

}  // namespace nuvrel
