// The window on the Windows backend, in this process: TForm1 made as the
// program makes it, and what the system reports of it (its size and place,
// its styles, the controls' places, fonts and texts, the tab order, the
// icon), its keys and its error box driven through the system's own
// messages, and a press that writes the clue file. Sizes follow the
// display's dots per inch, so every length is scaled as the window's are.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "form/application.h"
#include "form/win32/windows_win32.h"
#include "platform/exceptions.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/tempdir.h"
#include "tests/win32/windowtext_win32.h"
#include "ui/main.h"

namespace nuvrel {
namespace {

using test::SystemText;
using test::WindowClass;
using test::WindowText;

int Dpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

int Scaled(int length) {
  return ::MulDiv(length, Dpi(), 96);
}

// A 1 x 1 picture, black.
std::vector<std::uint8_t> BlackDot() {
  return test::BuildBmp(test::Grid{"#"}, test::BmpLayout{});
}

// A key pressed and released on the control that has the focus, with Shift
// held or not, through the event loop's own dispatch.
void Press(UINT key, bool shift = false) {
  BYTE keys[256];
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(keys);
  const HWND focus = ::GetFocus();
  ::PostMessageW(focus, WM_KEYDOWN, key, 1);
  ::PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  ProcessWin32Messages();
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
}

std::pair<DWORD, DWORD> Selection(HWND edit) {
  DWORD start = 0;
  DWORD end = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// What the error box showed, read from another thread while the box holds
// this one, and its closing.
struct ErrorBox {
  bool found = false;
  std::string caption;
  std::string text;
  HWND owner = nullptr;
  bool owner_enabled = true;
};

BOOL CALLBACK FindText(HWND child, LPARAM found) {
  char text[1024] = {};
  if (WindowClass(child) == L"Static" && ::GetWindowTextA(child, text, sizeof text) > 0) {
    *reinterpret_cast<std::string*>(found) = text;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process == ::GetCurrentProcessId() && WindowClass(window) == L"#32770" &&
      ::IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Waits up to ten seconds for this process's dialog box, reads it and
// presses its OK button.
void WatchForBox(ErrorBox& box) {
  for (int tries = 0; tries < 200; ++tries) {
    HWND found = nullptr;
    ::EnumWindows(FindBox, reinterpret_cast<LPARAM>(&found));
    if (found != nullptr) {
      // The text is set as the box is made; give it a moment to be shown.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      box.found = true;
      char caption[256] = {};
      ::GetWindowTextA(found, caption, sizeof caption);
      box.caption = caption;
      ::EnumChildWindows(found, FindText, reinterpret_cast<LPARAM>(&box.text));
      box.owner = ::GetWindow(found, GW_OWNER);
      box.owner_enabled = box.owner != nullptr && ::IsWindowEnabled(box.owner);
      ::PostMessageW(found, WM_COMMAND, IDOK, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Every test makes the program's window as app/nuvrel.cpp does and shows
// it; the application object destroys it.
class WindowWin32 : public testing::Test {
 protected:
  void SetUp() override {
    application_ = std::make_unique<TApplication>(MakeToolkit(0, nullptr));
    Application->CreateForm(Form1);
    Form1->Show();
    ProcessWin32Messages();
  }
  void TearDown() override { application_.reset(); }

  static HWND Window() { return Win32Window(*Form1); }
  static HWND Edit1() { return Win32Window(*Form1->Edit1); }
  static HWND Edit2() { return Win32Window(*Form1->Edit2); }
  static HWND Button1() { return Win32Window(*Form1->Button1); }

  std::unique_ptr<TApplication> application_;
};

TEST_F(WindowWin32, ClientAreaFrameAndPlace) {
  RECT client;
  ::GetClientRect(Window(), &client);
  EXPECT_EQ(client.right - client.left, Scaled(237));
  EXPECT_EQ(client.bottom - client.top, Scaled(78));

  const LONG style = ::GetWindowLongW(Window(), GWL_STYLE);
  const LONG ex_style = ::GetWindowLongW(Window(), GWL_EXSTYLE);
  EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_EQ(WindowText(Window()), L"Nuvrel Beta 0.2");

  // Centred on the primary display with its frame.
  RECT outer;
  ::GetWindowRect(Window(), &outer);
  RECT expected = client;
  ::AdjustWindowRectEx(&expected, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(ex_style));
  const int width = expected.right - expected.left;
  const int height = expected.bottom - expected.top;
  EXPECT_EQ(outer.right - outer.left, width);
  EXPECT_EQ(outer.bottom - outer.top, height);
  EXPECT_EQ(outer.left, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(outer.top, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

struct ControlCase {
  const char* name;
  HWND (*window)();
  const wchar_t* window_class;
  int left, top, width, height;
  const wchar_t* text;
  const wchar_t* face;
  int character_height;
  LONG weight;
};

TEST_F(WindowWin32, ControlsStandWhereTheDescriptionSaysInItsFonts) {
  const ControlCase cases[] = {
      {"Edit1", Edit1, L"Edit", 8, 8, 153, 21, L"bitmap.bmp", L"MS Sans Serif", 11, FW_NORMAL},
      {"Edit2", Edit2, L"Edit", 8, 48, 153, 21, L"noname.txt", L"MS Sans Serif", 11, FW_NORMAL},
      {"Button1", Button1, L"Button", 168, 16, 65, 49, L"\u0421\u0422\u0410\u0420\u0422",
       L"Comic Sans MS", 15, FW_BOLD},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND control = c.window();
    EXPECT_EQ(WindowClass(control), c.window_class);
    EXPECT_EQ(::GetParent(control), Window());
    RECT place;
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, Scaled(c.left));
    EXPECT_EQ(place.top, Scaled(c.top));
    EXPECT_EQ(place.right - place.left, Scaled(c.width));
    EXPECT_EQ(place.bottom - place.top, Scaled(c.height));
    EXPECT_EQ(WindowText(control), c.text);

    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW described{};
    ASSERT_EQ(::GetObjectW(font, sizeof described, &described), static_cast<int>(sizeof described));
    EXPECT_STREQ(described.lfFaceName, c.face);
    EXPECT_EQ(described.lfHeight, -::MulDiv(c.character_height, Dpi(), 96));
    EXPECT_EQ(described.lfWeight, c.weight);
  }
}

TEST_F(WindowWin32, IconIsTheRussianIconGroupOfThirtyTwoPixels) {
  EXPECT_NE(::FindResourceExW(nullptr, MAKEINTRESOURCEW(14), L"MAINICON",
                              MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)),
            nullptr);
  const auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(Window(), GCLP_HICON));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  BITMAP mask{};
  ::GetObjectW(info.hbmMask, sizeof mask, &mask);
  EXPECT_EQ(mask.bmWidth, ::GetSystemMetrics(SM_CXICON));
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  EXPECT_NE(::SendMessageW(Window(), WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(WindowWin32, FirstEditHasTheFocusAndTabGoesRoundInTabOrder) {
  EXPECT_EQ(::GetFocus(), Edit1());
  EXPECT_EQ(Selection(Edit1()), std::make_pair(DWORD{0}, DWORD{10}));

  // The dialog manager's order is the windows' order.
  const HWND order[] = {Edit1(), Edit2(), Button1()};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(::GetNextDlgTabItem(Window(), order[i], FALSE), order[(i + 1) % 3]) << i;
    EXPECT_EQ(::GetNextDlgTabItem(Window(), order[i], TRUE), order[(i + 2) % 3]) << i;
  }

  // Tab selects an edit's whole text as it enters it.
  ::SendMessageW(Edit2(), EM_SETSEL, 3, 3);
  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), Edit2());
  EXPECT_EQ(Selection(Edit2()), std::make_pair(DWORD{0}, DWORD{10}));
  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), Button1());
  ::SendMessageW(Edit1(), EM_SETSEL, 2, 2);
  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), Edit1());
  EXPECT_EQ(Selection(Edit1()), std::make_pair(DWORD{0}, DWORD{10}));
  Press(VK_TAB, true);
  EXPECT_EQ(::GetFocus(), Button1());
  Press(VK_TAB, true);
  EXPECT_EQ(::GetFocus(), Edit2());
}

// Two boxes, the second without AutoSelect: entering it by Tab leaves its
// selection as it was.
class TTwoBoxes : public TForm {
 public:
  TTwoBoxes() : TForm(nullptr) {
    Publish("Edit1", Edit1);
    Publish("Edit2", Edit2);
    ReadFormText(
        "object Boxes: TTwoBoxes\n"
        "  object Edit1: TEdit\n"
        "    Text = 'abc'\n"
        "  end\n"
        "  object Edit2: TEdit\n"
        "    Top = 30\n"
        "    AutoSelect = False\n"
        "    Text = 'def'\n"
        "  end\n"
        "end\n",
        "TTwoBoxes", "TEST");
  }
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
};

TEST(WindowWin32Form, TabKeepsTheSelectionOfAnEditWithoutAutoSelect) {
  TApplication application(MakeToolkit(0, nullptr));
  TTwoBoxes form;
  form.Show();
  ProcessWin32Messages();
  const HWND edit1 = Win32Window(*form.Edit1);
  const HWND edit2 = Win32Window(*form.Edit2);
  EXPECT_EQ(::GetFocus(), edit1);
  EXPECT_EQ(Selection(edit1), std::make_pair(DWORD{0}, DWORD{3}));
  ::SendMessageW(edit2, EM_SETSEL, 1, 1);
  Press(VK_TAB);
  EXPECT_EQ(::GetFocus(), edit2);
  EXPECT_EQ(Selection(edit2), std::make_pair(DWORD{1}, DWORD{1}));
  ::SendMessageW(edit1, EM_SETSEL, 1, 2);
  Press(VK_TAB, true);
  EXPECT_EQ(::GetFocus(), edit1);
  EXPECT_EQ(Selection(edit1), std::make_pair(DWORD{0}, DWORD{3}));
}

TEST_F(WindowWin32, SpaceAndEnterClickTheFocusedButtonOnly) {
  int clicks = 0;
  TObject* sender = nullptr;
  Form1->Button1->OnClick = [&](TObject* from) {
    ++clicks;
    sender = from;
  };
  struct KeyCase {
    HWND (*focus)();
    UINT key;
    int clicks_after;
  };
  const KeyCase cases[] = {
      {Edit1, VK_RETURN, 0},  {Edit1, VK_ESCAPE, 0},   {Edit2, VK_SPACE, 0},
      {Button1, VK_SPACE, 1}, {Button1, VK_RETURN, 2}, {Button1, VK_ESCAPE, 2},
  };
  for (const KeyCase& c : cases) {
    ::SetFocus(c.focus());
    Press(c.key);
    EXPECT_EQ(clicks, c.clicks_after) << "key " << c.key;
    EXPECT_TRUE(::IsWindowVisible(Window()));
  }
  EXPECT_EQ(sender, Form1->Button1);
  ::SendMessageW(Button1(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 3);
}

TEST_F(WindowWin32, MissingPictureShowsTheErrorBoxThenAPressWritesTheClues) {
  test::TempDir dir;
  test::CurrentDir cwd(dir.Path());
  Form1->Edit1->SetText(u"missing.bmp");
  ErrorBox box;
  std::thread watcher([&box] { WatchForBox(box); });
  ::SendMessageW(Button1(), BM_CLICK, 0, 0);  // returns when the box is closed
  watcher.join();

  ASSERT_TRUE(box.found);
  EXPECT_EQ(box.caption, "form_win32_test");
  const std::string full = (std::filesystem::current_path() / "missing.bmp").string();
  EXPECT_EQ(box.text,
            ErrorBoxText("Cannot open file \"" + full + "\". " + SystemText(ERROR_FILE_NOT_FOUND)));
  EXPECT_EQ(box.owner, Window());
  EXPECT_FALSE(box.owner_enabled);
  EXPECT_TRUE(::IsWindowEnabled(Window()));
  EXPECT_TRUE(::IsWindowVisible(Window()));
  EXPECT_FALSE(std::filesystem::exists("noname.txt"));

  test::WriteFile("in.bmp", BlackDot());
  Form1->Edit1->SetText(u"in.bmp");
  Form1->Edit2->SetText(u"out.txt");
  ::SendMessageW(Button1(), BM_CLICK, 0, 0);
  EXPECT_EQ(test::ReadFile("out.txt"), "1 1\r\n1 \r\n1 \r\n");
}

TEST_F(WindowWin32, EditTextInTheAnsiCodePage) {
  const std::u16string name = u"caf\u00e9.bmp";
  Form1->Edit1->SetText(name);
  EXPECT_EQ(Form1->Edit1->Text(), name);
  char expected[64] = {};
  ::WideCharToMultiByte(CP_ACP, 0, L"caf\u00e9.bmp", -1, expected, sizeof expected, nullptr,
                        nullptr);
  EXPECT_EQ(Form1->Edit1->LocalText(), expected);
}

// The name after the last folder: the system's '\' turned into '/'.
TEST_F(WindowWin32, TitleComesFromTheProgramsFileName) {
  EXPECT_EQ(Application->Title(), u"form_win32_test");
}

TEST_F(WindowWin32, ClosingTheWindowEndsTheEventLoop) {
  ::PostMessageW(Window(), WM_CLOSE, 0, 0);
  Application->Run();  // returns once the window is closed
  EXPECT_EQ(Form1, nullptr);
}

}  // namespace
}  // namespace nuvrel
