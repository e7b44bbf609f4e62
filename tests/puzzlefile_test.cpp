// The puzzle file readers and writers: every format written and read back
// gives the same clues and goal, the clue text is the window's byte for
// byte, formats are told apart by content, and a damaged file gets a
// message that names its line.
#include "puzzle/puzzlefile.h"

#include <gtest/gtest.h>

#include <random>

#include "clues/cluetext.h"
#include "graphics/bitmap.h"
#include "tests/support/grid.h"

namespace nuvrel {
namespace {

using test::Grid;

PuzzleFile FileOf(const Grid& grid, int width) {
  TBitmap bitmap;
  bitmap.Assign(test::MaskFromGrid(grid, width));
  PuzzleFile file = ReadPuzzleFile(BuildClueText(bitmap));
  for (const std::string& row : grid) {
    for (const char c : row)
      file.goal.push_back(c == '#');
  }
  return file;
}

Grid Noise(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Grid grid(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
  for (std::string& row : grid) {
    for (char& c : row)
      c = random() & 1u ? '#' : '.';
  }
  return grid;
}

TEST(PuzzleFile, EveryFormatReadsBackTheSameCluesAndGoal) {
  const std::vector<std::pair<Grid, int>> grids = {{{}, 0},
                                                   {{"", "", ""}, 0},
                                                   {{"#"}, 1},
                                                   {{"."}, 1},
                                                   {{"#.#", "...", "###"}, 3},
                                                   {Noise(17, 9, 1), 17},
                                                   {Noise(1, 20, 2), 1},
                                                   {Noise(40, 3, 3), 40}};
  for (const auto& [grid, width] : grids) {
    const PuzzleFile file = FileOf(grid, width);
    for (const PuzzleFormat format :
         {PuzzleFormat::kText, PuzzleFormat::kNon, PuzzleFormat::kXml, PuzzleFormat::kNin}) {
      const std::string text = WritePuzzleFile(file, format);
      EXPECT_EQ(SniffPuzzleFormat(text), format) << text;
      const PuzzleFile back = ReadPuzzleFile(text);
      EXPECT_EQ(back.puzzle.width, file.puzzle.width) << text;
      EXPECT_EQ(back.puzzle.height, file.puzzle.height) << text;
      EXPECT_EQ(back.puzzle.columns, file.puzzle.columns) << text;
      EXPECT_EQ(back.puzzle.rows, file.puzzle.rows) << text;
      const bool has_goal = format == PuzzleFormat::kNon || format == PuzzleFormat::kXml;
      if (has_goal) {
        EXPECT_EQ(back.goal, file.goal) << text;
      } else {
        EXPECT_TRUE(back.goal.empty());
      }
    }
    // The text format is the window's clue file, byte for byte.
    TBitmap bitmap;
    bitmap.Assign(test::MaskFromGrid(grid, width));
    EXPECT_EQ(WritePuzzleFile(file, PuzzleFormat::kText), BuildClueText(bitmap));
  }
}

TEST(PuzzleFile, WrittenFormsOfASmallPuzzle) {
  const PuzzleFile file = FileOf({"#.#", "..."}, 3);
  EXPECT_EQ(WritePuzzleFile(file, PuzzleFormat::kNin), "3 2\n1 1\n0\n1\n0\n1\n");
  EXPECT_EQ(WritePuzzleFile(file, PuzzleFormat::kNon),
            "width 3\nheight 2\n\nrows\n1,1\n0\n\ncolumns\n1\n0\n1\n\ngoal \"101000\"\n");
  EXPECT_EQ(WritePuzzleFile(file, PuzzleFormat::kXml),
            "<?xml version=\"1.0\"?>\n<puzzleset>\n<puzzle type=\"grid\" defaultcolor=\"black\">\n"
            "<color name=\"white\" char=\".\">fff</color>\n"
            "<color name=\"black\" char=\"X\">000</color>\n"
            "<clues type=\"columns\">\n<line><count>1</count></line>\n<line></line>\n"
            "<line><count>1</count></line>\n</clues>\n"
            "<clues type=\"rows\">\n<line><count>1</count><count>1</count></line>\n"
            "<line></line>\n</clues>\n"
            "<solution type=\"goal\">\n<image>\n|X.X|\n|...|\n</image>\n</solution>\n"
            "</puzzle>\n</puzzleset>\n");
}

TEST(PuzzleFile, ReadsWhatOthersWriteToo) {
  // Comments, other keys, unquoted goals, blank lines, other colour
  // characters, self-closing empty lines.
  const PuzzleFile non = ReadPuzzleFile(
      "catalogue \"x\"\ntitle \"t\"\nwidth 2\nheight 2\n\nrows\n1\n 1 \n\ncolumns\n2\n0\ngoal "
      "1010\n");
  EXPECT_EQ(non.puzzle.rows, (std::vector<std::vector<std::uint32_t>>{{1}, {1}}));
  EXPECT_EQ(non.goal, (std::vector<std::uint8_t>{1, 0, 1, 0}));
  const PuzzleFile xml = ReadPuzzleFile(
      "<?xml version='1.0'?>\n<!-- a set -->\n<puzzleset><puzzle type='grid'>"
      "<color name='black' char='#'>000</color><color name='white' char='-'>fff</color>"
      "<clues type='rows'><line><count>2</count></line><line/></clues>"
      "<clues type='columns'><line><count>1</count></line><line><count>1</count></line></clues>"
      "<solution type='goal'><image>\n|##|\n|--|\n</image></solution></puzzle></puzzleset>");
  EXPECT_EQ(xml.puzzle.width, 2);
  EXPECT_EQ(xml.puzzle.height, 2);
  EXPECT_EQ(xml.goal, (std::vector<std::uint8_t>{1, 1, 0, 0}));
  // The clue file without its last CR LF, and empty lines after it.
  EXPECT_EQ(ReadPuzzleFile("1 1\r\n1 \r\n1 ").puzzle.rows[0], std::vector<std::uint32_t>{1});
  EXPECT_EQ(ReadPuzzleFile("1 1\r\n1 \r\n1 \r\n\r\n\r\n").puzzle.columns[0],
            std::vector<std::uint32_t>{1});
}

struct Damaged {
  std::string name;
  std::string bytes;
  std::size_t line;
  std::string message;
};

TEST(PuzzleFile, DamagedFilesNameTheLine) {
  const std::vector<Damaged> cases = {
      {"nothing", "", 0, "neither a BMP picture nor a clue file, .non, .nin or XML puzzle"},
      {"punctuation", "%%\r\n", 0,
       "neither a BMP picture nor a clue file, .non, .nin or XML puzzle"},
      {"one_size", "3\r\n", 1, "expected the width and the height, found \"3\""},
      {"letter", "2 2\r\n1 \r\nx \r\n", 3, "expected a number, found \"x\""},
      {"huge_number", "1 1\r\n99999999999 \r\n", 2, "number too large: \"99999999999\""},
      {"huge_size_short_file", "2000000000 2000000000\r\n1 \r\n", 2,
       "the file ends after 1 clue lines of the 4000000000 its size line announces"},
      {"extra_line", "1 1\r\n1 \r\n1 \r\n1 \r\n", 4,
       "more clue lines than the 2 its size line announces"},
      {"zero_among", "1 2\n0 1\n1\n1\n", 2, "a run length of 0 among others in \"0 1\""},
      {"non_count", "width 2\nheight 2\nrows\n1\ncolumns\n1\n1\n", 3,
       "1 rows, but the height is 2"},
      {"non_comma", "width 1\nheight 1\nrows\n1,\ncolumns\n1\n", 4, "empty run length in \"1,\""},
      {"non_goal", "width 1\nheight 1\nrows\n1\ncolumns\n1\ngoal 12\n", 7,
       "the goal has 2 cells, the size 1"},
      {"non_size", "rows\n1\n", 0, "no width or no height"},
      {"xml_colour",
       "<puzzleset><puzzle>\n<clues type=\"rows\"><line>\n<count color=\"red\">1"
       "</count></line></clues></puzzle></puzzleset>",
       3, "a count of colour \"red\": only black is read"},
      {"xml_open_tag", "<puzzleset>\n<puzzle", 2, "a tag without its end"},
      {"xml_image",
       "<puzzle><clues type='rows'><line/></clues><clues type='columns'><line/>"
       "</clues><solution><image>\n|X|\n|X|\n</image></solution></puzzle>",
       3, "an image row that does not match the clues' size"},
  };
  for (const Damaged& c : cases) {
    try {
      ReadPuzzleFile(c.bytes);
      ADD_FAILURE() << c.name << " was read";
    } catch (const PuzzleFileError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.name;
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
}

TEST(PuzzleFile, EveryPrefixOfAFileIsReadOrRefused) {
  const PuzzleFile file = FileOf(Noise(6, 5, 9), 6);
  for (const PuzzleFormat format :
       {PuzzleFormat::kText, PuzzleFormat::kNon, PuzzleFormat::kXml, PuzzleFormat::kNin}) {
    const std::string text = WritePuzzleFile(file, format);
    for (std::size_t size = 0; size < text.size(); ++size) {
      try {
        const PuzzleFile part = ReadPuzzleFile(text.substr(0, size));
        EXPECT_EQ(part.puzzle.rows.size(), static_cast<std::size_t>(part.puzzle.height));
        EXPECT_EQ(part.puzzle.columns.size(), static_cast<std::size_t>(part.puzzle.width));
      } catch (const PuzzleFileError&) {
      }
    }
  }
}

}  // namespace
}  // namespace nuvrel
