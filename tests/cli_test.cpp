// The command-line front end, run as a real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "graphics/bitmap.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// The tool as the shell starts it: through what runs this build's programs
// where the machine cannot (NUVREL_CLI_RUNNER, empty where it can).
std::string CluesCommand() {
  const std::string runner = NUVREL_CLI_RUNNER;
  return (runner.empty() ? "" : "'" + runner + "' ") + "'" NUVREL_CLI_PATH "'";
}

// Runs nuvrel-clues with the arguments (already quoted for the shell) in the
// test's folder, capturing both output streams.
Outcome RunClues(const TempDir& dir, const std::string& args, std::string out = "") {
  const bool keep = !out.empty();
  if (out.empty()) out = dir.File(".stdout");
  const std::string err = dir.File(".stderr");
  const std::string command = "cd '" + dir.Path().string() + "' && " + CluesCommand() + " " + args +
                              " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, keep ? "" : ReadFile(out), ReadFile(err)};
  if (!keep) std::filesystem::remove(out);
  std::filesystem::remove(err);
  return run;
}

TEST(CluesCommand, WritesTheClueFileAndPrintsNothing) {
  TempDir dir;
  WriteFile(dir.File("in.bmp"), std::string());
  const Outcome run = RunClues(dir, "in.bmp out.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "0 0\r\n");
}

TEST(CluesCommand, DashWritesToStandardOutput) {
  TempDir dir;
  WriteFile(dir.File("in.bmp"), std::string());
  const Outcome run = RunClues(dir, "in.bmp -");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "0 0\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("-")));
}

TEST(CluesCommand, FailureIsOneLineWithTheFullStopAndNothingWritten) {
  TempDir dir;
  WriteFile(dir.File("out.txt"), "old clues");
  const std::string full = std::filesystem::canonical(dir.Path()).string();
  const Outcome missing = RunClues(dir, "missing.bmp out.txt");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "nuvrel-clues: Cannot open file \"" + full +
                             "/missing.bmp\". No such file or directory.\n");
  EXPECT_EQ(ReadFile(dir.File("out.txt")), "old clues");

  WriteFile(dir.File("short.bmp"), "BM");
  const Outcome shortfile = RunClues(dir, "short.bmp -");
  EXPECT_EQ(shortfile.status, 1);
  EXPECT_EQ(shortfile.out, "");
  EXPECT_EQ(shortfile.err, "nuvrel-clues: Stream read error.\n");
}

TEST(CluesCommand, FullDiskIsAWriteError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempDir dir;
  WriteFile(dir.File("in.bmp"), std::string());
  for (const Outcome& run :
       {RunClues(dir, "in.bmp /dev/full"), RunClues(dir, "in.bmp -", "/dev/full")}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "nuvrel-clues: Stream write error.\n");
  }
}

TEST(CluesCommand, NamesAfterDoubleDashMayStartWithADash) {
  TempDir dir;
  WriteFile(dir.File("-in"), std::string());
  const Outcome run = RunClues(dir, "-- -in -out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir.File("-out")), "0 0\r\n");
}

TEST(CluesCommand, UsageHelpAndVersion) {
  TempDir dir;
  for (const char* args : {"", "one", "a b c", "--help extra", "--bogus a b", "-x a b"}) {
    const Outcome run = RunClues(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("Usage: nuvrel-clues [--] INPUT OUTPUT"), std::string::npos) << args;
    EXPECT_EQ(run.out, "") << args;
  }
  const Outcome help = RunClues(dir, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: nuvrel-clues [--] INPUT OUTPUT", 0), 0u);
  EXPECT_EQ(help.err, "");
  const Outcome version = RunClues(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "nuvrel-clues 0.2\n");
}

// ---- --check and --format ----

// Writes the grid as a 24-bit BMP picture into the folder.
void WritePicture(const TempDir& dir, const std::string& name, const test::Grid& grid) {
  WriteFile(dir.File(name), test::BuildBmp(grid, test::BmpLayout{}));
}

// The report without its time line, which changes from run to run.
std::string WithoutTime(const std::string& report) {
  const std::size_t at = report.find("time: ");
  if (at == std::string::npos) return report;
  return report.substr(0, at) + report.substr(report.find('\n', at) + 1);
}

test::Grid Noise(int size, unsigned seed) {
  std::mt19937 random(seed);
  test::Grid grid(static_cast<std::size_t>(size), std::string(static_cast<std::size_t>(size), '.'));
  for (std::string& row : grid) {
    for (char& c : row)
      c = random() & 1u ? '#' : '.';
  }
  return grid;
}

TEST(CheckCommand, ReportsAndExitStatuses) {
  TempDir dir;
  WritePicture(dir, "cross.bmp", {"..#..", "..#..", "#####", "..#..", "..#.."});
  WritePicture(dir, "swap.bmp", {"....", ".#..", "..#.", "...."});
  WriteFile(dir.File("none.txt"), "2 2\r\n1 \r\n1 \r\n2 \r\n2 \r\n");
  WriteFile(dir.File("twice.nin"), "2 2\n1\n1\n1\n1\n");
  struct Case {
    std::string input;
    int status;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"cross.bmp", 0,
       "unique line-solvable\nsize: 5 x 5\nline logic decides: 25 of 25 cells\nprobes: 0\n"
       "search steps: 0\n"},
      {"swap.bmp", 3,
       "multiple\nsize: 4 x 4\nline logic decides: 12 of 16 cells\nprobes: 0\nsearch steps: 0\n"
       "cells differing between the picture and another solution: 4\n"
       "cells line logic leaves open: 4\n  row 2: 2-3\n  row 3: 2-3\n"},
      {"none.txt", 4,
       "none\nsize: 2 x 2\nline logic decides: 0 of 4 cells\nprobes: 0\nsearch steps: 0\n"},
      {"twice.nin", 3,
       "multiple\nsize: 2 x 2\nline logic decides: 0 of 4 cells\nprobes: 1\nsearch steps: 0\n"
       "cells differing between two solutions: 4\ncells line logic leaves open: 4\n"
       "  row 1: 1-2\n  row 2: 1-2\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = RunClues(dir, "--check " + c.input);
    EXPECT_EQ(run.status, c.status) << c.input;
    EXPECT_EQ(WithoutTime(run.out), c.report) << c.input;
    EXPECT_NE(run.out.find("\ntime: "), std::string::npos) << c.input;
    EXPECT_EQ(run.err, "") << c.input;
  }
}

TEST(CheckCommand, TheTimeLimitGivesUnknown) {
  // Noise without its picture: the clues alone, and no time to look at them.
  TempDir dir;
  WritePicture(dir, "noise.bmp", Noise(300, 5));
  ASSERT_EQ(RunClues(dir, "--format nin noise.bmp noise.nin").status, 0);
  const Outcome run = RunClues(dir, "--check --time-limit 0 noise.nin");
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(run.out.rfind("unknown\nsize: 300 x 300\n", 0), 0u) << run.out;
  // With its picture the noise is decided at once: four cells trade colours.
  const Outcome picture = RunClues(dir, "--check --time-limit=30 noise.bmp");
  EXPECT_EQ(picture.status, 3);
  EXPECT_NE(picture.out.find("cells differing between the picture and another solution: 4\n"),
            std::string::npos);
}

TEST(CheckCommand, ReadFailuresNameTheFileAndTheLine) {
  TempDir dir;
  WriteFile(dir.File("bad.txt"), "2 2\r\n1 \r\nx\r\n");
  WriteFile(dir.File("short.bmp"), "BM");
  WriteFile(dir.File("bad.non"), "width 2\nheight 1\nrows\n2\ncolumns\n1\n");
  const std::string full = std::filesystem::canonical(dir.Path()).string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bad.txt", "nuvrel-clues: bad.txt line 3: expected a number, found \"x\".\n"},
      {"short.bmp", "nuvrel-clues: Stream read error.\n"},
      {"bad.non", "nuvrel-clues: bad.non line 5: 1 columns, but the width is 2.\n"},
      {"missing.txt",
       "nuvrel-clues: Cannot open file \"" + full + "/missing.txt\". No such file or directory.\n"},
  };
  for (const auto& [input, message] : cases) {
    const Outcome run = RunClues(dir, "--check " + input);
    EXPECT_EQ(run.status, 1) << input;
    EXPECT_EQ(run.out, "") << input;
    EXPECT_EQ(run.err, message) << input;
  }
}

TEST(CheckCommand, WrongUsage) {
  TempDir dir;
  for (const char* args :
       {"--check", "--check a b", "--check --time-limit x a", "--check --time-limit -1 a",
        "--check --mark", "--check --format nin a", "--check --bogus a", "--format",
        "--format png a b", "--format nin a", "--format nin --mark m a b",
        "--check --time-limit 1 --time-limit 2 a"}) {
    const Outcome run = RunClues(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("Usage: nuvrel-clues --"), std::string::npos) << args;
    EXPECT_EQ(run.out, "") << args;
  }
}

TEST(CheckCommand, MarkDrawsTheSolutionLargeWithItsGrid) {
  TempDir dir;
  WritePicture(dir, "cross.bmp", {"..#..", "..#..", "#####", "..#..", "..#.."});
  ASSERT_EQ(RunClues(dir, "--check --mark cross-mark.bmp cross.bmp").status, 0);
  TBitmap mark;
  mark.LoadFromFile(dir.File("cross-mark.bmp"));
  // 16 pixels a cell and a grid line between cells and around them.
  ASSERT_EQ(mark.Width(), 5 * 17 + 1);
  ASSERT_EQ(mark.Height(), 5 * 17 + 1);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(mark.Mask().IsBlack(x * 17 + 8, y * 17 + 8), x == 2 || y == 2) << x << "," << y;
    }
  }
  EXPECT_FALSE(mark.Mask().IsBlack(17, 8)) << "grid lines are grey";
  // Nothing is drawn for clues without a solution.
  WriteFile(dir.File("none.txt"), "1 1\r\n1 \r\n\r\n");
  EXPECT_EQ(RunClues(dir, "--check --mark none-mark.bmp none.txt").status, 4);
  EXPECT_FALSE(std::filesystem::exists(dir.File("none-mark.bmp")));
}

// The colour of pixel (x, y) from the top of a 24-bit bottom-up BMP file.
std::string PixelOf(const std::string& bmp, int x, int y) {
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
  };
  const std::uint32_t width = u32(18);
  const std::uint32_t height = u32(22);
  const std::size_t row_bytes = (width * 3 + 3) / 4 * 4;
  const std::size_t at = u32(10) + (height - 1 - static_cast<std::uint32_t>(y)) * row_bytes +
                         static_cast<std::size_t>(x) * 3;
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x", static_cast<unsigned char>(bmp[at + 2]),
                static_cast<unsigned char>(bmp[at + 1]), static_cast<unsigned char>(bmp[at]));
  return text;
}

TEST(CheckCommand, MarkColoursOpenAndDifferingCells) {
  // A swap inside a picture whose other cells line logic decides: the four
  // swapped cells differ (red where the picture is black, pink where white).
  TempDir dir;
  WritePicture(dir, "swap.bmp", {"....", ".#..", "..#.", "...."});
  ASSERT_EQ(RunClues(dir, "--check --mark mark.bmp swap.bmp").status, 3);
  const std::string bmp = ReadFile(dir.File("mark.bmp"));
  const auto centre = [&](int x, int y) { return PixelOf(bmp, x * 17 + 8, y * 17 + 8); };
  EXPECT_EQ(centre(0, 0), "ffffff");
  EXPECT_EQ(centre(1, 1), "c80000");
  EXPECT_EQ(centre(2, 2), "c80000");
  EXPECT_EQ(centre(2, 1), "ffaaaa");
  EXPECT_EQ(centre(1, 2), "ffaaaa");
  // Grid lines: dark at the border and every fifth line, grey between.
  EXPECT_EQ(PixelOf(bmp, 0, 8), "3c3c3c");
  EXPECT_EQ(PixelOf(bmp, 17, 8), "bebebe");
  // Time out before anything is decided: open cells in light blue.
  WritePicture(dir, "noise.bmp", Noise(300, 5));
  ASSERT_EQ(RunClues(dir, "--format nin noise.bmp noise.nin").status, 0);
  ASSERT_EQ(RunClues(dir, "--check --time-limit 0 --mark open.bmp noise.nin").status, 5);
  const std::string open = ReadFile(dir.File("open.bmp"));
  EXPECT_EQ(PixelOf(open, 3 * 7 + 3, 3 * 7 + 3), "aac8ff");
}

TEST(FormatCommand, EveryFormatIsReadBackByTheCheck) {
  TempDir dir;
  const test::Grid grid = {"..#..", ".###.", "#####", ".#.#.", "##.##"};
  WritePicture(dir, "in.bmp", grid);
  const Outcome text = RunClues(dir, "--format text in.bmp -");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, RunClues(dir, "in.bmp -").out);
  for (const char* format : {"text", "non", "xml", "nin"}) {
    const std::string name = std::string("out.") + format;
    ASSERT_EQ(RunClues(dir, std::string("--format ") + format + " in.bmp " + name).status, 0);
    const Outcome check = RunClues(dir, "--check " + name);
    EXPECT_EQ(check.status, 0) << format;
    EXPECT_EQ(check.out.rfind("unique line-solvable\nsize: 5 x 5\n", 0), 0u) << format;
    // A puzzle file converted to the clue file gives the window's text.
    EXPECT_EQ(RunClues(dir, "--format=text " + name + " -").out, text.out) << format;
  }
  // The .non and XML files keep the picture as their goal.
  EXPECT_NE(ReadFile(dir.File("out.non")).find("goal \"0010001110111110101011011\"\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(dir.File("out.xml")).find("|..X..|\n|.XXX.|\n"), std::string::npos);
}

TEST(FormatCommand, HelpListsEveryOption) {
  TempDir dir;
  const Outcome help = RunClues(dir, "--help");
  for (const char* option :
       {"--format FORMAT", "--check", "--time-limit SECONDS", "--mark OUT.bmp", "--help",
        "--version", "text", "non", "xml", "nin", "3 multiple, 4 none, 5 unknown"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace nuvrel
