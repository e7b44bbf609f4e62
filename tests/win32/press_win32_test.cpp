// The start command's files on Windows: the messages carry the full name as
// the system expands it and the system's own text for the error code (so
// they hold under Wine, whose texts differ from Windows'), and the share
// modes keep other programs off the picture and the clue file while they
// are in use.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "clues/press.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/tempdir.h"
#include "tests/win32/windowtext_win32.h"

namespace nuvrel {
namespace {

using test::ReadFile;
using test::SystemText;
using test::TempDir;
using test::WriteFile;

// A 1 x 1 24-bit picture, black.
std::vector<std::uint8_t> BlackDot() {
  return test::BuildBmp(test::Grid{"#"}, test::BmpLayout{});
}

struct FailureCase {
  const char* name;
  std::function<void()> prepare;
  const char* input;
  const char* output;
  const char* verb;   // "open" or "create"
  const char* named;  // the name the message expands
  DWORD code;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class StartCommandWin32 : public testing::TestWithParam<FailureCase> {
 protected:
  TempDir dir_;
  test::CurrentDir cwd_{dir_.Path()};
};

TEST_P(StartCommandWin32, FailsWithTheSystemsTextAndKeepsTheClueFile) {
  const FailureCase& c = GetParam();
  c.prepare();
  if (std::string(c.name) == "ReadOnlyOutput") {
    // Wine run by root writes a read-only file all the same: nothing to test.
    const HANDLE h = ::CreateFileA(c.output, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      GTEST_SKIP() << "this system lets this user write read-only files";
    }
  }
  const bool had_output = std::filesystem::is_regular_file(c.output);
  const std::string before = had_output ? ReadFile(c.output) : std::string();
  const std::string full = (std::filesystem::current_path() / c.named).lexically_normal().string();
  try {
    {
      FileSink sink;
      RunPress(c.input, c.output, sink);
    }
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              std::string("Cannot ") + c.verb + " file \"" + full + "\". " + SystemText(c.code));
  }
  if (had_output) EXPECT_EQ(ReadFile(c.output), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartCommandWin32,
    testing::Values(
        FailureCase{"MissingInput", [] { WriteFile("out.txt", "old clues"); }, "missing.bmp",
                    "out.txt", "open", "missing.bmp", ERROR_FILE_NOT_FOUND},
        FailureCase{"InputInMissingFolder", [] {}, "no/such/../a.bmp", "out.txt", "open",
                    "no/a.bmp", ERROR_PATH_NOT_FOUND},
        FailureCase{"InputIsAFolder", [] { std::filesystem::create_directory("folder"); }, "folder",
                    "out.txt", "open", "folder", ERROR_ACCESS_DENIED},
        FailureCase{"OutputInMissingFolder", [] { WriteFile("in.bmp", BlackDot()); }, "in.bmp",
                    "nowhere/out.txt", "create", "nowhere/out.txt", ERROR_PATH_NOT_FOUND},
        FailureCase{"OutputIsAFolder",
                    [] {
                      WriteFile("in.bmp", BlackDot());
                      std::filesystem::create_directory("folder");
                    },
                    "in.bmp", "folder", "create", "folder", ERROR_ACCESS_DENIED},
        FailureCase{"ReadOnlyOutput",
                    [] {
                      WriteFile("in.bmp", BlackDot());
                      WriteFile("locked.txt", "old clues");
                      ::SetFileAttributesA("locked.txt", FILE_ATTRIBUTE_READONLY);
                    },
                    "in.bmp", "locked.txt", "create", "locked.txt", ERROR_ACCESS_DENIED}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(StartCommandWin32Files, WritesTheClueFileWithItsLineEnds) {
  TempDir dir;
  test::CurrentDir cwd(dir.Path());
  WriteFile("in.bmp", BlackDot());
  {
    FileSink sink;
    RunPress("in.bmp", "out.txt", sink);
  }
  EXPECT_EQ(ReadFile("out.txt"), "1 1\r\n1 \r\n1 \r\n");
}

// Nobody writes the picture while it is open; others may read it. Nobody
// opens the clue file at all while it is open for writing.
TEST(StartCommandWin32Files, ShareModesKeepOthersOff) {
  TempDir dir;
  const std::string picture = dir.File("in.bmp");
  const std::string clues = dir.File("out.txt");
  WriteFile(picture, BlackDot());
  auto open = [](const std::string& name, DWORD access) {
    return ::CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  {
    TFileStream reading(picture, FileMode::kOpenRead);
    EXPECT_EQ(open(picture, GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // A reader that lets others read and write is refused too: we hold no
    // write share, and it grants write.
    const HANDLE reader = ::CreateFileA(picture.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
  }
  {
    TFileStream writing(clues, FileMode::kCreate);
    EXPECT_EQ(open(clues, GENERIC_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  const HANDLE after = open(clues, GENERIC_READ);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  if (after != INVALID_HANDLE_VALUE) ::CloseHandle(after);
}

TEST(StartCommandWin32Files, LargeAndEmptyFilesReadBackWhole) {
  TempDir dir;
  for (const std::size_t size : {std::size_t{0}, std::size_t{5000}, (std::size_t{3} << 20) + 7}) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      content[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string name = dir.File("f" + std::to_string(size));
    WriteFile(name, content);
    TFileStream stream(name, FileMode::kOpenRead);
    EXPECT_EQ(stream.RegularFileSize(), size);
    auto bytes = stream.ReadAll();
    EXPECT_EQ(std::string(bytes->Bytes().begin(), bytes->Bytes().end()), content) << size;
  }
}

TEST(StartCommandWin32Files, SameFileSeesThroughSpellings) {
  TempDir dir;
  test::CurrentDir cwd(dir.Path());
  WriteFile("a.bmp", "a");
  WriteFile("b.bmp", "b");
  EXPECT_TRUE(SameFile("a.bmp", dir.File("A.BMP")));
  EXPECT_TRUE(SameFile("a.bmp", "x/../a.bmp"));
  EXPECT_FALSE(SameFile("a.bmp", "b.bmp"));
  EXPECT_FALSE(SameFile("a.bmp", "missing.bmp"));
}

}  // namespace
}  // namespace nuvrel
