// One press end to end: files on disk in, the clue file or the memo out,
// and what each failure leaves behind.
#include "clues/press.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/grid.h"
#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The command line's press to a clue file.
void PressToFile(const std::string& input, const std::string& output) {
  FileSink sink;
  RunPress(input, output, sink);
}

// The worked example, 3 x 2, as a 24-bit bottom-up BMP written by hand:
// top row black, white, white; bottom row black, white, black.
std::string ExampleBmp() {
  std::string bmp = "BM";
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bmp.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    bmp.push_back(static_cast<char>(v));
    bmp.push_back(static_cast<char>(v >> 8));
  };
  const std::uint32_t row = 12;  // 3 pixels of 3 bytes, padded to 4
  u32(54 + 2 * row), u32(0), u32(54);
  u32(40), u32(3), u32(2), u16(1), u16(24), u32(0), u32(2 * row), u32(0), u32(0), u32(0), u32(0);
  const std::string black(3, '\0'), white(3, '\xff'), pad(3, '\0');
  bmp += black + white + black + pad;  // bottom row first
  bmp += black + white + white + pad;
  return bmp;
}

const char kExampleClues[] = "3 2\r\n2 \r\n\r\n1 \r\n1 \r\n1 1 \r\n";

class StartCommand : public testing::Test {
 protected:
  TempDir dir_;
  test::CurrentDir cwd_{dir_.Path()};
  TMemo memo_;
  // The window's press, into Memo1 and from there to the clue file.
  void PressToMemo(const std::string& input, const std::string& output) {
    MemoSink sink(memo_);
    RunPress(input, output, sink);
  }
  std::string cwd() const { return std::filesystem::current_path().string(); }
};

TEST_F(StartCommand, DefaultNamesResolveInTheCurrentFolder) {
  WriteFile("bitmap.bmp", ExampleBmp());
  PressToMemo("bitmap.bmp", "noname.txt");
  EXPECT_EQ(ReadFile(dir_.File("noname.txt")), kExampleClues);
  EXPECT_EQ(memo_.Text(), kExampleClues);
}

TEST_F(StartCommand, EmptyInputGivesTheHeaderLineAlone) {
  WriteFile("empty", std::string());
  PressToMemo("empty", "out");
  EXPECT_EQ(ReadFile("out"), "0 0\r\n");
}

TEST_F(StartCommand, NamesAreUsedExactlyAsTyped) {
  WriteFile(" picture", ExampleBmp());
  PressToMemo(" picture", "clues");
  EXPECT_EQ(ReadFile("clues"), kExampleClues);
  EXPECT_FALSE(std::filesystem::exists("clues.txt"));
}

TEST_F(StartCommand, ReplacesALongerClueFileWhole) {
  WriteFile("in.bmp", ExampleBmp());
  WriteFile("out.txt", std::string(1000, 'x'));
  PressToMemo("in.bmp", "out.txt");
  EXPECT_EQ(ReadFile("out.txt"), kExampleClues);
  PressToMemo("in.bmp", "out.txt");
  EXPECT_EQ(ReadFile("out.txt"), kExampleClues);
}

TEST_F(StartCommand, SameNameInBothPlacesReplacesThePicture) {
  WriteFile("same", ExampleBmp());
  PressToMemo("same", "same");
  EXPECT_EQ(ReadFile("same"), kExampleClues);
  WriteFile("same", ExampleBmp());
  PressToFile("same", "same");
  EXPECT_EQ(ReadFile("same"), kExampleClues);
}

// The command-line press writes the file while the text is built: the same
// bytes, for a picture large enough to be built on two threads in many
// parts, and a longer old file is cut to them.
TEST_F(StartCommand, WritingWhileBuildingGivesTheSameFile) {
  test::Grid grid(700, std::string(1600, '.'));
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1600; ++x)
      if ((x / 3 + y * 5 + x * y) % 7 < 3) grid[y][x] = '#';
  WriteFile("in.bmp", test::BuildBmp(grid, test::BmpLayout{}));
  WriteFile("out.txt", std::string(3 << 20, 'x'));
  PressToFile("in.bmp", "out.txt");
  EXPECT_EQ(ReadFile("out.txt"), test::ReferenceClueText(grid, 1600));
}

// A 1-bit picture is read from its file while its text is built: the file
// must still be let go of before the clue file replaces it.
TEST_F(StartCommand, SameNameInBothPlacesReplacesAOneBitPicture) {
  test::Grid grid(300, std::string(500, '.'));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 500; ++x)
      if ((x * 7 + y * 3) % 11 < 4) grid[y][x] = '#';
  test::BmpLayout layout;
  layout.bits = 1;
  layout.palette = {test::Rgb{255, 255, 255}, test::Rgb{}};
  layout.black_values = {1};
  layout.white_values = {0};
  WriteFile("same", test::BuildBmp(grid, layout));
  PressToMemo("same", "same");
  EXPECT_EQ(ReadFile("same"), test::ReferenceClueText(grid, 500));
  WriteFile("same", test::BuildBmp(grid, layout));
  PressToFile("same", "same");
  EXPECT_EQ(ReadFile("same"), test::ReferenceClueText(grid, 500));
  // Under another name, through a hard link or a symbolic one.
  for (bool hard : {true, false}) {
    std::filesystem::remove("other");
    WriteFile("same", test::BuildBmp(grid, layout));
    if (hard) {
      std::filesystem::create_hard_link("same", "other");
    } else {
      std::filesystem::create_symlink("same", "other");
    }
    PressToFile("same", "other");
    EXPECT_EQ(ReadFile("same"), test::ReferenceClueText(grid, 500)) << (hard ? "hard" : "symbolic");
  }
}

struct FailureCase {
  const char* name;
  // Prepares the folder and returns {input, output}.
  std::pair<std::string, std::string> (*prepare)();
  // The expected message, with %c for the current folder.
  const char* message;
  bool memo_changed;
};

// Named in test output by its name, not by its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

std::string Expand(std::string message, const std::string& cwd) {
  const auto at = message.find("%c");
  if (at != std::string::npos) message.replace(at, 2, cwd);
  return message;
}

class StartCommandFailure : public StartCommand, public testing::WithParamInterface<FailureCase> {};

// The same for the press of the window and that of the command line.
TEST_P(StartCommandFailure, FailsWithItsMessageAndKeepsTheClueFile) {
  const FailureCase& c = GetParam();
  const auto [input, output] = c.prepare();
  const bool had_output = std::filesystem::is_regular_file(output);
  const std::string before = had_output ? ReadFile(output) : std::string();
  for (bool window : {true, false}) {
    SCOPED_TRACE(window ? "window" : "command line");
    memo_.SetText("Memo1");
    try {
      if (window) {
        PressToMemo(input, output);
      } else {
        PressToFile(input, output);
      }
      FAIL() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), Expand(c.message, cwd()));
    }
    EXPECT_EQ(memo_.Text(), c.memo_changed && window ? kExampleClues : "Memo1");
    if (had_output) {
      EXPECT_EQ(ReadFile(output), before);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartCommandFailure,
    testing::Values(
        FailureCase{"MissingInput",
                    [] {
                      WriteFile("out.txt", "old clues");
                      return std::pair<std::string, std::string>("missing.bmp", "out.txt");
                    },
                    "Cannot open file \"%c/missing.bmp\". No such file or directory", false},
        FailureCase{
            "InputInMissingFolder",
            [] { return std::pair<std::string, std::string>("no/such/../a.bmp", "out.txt"); },
            "Cannot open file \"%c/no/a.bmp\". No such file or directory", false},
        FailureCase{"EmptyInputName",
                    [] { return std::pair<std::string, std::string>("", "out.txt"); },
                    "Cannot open file \"%c\". No such file or directory", false},
        FailureCase{"InputIsAFolder",
                    [] {
                      std::filesystem::create_directory("folder");
                      return std::pair<std::string, std::string>("folder", "out.txt");
                    },
                    "Cannot open file \"%c/folder\". Is a directory", false},
        FailureCase{"ShortInput",
                    [] {
                      WriteFile("short.bmp", std::string("BM\0\0\0\0\0\0\0\0\0\0\0", 13));
                      WriteFile("out.txt", "old clues");
                      return std::pair<std::string, std::string>("short.bmp", "out.txt");
                    },
                    "Stream read error", false},
        FailureCase{"TextFileAsInput",
                    [] {
                      WriteFile("notes.bmp", "These are not the pixels you want.\n");
                      WriteFile("out.txt", "old clues");
                      return std::pair<std::string, std::string>("notes.bmp", "out.txt");
                    },
                    "Bitmap image is not valid", false},
        FailureCase{"OutputInMissingFolder",
                    [] {
                      WriteFile("in.bmp", ExampleBmp());
                      return std::pair<std::string, std::string>("in.bmp", "nowhere/out.txt");
                    },
                    "Cannot create file \"%c/nowhere/out.txt\". No such file or directory", true},
        FailureCase{"OutputIsAFolder",
                    [] {
                      WriteFile("in.bmp", ExampleBmp());
                      std::filesystem::create_directory("folder");
                      return std::pair<std::string, std::string>("in.bmp", "folder");
                    },
                    "Cannot create file \"%c/folder\". Is a directory", true},
        FailureCase{"EmptyOutputName",
                    [] {
                      WriteFile("in.bmp", ExampleBmp());
                      return std::pair<std::string, std::string>("in.bmp", "");
                    },
                    "Cannot create file \"%c\". No such file or directory", true},
        FailureCase{"ReadOnlyOutput",
                    [] {
                      WriteFile("in.bmp", ExampleBmp());
                      WriteFile("locked.txt", "old clues");
                      std::filesystem::permissions(
                          "locked.txt",
                          std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
                      return std::pair<std::string, std::string>("in.bmp", "locked.txt");
                    },
                    "Cannot create file \"%c/locked.txt\". Permission denied", true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(StartCommand, ShortWriteIsReportedAndLeavesTheMemoFilled) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  WriteFile("in.bmp", ExampleBmp());
  try {
    PressToMemo("in.bmp", "/dev/full");
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
  EXPECT_EQ(memo_.Text(), kExampleClues);
}

TEST_F(StartCommand, ShortWriteWhileBuildingIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  WriteFile("in.bmp", ExampleBmp());
  try {
    PressToFile("in.bmp", "/dev/full");
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
}

TEST(ExpandFileName, FoldsDotsAsTextAndKeepsAbsoluteNames) {
  TempDir dir;
  test::CurrentDir cwd(dir.Path());
  const std::string here = std::filesystem::current_path().string();
  const std::pair<std::string, std::string> cases[] = {
      {"a.bmp", here + "/a.bmp"},
      {"./a.bmp", here + "/a.bmp"},
      {"x/../a.bmp", here + "/a.bmp"},
      {"/tmp/../etc/./passwd", "/etc/passwd"},
      {"/../..", "/"},
      {"x/", here + "/x/"},
  };
  for (const auto& [name, full] : cases)
    EXPECT_EQ(ExpandFileName(name), full) << name;
}

TEST(SysErrorMessage, DropsTrailingFullStopsSpacesAndControls) {
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
  const std::string text = SysErrorMessage(EACCES);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), ' ');
}

struct FullStopCase {
  std::string message;
  std::string shown;
};

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersAboveIt) {
  const FullStopCase cases[] = {
      {"", ""},
      {"Out of memory", "Out of memory."},
      {"Code 5", "Code 5."},
      {"Done.", "Done."},
      {"Wow!", "Wow!"},
      {"(see above)", "(see above)"},
      {"trailing ", "trailing "},
      {"dash-", "dash-"},
      {"Why?", "Why?."},
      {"path/", "path/."},
      {"colon:", "colon:."},
      {"line\r\n", "line\r\n"},
      {"\xd0\x90", "\xd0\x90."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

}  // namespace
}  // namespace nuvrel
