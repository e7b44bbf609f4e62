// What the Windows tests read back from the system: a window's text and
// class, and the system's own text for an error code, which the messages
// under test must carry (Wine's texts differ from Windows', so tests ask
// the system rather than hold a literal).
#pragma once

#include <windows.h>

#include <string>

namespace nuvrel::test {

// The window's text, also of another process's window (WM_GETTEXT is sent,
// not read from this process's copy).
inline std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  ::SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

inline std::wstring WindowClass(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

// The system's text for a code, its line end and full stop dropped.
inline std::string SystemText(DWORD code) {
  char text[512] = {};
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.'))
    s.pop_back();
  return s;
}

}  // namespace nuvrel::test
