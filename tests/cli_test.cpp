// The command-line front end, run as a real program, and the text of the
// check's progress line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "cli/checkprogress.h"
#include "graphics/bitmap.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/grid.h"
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
  WritePicture(dir, "probe.bmp", {"#....", ".###.", "..##.", "#...#", "..##."});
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
       "search steps: 0\ndifficulty: 1 round of line logic\n"},
      {"probe.bmp", 0,
       "unique needs-search\nsize: 5 x 5\nline logic decides: 3 of 25 cells\nprobes: 2\n"
       "search steps: 0\ndifficulty: 2 rounds of line logic, then probing\n"},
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
  // Past a second, a terminal would see the progress line; a pipe sees
  // nothing, and --quiet is taken.
  for (const std::string quiet : {"", "--quiet "}) {
    const Outcome longer = RunClues(dir, "--check " + quiet + "--time-limit 1.3 noise.nin");
    EXPECT_EQ(longer.status, 5) << quiet;
    EXPECT_EQ(longer.err, "") << quiet;
  }
  // With its picture the noise is decided at once: four cells trade colours.
  const Outcome picture = RunClues(dir, "--check --time-limit=30 noise.bmp");
  EXPECT_EQ(picture.status, 3);
  EXPECT_NE(picture.out.find("cells differing between the picture and another solution: 4\n"),
            std::string::npos);
}

TEST(CheckCommand, ProgressLineTexts) {
  using Stage = solver::Progress::Stage;
  struct Case {
    solver::Progress progress;
    double left;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{Stage::kLineLogic, 1000000, 0, 0},
       59.2,
       "nuvrel-clues: line logic, 1000000 cells open, 60 s left"},
      {{Stage::kProbing, 1, 0, 0}, 0.2, "nuvrel-clues: probing, 1 cell open, 1 s left"},
      {{Stage::kSearch, 612, 1, 1},
       3,
       "nuvrel-clues: search, 612 cells open, 1 solution found, "
       "1 dead end, 3 s left"},
      {{Stage::kSearch, 612, 0, 40213},
       -0.5,
       "nuvrel-clues: search, 612 cells open, 0 solutions found, 40213 dead ends, 0 s left"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressText(c.progress, c.left), c.text);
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
        "--check --time-limit 1 --time-limit 2 a", "--format nin --quiet a b"}) {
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
       {"--format FORMAT", "--check", "--time-limit SECONDS", "--mark OUT.bmp", "--quiet",
        "--fix OUT.bmp", "--keep-black", "--keep-white", "--fewest", "--help", "--version", "text",
        "non", "xml", "nin", "3 multiple, 4 none, 5 unknown", "6 not fixed"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// ---- --fix ----

// The report without its tries and time lines, which change with the work.
std::string WithoutTriesAndTime(const std::string& report) {
  const std::size_t at = report.find("tries: ");
  return WithoutTime(at == std::string::npos
                         ? report
                         : report.substr(0, at) + report.substr(report.find('\n', at) + 1));
}

TEST(FixCommand, ReportsAndExitStatuses) {
  TempDir dir;
  WritePicture(dir, "cross.bmp", {"..#..", "..#..", "#####", "..#..", "..#.."});
  WritePicture(dir, "swap.bmp", {"#.", ".#"});
  WritePicture(dir, "board.bmp", {"##..", "##..", "..##", "..##"});
  WriteFile(dir.File("empty.bmp"), std::string());
  struct Case {
    std::string args;
    int status;
    std::string report;
  };
  // On a tie the cell first in reading order is changed.
  const std::vector<Case> cases = {
      {"--fix out.bmp cross.bmp", 0,
       "unchanged\ninput: unique line-solvable\ninput difficulty: 1 round of line logic\n"
       "output: unique line-solvable\noutput difficulty: 1 round of line logic\nsize: 5 x 5\n"
       "cells changed: 0\nblack shapes: 1 -> 1\nwhite regions: 1 -> 1\nlone cells added: 0\n"},
      {"--fix out.bmp --keep-white swap.bmp", 0,
       "fixed\ninput: multiple\noutput: unique line-solvable\n"
       "output difficulty: 1 round of line logic\nsize: 2 x 2\ncells changed: 1\n"
       "black shapes: 1 -> 1\nwhite regions: 1 -> 1\nlone cells added: 0\nchange: 1 1 white\n"},
      {"--fix out.bmp empty.bmp", 0,
       "unchanged\ninput: unique line-solvable\ninput difficulty: 0 rounds of line logic\n"
       "output: unique line-solvable\noutput difficulty: 0 rounds of line logic\nsize: 0 x 0\n"
       "cells changed: 0\nblack shapes: 0 -> 0\nwhite regions: 1 -> 1\nlone cells added: 0\n"},
      {"--keep-black --fix=out.bmp swap.bmp", 0,
       "fixed\ninput: multiple\noutput: unique line-solvable\n"
       "output difficulty: 1 round of line logic\nsize: 2 x 2\ncells changed: 1\n"
       "black shapes: 1 -> 1\nwhite regions: 1 -> 1\nlone cells added: 0\nchange: 1 2 black\n"},
      {"--fix out.bmp --fewest --quiet board.bmp", 0,
       "fixed\ninput: multiple\noutput: unique line-solvable\n"
       "output difficulty: 3 rounds of line logic\nsize: 4 x 4\ncells changed: 1\n"
       "black shapes: 1 -> 1\nwhite regions: 1 -> 1\nlone cells added: 0\nchange: 1 3 black\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.File("out.bmp"));
    const Outcome run = RunClues(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(WithoutTriesAndTime(run.out), c.report) << c.args;
    EXPECT_NE(run.out.find("\ntries: "), std::string::npos) << c.args;
    EXPECT_NE(run.out.find("\ntime: "), std::string::npos) << c.args;
    EXPECT_EQ(run.err, "") << c.args;
    // Read back by the tool to the input's clues.
    const std::string input = c.args.substr(c.args.rfind(' ') + 1);
    const Outcome clues = RunClues(dir, "out.bmp -");
    EXPECT_EQ(clues.status, 0) << c.args << ": " << clues.err;
    if (c.report.rfind("unchanged", 0) == 0) {
      EXPECT_EQ(clues.out, RunClues(dir, input + " -").out) << c.args;
    }
  }
  // Out of time: nothing is written, and the status is its own.
  WritePicture(dir, "noise.bmp", Noise(200, 3));
  const Outcome late = RunClues(dir, "--fix late.bmp --mark mark.bmp --time-limit 0 noise.bmp");
  EXPECT_EQ(late.status, 6);
  EXPECT_EQ(late.out.rfind("not fixed\ninput: ", 0), 0u) << late.out;
  EXPECT_NE(late.out.find("\nsize: 200 x 200\nreason: the time limit ran out\n"), std::string::npos)
      << late.out;
  EXPECT_FALSE(std::filesystem::exists(dir.File("late.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("mark.bmp")));
}

TEST(FixCommand, TheFixIsAOneBitPictureWithTheReportedChanges) {
  TempDir dir;
  const test::Grid input = Noise(16, 8);
  WritePicture(dir, "noise.bmp", input);
  const Outcome run = RunClues(dir, "--fix fixed.bmp --mark mark.bmp noise.bmp");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out.rfind("fixed\ninput: multiple\noutput: unique line-solvable\n", 0), 0u)
      << run.out;
  // The input with each reported change made.
  test::Grid expected = input;
  std::size_t changes = 0;
  for (std::size_t at = run.out.find("\nchange: "); at != std::string::npos;
       at = run.out.find("\nchange: ", at + 1)) {
    int row = 0;
    int column = 0;
    char colour[8] = {};
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "\nchange: %d %d %7s", &row, &column, colour), 3);
    char& cell = expected[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    EXPECT_NE(cell == '#', std::string(colour) == "black") << row << " " << column;
    cell = std::string(colour) == "black" ? '#' : '.';
    ++changes;
  }
  EXPECT_GT(changes, 0u);
  EXPECT_NE(run.out.find("\ncells changed: " + std::to_string(changes) + "\n"), std::string::npos);
  // One bit a pixel, black then white in the colour table, and the clues of
  // the changed picture when the tool reads it back.
  const std::string bmp = ReadFile(dir.File("fixed.bmp"));
  ASSERT_GT(bmp.size(), 62u);
  EXPECT_EQ(bmp[28], 1);
  EXPECT_EQ(bmp.substr(54, 8), std::string("\0\0\0\0\xff\xff\xff\0", 8));
  EXPECT_EQ(RunClues(dir, "fixed.bmp -").out, test::ReferenceClueText(expected, 16));
  const Outcome check = RunClues(dir, "--check fixed.bmp");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out.rfind("unique line-solvable\n", 0), 0u);
  // The mark: changed cells green, the others black and white.
  const std::string mark = ReadFile(dir.File("mark.bmp"));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool black = expected[y][x] == '#';
      const bool changed = black != (input[y][x] == '#');
      const std::string want = changed ? (black ? "008200" : "aae6aa")
                               : black ? "000000"
                                       : "ffffff";
      EXPECT_EQ(PixelOf(mark, x * 17 + 8, y * 17 + 8), want) << x << "," << y;
    }
  }
}

TEST(FixCommand, ReadFailuresAndRefusals) {
  TempDir dir;
  WritePicture(dir, "swap.bmp", {"#.", ".#"});
  WriteFile(dir.File("short.bmp"), "BM");
  WriteFile(dir.File("clues.txt"), "2 2\r\n1 \r\n1 \r\n1 \r\n1 \r\n");
  std::filesystem::create_hard_link(dir.File("swap.bmp"), dir.File("link.bmp"));
  const std::string full = std::filesystem::canonical(dir.Path()).string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--fix out.bmp missing.bmp",
       "Cannot open file \"" + full + "/missing.bmp\". No such file or directory."},
      {"--fix out.bmp short.bmp", "Stream read error."},
      {"--fix out.bmp clues.txt", "clues.txt: --fix takes a BMP picture, not a puzzle file."},
      {"--fix swap.bmp swap.bmp", "swap.bmp: the fix would replace the picture it is made from."},
      {"--fix link.bmp swap.bmp", "link.bmp: the fix would replace the picture it is made from."},
      {"--fix out.bmp --mark out.bmp swap.bmp",
       "out.bmp: the marked picture would replace the picture or its fix."},
      {"--fix out.bmp --mark link.bmp swap.bmp",
       "link.bmp: the marked picture would replace the picture or its fix."},
      {"--fix no/out.bmp swap.bmp",
       "Cannot create file \"" + full + "/no/out.bmp\". No such file or directory."},
  };
  for (const auto& [args, message] : cases) {
    const Outcome run = RunClues(dir, args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_EQ(run.out, "") << args;
    EXPECT_EQ(run.err, "nuvrel-clues: " + message + "\n") << args;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.bmp"))) << args;
  }
  EXPECT_EQ(ReadFile(dir.File("swap.bmp")), ReadFile(dir.File("link.bmp")));
  if (std::filesystem::exists("/dev/full")) {
    const Outcome full_disk = RunClues(dir, "--fix /dev/full swap.bmp");
    EXPECT_EQ(full_disk.status, 1);
    EXPECT_EQ(full_disk.err, "nuvrel-clues: Stream write error.\n");
  }
}

TEST(FixCommand, WrongUsage) {
  TempDir dir;
  for (const char* args :
       {"--fix", "--fix out.bmp", "--fix out.bmp a b", "--fix - a", "--fix= a",
        "--fix out.bmp --keep-black --keep-white a", "--fix out.bmp --keep-white --keep-white a",
        "--fix out.bmp --time-limit x a", "--fix a.bmp --fix b.bmp c", "--fix out.bmp --bogus a",
        "--fix out.bmp --keep-black=1 a", "--fix out.bmp --mark", "--fix out.bmp --format nin a",
        "--fix out.bmp --fewest --fewest a", "--fix out.bmp --quiet --quiet a"}) {
    const Outcome run = RunClues(dir, args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.err.rfind("Usage: nuvrel-clues --fix OUT.bmp", 0), 0u) << args;
    EXPECT_EQ(run.out, "") << args;
  }
}

}  // namespace
}  // namespace nuvrel
