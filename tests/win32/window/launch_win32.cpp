// The window program as a new user meets it: nuvrel.exe copied under another
// name (TOOL.EXE) into an empty folder and started as its own process, its
// window found by its caption and read, the start button pressed with no
// picture (the error box, read and closed) and again with one (the clue
// file), then the window closed; the program must end with status 0.
// launch_win32 PROGRAM; prints "launch_win32: passed" when every check held.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/exceptions.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/tempdir.h"
#include "tests/win32/windowtext_win32.h"

namespace nuvrel {
namespace {

using test::SystemText;
using test::WindowClass;
using test::WindowText;

int failures = 0;

void Check(bool held, const std::string& what) {
  if (held) return;
  ++failures;
  std::printf("launch_win32: failed: %s\n", what.c_str());
}

template <class Value>
void CheckEqual(const Value& seen, const Value& expected, const std::string& what) {
  Check(seen == expected, what);
}

std::string Narrow(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text)
    bytes += c < 0x80 ? static_cast<char>(c) : '?';
  return bytes;
}

std::string AnsiText(HWND window) {
  char text[1024] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

// Asks until the answer is there or ten seconds have gone.
bool WaitFor(const std::function<bool()>& done) {
  for (int tries = 0; tries < 200; ++tries) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The visible top-level window of a process with that class (or any) and
// caption (or any).
struct WindowSearch {
  DWORD process;
  const wchar_t* window_class;
  const wchar_t* caption;
  HWND found;
};

// Named functions, not lambdas: 32-bit Windows calls them __stdcall.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
  auto& s = *reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != s.process || !::IsWindowVisible(window)) return TRUE;
  if (s.window_class != nullptr && WindowClass(window) != s.window_class) return TRUE;
  if (s.caption != nullptr && WindowText(window) != s.caption) return TRUE;
  s.found = window;
  return FALSE;
}

HWND TopWindow(DWORD process, const wchar_t* window_class, const wchar_t* caption) {
  WindowSearch search{process, window_class, caption, nullptr};
  ::EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK MatchText(HWND child, LPARAM data) {
  if (WindowClass(child) != L"Static" || ::GetWindowTextLengthA(child) == 0) return TRUE;
  *reinterpret_cast<std::string*>(data) = AnsiText(child);
  return FALSE;
}

// The box's message: its static control with text.
std::string BoxText(HWND box) {
  std::string text;
  ::EnumChildWindows(box, MatchText, reinterpret_cast<LPARAM>(&text));
  return text;
}

int Run(const std::filesystem::path& program) {
  test::TempDir dir;
  const std::filesystem::path copy = dir.Path() / "TOOL.EXE";
  std::filesystem::copy_file(program, copy);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::wstring command = L"\"" + copy.wstring() + L"\"";
  if (!::CreateProcessW(copy.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir.Path().wstring().c_str(), &startup, &started)) {
    std::printf("launch_win32: cannot start %s\n", copy.string().c_str());
    return 1;
  }
  const DWORD process = started.dwProcessId;

  HWND window = nullptr;
  WaitFor([&] { return (window = TopWindow(process, nullptr, L"Nuvrel Beta 0.2")) != nullptr; });
  Check(window != nullptr, "the window with the caption \"Nuvrel Beta 0.2\"");
  if (window != nullptr) {
    // Its controls in tab order, which is the windows' order.
    const HWND edit1 = ::FindWindowExW(window, nullptr, L"Edit", nullptr);
    const HWND edit2 = ::FindWindowExW(window, edit1, L"Edit", nullptr);
    const HWND button = ::FindWindowExW(window, nullptr, L"Button", nullptr);
    CheckEqual(Narrow(WindowText(edit1)), std::string("bitmap.bmp"), "the first box's text");
    CheckEqual(Narrow(WindowText(edit2)), std::string("noname.txt"), "the second box's text");
    CheckEqual(WindowText(button), std::wstring(L"\u0421\u0422\u0410\u0420\u0422"),
               "the button's caption");

    // No picture: the error box, over the disabled window, captioned with
    // the title the copy's name gives.
    ::PostMessageW(button, BM_CLICK, 0, 0);
    HWND box = nullptr;
    WaitFor([&] { return (box = TopWindow(process, L"#32770", nullptr)) != nullptr; });
    Check(box != nullptr, "the error box");
    if (box != nullptr) {
      WaitFor([&] { return !BoxText(box).empty(); });
      CheckEqual(AnsiText(box), std::string("Tool"), "the error box's caption");
      const std::string full = (dir.Path() / "bitmap.bmp").lexically_normal().string();
      CheckEqual(
          BoxText(box),
          ErrorBoxText("Cannot open file \"" + full + "\". " + SystemText(ERROR_FILE_NOT_FOUND)),
          "the error box's text");
      Check(!::IsWindowEnabled(window), "the window disabled under the box");
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      Check(WaitFor([&] { return !::IsWindow(box) && ::IsWindowEnabled(window); }),
            "the box closed and the window enabled again");
    }

    // A picture: the clue file.
    test::WriteFile((dir.Path() / "bitmap.bmp").string(),
                    test::BuildBmp(test::Grid{"#"}, test::BmpLayout{}));
    const std::filesystem::path clues = dir.Path() / "noname.txt";
    ::PostMessageW(button, BM_CLICK, 0, 0);
    Check(WaitFor([&] {
            return std::filesystem::exists(clues) &&
                   test::ReadFile(clues.string()) == "1 1\r\n1 \r\n1 \r\n";
          }),
          "the clue file written");
    Check(TopWindow(process, L"#32770", nullptr) == nullptr, "no error box after the press");

    ::PostMessageW(window, WM_CLOSE, 0, 0);
  }

  if (::WaitForSingleObject(started.hProcess, 10000) != WAIT_OBJECT_0) {
    Check(false, "the program ended when its window was closed");
    ::TerminateProcess(started.hProcess, 3);
    ::WaitForSingleObject(started.hProcess, 10000);
  }
  DWORD status = 0;
  ::GetExitCodeProcess(started.hProcess, &status);
  CheckEqual(status, DWORD{0}, "exit status 0");
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return 0;
}

}  // namespace
}  // namespace nuvrel

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::printf("usage: launch_win32 PROGRAM\n");
    return 2;
  }
  nuvrel::Run(argv[1]);
  if (nuvrel::failures != 0) {
    std::printf("launch_win32: %d checks failed\n", nuvrel::failures);
    return 1;
  }
  std::printf("launch_win32: passed\n");
  return 0;
}
