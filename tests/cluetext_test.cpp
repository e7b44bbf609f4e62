// The clue text of small pictures against hand-written texts and the
// reference: the format's rules, line by line.
#include "clues/cluetext.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/cluecheck.h"
#include "tests/support/grid.h"

namespace nuvrel {
namespace {

using test::Grid;

// The width is passed beside the grid because a grid with no rows cannot tell it: {} with width 3
// must still give the header "3 0" and three column lines.
std::string CluesOf(const Grid& grid, int width) {
  TBitmap bitmap;
  bitmap.Assign(test::MaskFromGrid(grid, width));
  return BuildClueText(bitmap);
}

TEST(ClueText, WorkedExampleByteForByte) {
  // After the header, width then height, come the columns from left to right and then the rows
  // from the top. Column 0 is black in both rows, hence "2 "; column 1 has no black and gives a
  // bare CR LF; column 2 gives "1 ". The rows give "1 " and "1 1 ". A space follows each run, the
  // last one too.
  const std::string text = CluesOf({"#..", "#.#"}, 3);
  const std::string expected = "3 2\r\n2 \r\n\r\n1 \r\n1 \r\n1 1 \r\n";
  EXPECT_EQ(text, expected);
  // 5 bytes of header, 4 + 2 + 4 for the columns and 4 + 6 for the rows, each CR LF counted as
  // two.
  EXPECT_EQ(text.size(), 25u);
}

// The name also becomes part of the test's own name, so it must be unique among the cases and hold
// only letters, digits and underscores.
struct FormatCase {
  const char* name;
  Grid grid;
  int width;
  std::string expected;
};

// Named in test output by its name, not by its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.name;
}

class ClueTextFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(ClueTextFormat, GivesExactBytes) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(CluesOf(c.grid, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClueTextFormat,
    testing::Values(
        FormatCase{"Empty", {}, 0, "0 0\r\n"},
        FormatCase{"WidthWithoutRows", {}, 3, "3 0\r\n\r\n\r\n\r\n"},
        FormatCase{"RowsWithoutWidth", {"", ""}, 0, "0 2\r\n\r\n\r\n"},
        FormatCase{"OneBlackPixel", {"#"}, 1, "1 1\r\n1 \r\n1 \r\n"},
        FormatCase{"OneWhitePixel", {"."}, 1, "1 1\r\n\r\n\r\n"},
        FormatCase{"NoBlackGivesEmptyLines", {"...", "..."}, 3, "3 2\r\n\r\n\r\n\r\n\r\n\r\n"},
        FormatCase{
            "AllBlackGivesLineLengths", {"###", "###"}, 3, "3 2\r\n2 \r\n2 \r\n2 \r\n3 \r\n3 \r\n"},
        FormatCase{"AlternatingGivesRunsOfOne", {"#.#."}, 4, "4 1\r\n1 \r\n\r\n1 \r\n\r\n1 1 \r\n"},
        FormatCase{
            "RunsTouchingBothEnds", {"##.##"}, 5, "5 1\r\n1 \r\n1 \r\n\r\n1 \r\n1 \r\n2 2 \r\n"},
        FormatCase{"MultiDigitRuns",
                   {std::string(12, '#') + "." + std::string(100, '#')},
                   113,
                   "113 1\r\n" +
                       [] {
                         std::string s;
                         // One line for each of the 113 columns (12 + 1 + 100). Column 12 is the
                         // white gap, so its line is empty; the others hold a single black pixel.
                         for (int x = 0; x < 113; ++x)
                           s += x == 12 ? "\r\n" : "1 \r\n";
                         return s;
                       }() +
                       "12 100 \r\n"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// Runs that cross the 64-pixel words of the mask, in both directions, and
// lines whose lengths sit on and around word boundaries: every kind of
// picture compared with the plain pixel-by-pixel definition.
TEST(ClueText, MatchesPixelByPixelScanAcrossWordBoundaries) {
  // A fixed seed gives the same pictures on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  // 200 fills three words and 8 bits of a fourth.
  const int sizes[] = {1, 2, 63, 64, 65, 127, 128, 129, 200};
  for (int width : sizes) {
    for (int height : sizes) {
      // At 0 no cell passes the test below and at 100 each one does, so all-white and all-black
      // pictures are covered at each size.
      for (int density : {0, 10, 50, 90, 100}) {
        Grid grid(height, std::string(width, '.'));
        for (auto& row : grid) {
          for (auto& cell : row) {
            if (static_cast<int>(random() % 100) < density) cell = '#';
          }
        }
        TBitmap bitmap;
        bitmap.Assign(test::MaskFromGrid(grid, width));
        ASSERT_EQ(BuildClueText(bitmap), test::ReferenceClueText(grid, width))
            << width << " x " << height << " at " << density << "% black";
      }
    }
  }
}

TEST(ClueText, RunSumsAgreeAndEveryLineEndsRight) {
  std::mt19937 random(7);
  // Both sides are longer than 64, so columns as well as rows run past one word.
  Grid grid(70, std::string(90, '.'));
  std::size_t black = 0;
  for (auto& row : grid) {
    for (auto& cell : row) {
      if (random() % 3 == 0) {
        cell = '#';
        ++black;
      }
    }
  }
  std::uint64_t counted = 0;
  EXPECT_EQ(test::CheckClueTextShape(CluesOf(grid, 90), 90, 70, &counted), "");
  // A black pixel shows up in a column line and again in a row line, yet the count must equal the
  // pixels drawn, not twice that.
  EXPECT_EQ(counted, black);
}

TEST(ClueText, CanvasReportsBlackAsZeroAndNothingOutsideAsBlack) {
  TBitmap bitmap;
  bitmap.Assign(test::MaskFromGrid({"#.", ".#"}));
  const TCanvas& canvas = bitmap.Canvas();
  EXPECT_EQ(canvas.Pixels(0, 0), clBlack);
  EXPECT_NE(canvas.Pixels(1, 0), clBlack);
  EXPECT_EQ(canvas.Pixels(1, 1), clBlack);
  // Just left of the black pixel at (0, 0); the next point lies just right of the black one at (1,
  // 1), and the last one row below the picture.
  EXPECT_NE(canvas.Pixels(-1, 0), clBlack);
  EXPECT_NE(canvas.Pixels(2, 1), clBlack);
  EXPECT_NE(canvas.Pixels(0, 2), clBlack);
}

}  // namespace
}  // namespace nuvrel

namespace nuvrel {
namespace {

// The shape check that the fuzz target relies on must itself catch faults.
TEST(ClueTextShapeCheck, CatchesEachKindOfFault) {
  // The sound text must pass first, or a check that rejects everything would satisfy the loop
  // below.
  EXPECT_EQ(test::CheckClueTextShape("3 2\r\n2 \r\n\r\n1 \r\n1 \r\n1 1 \r\n", 3, 2), "");
  // Each entry is the sound text with one change. "1 1 " in a column of height 2 needs 1 + 1 + 1 =
  // 3 pixels, while its totals still agree at 3 for columns and rows, so only the test of fit can
  // reject it.
  const std::pair<const char*, const char*> bad[] = {
      {"3 2\r\n2 \r\n\r\n1 \r\n1 \r\n1 1 ", "no final CR LF"},
      {"3 2 \r\n2 \r\n\r\n1 \r\n1 \r\n1 1 \r\n", "space after the header"},
      {"3 2\r\n2 \r\n\r\n1 \r\n1 \r\n1 1\r\n", "no space after the last run"},
      {"3 2\r\n2 \r\n\r\n01 \r\n1 \r\n1 1 \r\n", "leading zero"},
      {"3 2\r\n3 \r\n\r\n1 \r\n1 \r\n1 1 \r\n", "run longer than its line"},
      {"3 2\r\n1 1 \r\n\r\n1 \r\n1 \r\n1 1 \r\n", "runs that cannot fit"},
      {"3 2\r\n2 \r\n\r\n1 \r\n1 \r\n1 \r\n", "black pixels that do not add up"},
      {"3 2\r\n2 \r\n\r\n1 \r\n1 \r\n", "a line missing"},
      {"3 2\r\n2 \r\n\t\r\n1 \r\n1 \r\n1 1 \r\n", "a tab"},
  };
  // Any complaint will do: the fault's name only labels a failure and is not compared with what
  // the check returns.
  for (const auto& [text, fault] : bad)
    EXPECT_NE(test::CheckClueTextShape(text, 3, 2), "") << fault;
}

}  // namespace
}  // namespace nuvrel
