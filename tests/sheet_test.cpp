// Puzzle sheets made by the real command and read back with poppler's and
// libxml2's tools: every clue number in its place and order, the title, the
// answer sheet's black cells, the pictures at the edges, the failures.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <utility>

#include "sheet/cluelists.h"
#include "sheet/sheetlayout.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/grid.h"
#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

using test::BuildBmp;
using test::Grid;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Lines of several clues, a full row (a two-digit clue), an empty row.
const Grid kPicture = {
    "#.##.#.#..##",  //
    "############",  //
    "............",  //
    "##..###.####",  //
    "#.#.#.#.#.#.",  //
    "#......#...#",  //
};

bool HaveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command in the folder; its status, standard error in `err`.
int RunShell(const TempDir& dir, const std::string& command, std::string* err = nullptr) {
  const std::string err_file = dir.File(".stderr");
  const int raw = std::system(
      ("cd '" + dir.Path().string() + "' && " + command + " 2>'" + err_file + "'").c_str());
  if (err) *err = ReadFile(err_file);
  std::filesystem::remove(err_file);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int RunClues(const TempDir& dir, const std::string& args, std::string* err = nullptr) {
  return RunShell(dir, "'" NUVREL_CLI_PATH "' " + args + " >/dev/null", err);
}

// A piece of text on the sheet and a point inside its box, in points from
// the page's top left corner.
struct Word {
  std::string text;
  double x;
  double y;
};

std::string Unescaped(std::string text) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                 {"&gt;", ">"},
                                 {"&quot;", "\""},
                                 {"&amp;", "&"}}) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

// The words pdftotext finds, with the centres of their boxes.
std::vector<Word> PdfWords(const TempDir& dir, const std::string& pdf) {
  EXPECT_EQ(RunShell(dir, "pdftotext -bbox '" + pdf + "' words.html"), 0);
  const std::string html = ReadFile(dir.File("words.html"));
  const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    words.push_back(Word{Unescaped(m[5]), (std::stod(m[1]) + std::stod(m[3])) / 2,
                         (std::stod(m[2]) + std::stod(m[4])) / 2});
  }
  return words;
}

// The SVG's text elements, checked well-formed by xmllint first; each at its
// anchor, the middle of its baseline.
std::vector<Word> SvgWords(const TempDir& dir, const std::string& svg) {
  std::string err;
  EXPECT_EQ(RunShell(dir, "xmllint --noout '" + svg + "'", &err), 0) << err;
  const std::string text = ReadFile(dir.File(svg));
  const std::regex element(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
  std::vector<Word> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back(Word{Unescaped(m[3]), std::stod(m[1]), std::stod(m[2])});
  }
  return words;
}

// Every clue number in the place the layout gives it: a column's stacked
// above it, ending next to the grid, a row's left of it, ending next to the
// grid, an empty line's 0 next to the grid; the title above them all.
void ExpectCluesInPlace(const std::vector<Word>& words, const Grid& grid, Paper paper,
                        const std::string& title) {
  const int width = grid.empty() ? 0 : static_cast<int>(grid[0].size());
  const ClueLists clues = ClueLists::FromClueText(test::ReferenceClueText(grid, width));
  const SheetLayout layout = LayOutSheet(clues, paper);
  const double cell = layout.page.cell;
  // (place, number) for each line, by the word's place across the line.
  std::vector<std::vector<std::pair<std::int64_t, std::string>>> columns(width);
  std::vector<std::vector<std::pair<std::int64_t, std::string>>> rows(grid.size());
  std::vector<std::pair<double, std::string>> title_words;
  for (const Word& w : words) {
    const auto x = static_cast<std::int64_t>(std::floor((w.x - layout.grid_left) / cell));
    const auto y = static_cast<std::int64_t>(std::floor((w.y - layout.grid_top) / cell));
    if (w.y < layout.top) {
      title_words.emplace_back(w.x, w.text);
    } else if (y < 0 && x >= 0 && x < width) {
      columns[x].emplace_back(static_cast<std::int64_t>(std::floor((w.y - layout.top) / cell)),
                              w.text);
    } else if (x < 0 && y >= 0 && y < static_cast<std::int64_t>(grid.size())) {
      rows[y].emplace_back(static_cast<std::int64_t>(std::floor((w.x - layout.left) / cell)),
                           w.text);
    } else {
      ADD_FAILURE() << "\"" << w.text << "\" at " << w.x << ", " << w.y << " is beside no line";
    }
  }
  const auto expect_line = [](auto found, std::span<const std::uint32_t> runs, std::int64_t places,
                              const std::string& line) {
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::int64_t, std::string>> expected;
    if (runs.empty()) expected.emplace_back(places - 1, "0");
    for (std::size_t i = 0; i < runs.size(); ++i) {
      expected.emplace_back(places - static_cast<std::int64_t>(runs.size() - i),
                            std::to_string(runs[i]));
    }
    EXPECT_EQ(found, expected) << line;
  };
  for (int x = 0; x < width; ++x) {
    expect_line(columns[x], clues.Column(x), layout.column_clue_places,
                "column " + std::to_string(x));
  }
  for (std::size_t y = 0; y < grid.size(); ++y) {
    expect_line(rows[y], clues.Row(static_cast<std::int64_t>(y)), layout.row_clue_places,
                "row " + std::to_string(y));
  }
  std::sort(title_words.begin(), title_words.end());
  std::string found_title;
  for (const auto& [x, text] : title_words)
    found_title += (found_title.empty() ? "" : " ") + text;
  EXPECT_EQ(found_title, title);
}

class Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"pdftotext", "pdftoppm", "pdfinfo", "xmllint"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (tools/setup.sh)";
    }
    WriteFile(dir_.File("my picture.bmp"), BuildBmp(kPicture, test::BmpLayout{}));
  }
  TempDir dir_;
};

TEST_F(Sheet, PdfHoldsEveryClueInPlaceAndTheTitle) {
  ASSERT_EQ(RunClues(dir_, "--format pdf 'my picture.bmp' out.pdf"), 0);
  ExpectCluesInPlace(PdfWords(dir_, "out.pdf"), kPicture, Paper::kA4, "my picture");
  // On US Letter, with a title of the user's, and with "=" for the values.
  ASSERT_EQ(RunClues(dir_,
                     "--page=letter --title 'Cats & <dogs>' --format=pdf 'my picture.bmp' "
                     "letter.pdf"),
            0);
  ExpectCluesInPlace(PdfWords(dir_, "letter.pdf"), kPicture, Paper::kLetter, "Cats & <dogs>");
  std::string info;
  ASSERT_EQ(RunShell(dir_, "pdfinfo letter.pdf >info.txt"), 0);
  EXPECT_NE(ReadFile(dir_.File("info.txt")).find("612 x 792 pts (letter)"), std::string::npos);
}

TEST_F(Sheet, SvgIsXmlAndHoldsEveryClueInPlaceAndTheTitle) {
  ASSERT_EQ(RunClues(dir_, "--format svg --title 'Cats & <dogs>' 'my picture.bmp' out.svg"), 0);
  ExpectCluesInPlace(SvgWords(dir_, "out.svg"), kPicture, Paper::kA4, "Cats & <dogs>");
}

// pdftoppm renders at 72 dots an inch, one pixel a point: each cell's centre
// is dark exactly where the picture is black.
TEST_F(Sheet, AnswerSheetIsDarkExactlyWhereThePictureIsBlack) {
  ASSERT_EQ(RunClues(dir_, "--format pdf --solution 'my picture.bmp' answer.pdf"), 0);
  ASSERT_EQ(RunShell(dir_, "pdftoppm -gray -r 72 -singlefile answer.pdf answer"), 0);
  const std::string pgm = ReadFile(dir_.File("answer.pgm"));
  int width = 0;
  int height = 0;
  int max = 0;
  int header = 0;
  ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &max, &header), 3);
  ASSERT_EQ(pgm.size(), static_cast<std::size_t>(header + 1 + width * height));
  const auto pixel = [&](double x, double y) {
    return static_cast<unsigned char>(
        pgm[header + 1 + static_cast<int>(y) * width + static_cast<int>(x)]);
  };
  const int picture_width = static_cast<int>(kPicture[0].size());
  const SheetLayout layout = LayOutSheet(
      ClueLists::FromClueText(test::ReferenceClueText(kPicture, picture_width)), Paper::kA4);
  const double cell = layout.page.cell;
  for (std::size_t y = 0; y < kPicture.size(); ++y) {
    for (int x = 0; x < picture_width; ++x) {
      const bool dark = pixel(layout.grid_left + (x + 0.5) * cell,
                              layout.grid_top + (static_cast<double>(y) + 0.5) * cell) < 128;
      EXPECT_EQ(dark, kPicture[y][x] == '#') << "cell " << x << ", " << y;
    }
  }
  // The puzzle sheet itself leaves every cell light.
  ASSERT_EQ(RunClues(dir_, "--format pdf 'my picture.bmp' puzzle.pdf"), 0);
  ASSERT_EQ(RunShell(dir_, "pdftoppm -gray -r 72 -singlefile puzzle.pdf answer"), 0);
  ASSERT_EQ(ReadFile(dir_.File("answer.pgm")).size(), pgm.size());
  const std::string puzzle = ReadFile(dir_.File("answer.pgm"));
  for (std::size_t y = 0; y < kPicture.size(); ++y) {
    for (int x = 0; x < picture_width; ++x) {
      const auto at =
          header + 1 +
          static_cast<int>(layout.grid_top + (static_cast<double>(y) + 0.5) * cell) * width +
          static_cast<int>(layout.grid_left + (x + 0.5) * cell);
      EXPECT_GE(static_cast<unsigned char>(puzzle[at]), 128) << "cell " << x << ", " << y;
    }
  }
}

// Pictures at the edges all make a file that poppler or libxml2 reads whole:
// an empty picture, one without black, one-pixel strips, and a large one.
TEST_F(Sheet, EdgePicturesGiveValidFiles) {
  Grid large(2000, std::string(2000, '.'));
  for (int y = 0; y < 2000; ++y) {
    for (int x = 0; x < 2000; ++x) {
      if ((x / 50 + y / 50) % 2 == 0) large[y][x] = '#';
    }
  }
  const std::pair<const char*, Grid> pictures[] = {
      {"white", Grid(5, std::string(4, '.'))},
      {"strip", Grid{"#.##.###.#"}},
      {"column", Grid(9, "#")},
      {"large", large},
  };
  WriteFile(dir_.File("empty.bmp"), std::string());  // a 0 x 0 picture
  std::vector<std::string> names = {"empty"};
  for (const auto& [name, grid] : pictures) {
    // The large one at 1 bit a pixel: the answer sheet then reads its cells
    // from the file's own bytes.
    test::BmpLayout layout;
    if (grid.size() > 1000) {
      layout.bits = 1;
      layout.palette = {test::Rgb{255, 255, 255}, test::Rgb{0, 0, 0}};
      layout.black_values = {1};
      layout.white_values = {0};
    }
    WriteFile(dir_.File(std::string(name) + ".bmp"), BuildBmp(grid, layout));
    names.push_back(name);
  }
  // Each picture as a sheet and as an answer sheet, in both formats; the
  // large one once in each format, as reading its files back takes seconds.
  for (const std::string& name : names) {
    for (const char* solution : {"", "--solution"}) {
      const bool large = name == "large";
      std::string err;
      if (!large || *solution != 0) {
        ASSERT_EQ(
            RunClues(dir_,
                     "--format pdf " + std::string(solution) + " " + name + ".bmp " + name + ".pdf",
                     &err),
            0)
            << name << err;
        EXPECT_EQ(RunShell(dir_, "pdfinfo " + name + ".pdf >/dev/null", &err), 0) << name << err;
        if (!large) {
          EXPECT_EQ(RunShell(dir_, "pdftotext " + name + ".pdf /dev/null", &err), 0) << name;
          EXPECT_EQ(err, "") << name;
        }
      }
      if (!large || *solution == 0) {
        ASSERT_EQ(RunClues(dir_, "--format svg " + std::string(solution) + " " + name + ".bmp " +
                                     name + ".svg"),
                  0)
            << name;
        EXPECT_EQ(RunShell(dir_, "xmllint --noout --huge " + name + ".svg", &err), 0)
            << name << err;
      }
    }
  }
  // The empty picture still has its title; the white one a 0 for each line.
  EXPECT_EQ(RunShell(dir_, "pdftotext empty.pdf empty.txt"), 0);
  EXPECT_NE(ReadFile(dir_.File("empty.txt")).find("empty"), std::string::npos);
  ExpectCluesInPlace(SvgWords(dir_, "white.svg"), pictures[0].second, Paper::kA4, "white");
  ExpectCluesInPlace(SvgWords(dir_, "strip.svg"), pictures[1].second, Paper::kA4, "strip");
  // The large picture's cells are kept at 4 mm on a page grown to hold them.
  ASSERT_EQ(RunShell(dir_, "pdfinfo large.pdf >info.txt"), 0);
  const std::string info = ReadFile(dir_.File("info.txt"));
  double page_width = 0;
  const std::size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf", &page_width), 1);
  EXPECT_GT(page_width, 2000 * kSmallestCell);
}

// A picture that cannot be read gets the reader's message, exit status 1,
// and the output is left as it was; wrong usage is status 2.
TEST_F(Sheet, FailuresLeaveTheOutputAndUsageIsStatusTwo) {
  const std::string full = std::filesystem::canonical(dir_.Path()).string();
  WriteFile(dir_.File("out.pdf"), "old sheet");
  WriteFile(dir_.File("short.bmp"), "BM");
  struct Failure {
    const char* args;
    std::string message;
  };
  const Failure failures[] = {
      {"--format pdf missing.bmp out.pdf",
       "nuvrel-clues: Cannot open file \"" + full + "/missing.bmp\". No such file or directory.\n"},
      {"--format svg --solution short.bmp out.pdf", "nuvrel-clues: Stream read error.\n"},
  };
  for (const Failure& f : failures) {
    std::string err;
    EXPECT_EQ(RunClues(dir_, f.args, &err), 1) << f.args;
    EXPECT_EQ(err, f.message) << f.args;
    EXPECT_EQ(ReadFile(dir_.File("out.pdf")), "old sheet") << f.args;
  }
  for (const char* args :
       {"--format pdf 'my picture.bmp'", "--format pdf a b c", "--format pdf --page a5 a b",
        "--format pdf --solution --solution a b", "--format svg --format pdf a b",
        "--format pdf --title", "--format pdf --version a b", "--format pdf --bogus a b",
        "--solution 'my picture.bmp' out.pdf", "--format tiff 'my picture.bmp' out.pdf"}) {
    std::string err;
    EXPECT_EQ(RunClues(dir_, args, &err), 2) << args;
    EXPECT_EQ(err.rfind("Usage: nuvrel-clues ", 0), 0u) << args;
    EXPECT_EQ(ReadFile(dir_.File("out.pdf")), "old sheet") << args;
  }
  // The tool without nuvrel-sheet beside it or in ../libexec/nuvrel/.
  std::filesystem::create_directory(dir_.File("alone"));
  std::filesystem::copy_file(NUVREL_CLI_PATH, dir_.File("alone/nuvrel-clues"));
  std::string err;
  EXPECT_EQ(RunShell(dir_, "alone/nuvrel-clues --format pdf 'my picture.bmp' out.pdf", &err), 1);
  EXPECT_EQ(err, "nuvrel-clues: Cannot run \"" + full +
                     "/alone/../libexec/nuvrel/nuvrel-sheet\". No such file or directory.\n");
  EXPECT_EQ(ReadFile(dir_.File("out.pdf")), "old sheet");
  // After "--" every argument is a name, even one that looks like --format.
  WriteFile(dir_.File("--format"), BuildBmp(kPicture, test::BmpLayout{}));
  EXPECT_EQ(RunClues(dir_, "--format pdf -- --format out.pdf"), 0);
  EXPECT_EQ(ReadFile(dir_.File("out.pdf")).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(RunShell(dir_, "'" NUVREL_CLI_PATH "' --format svg 'my picture.bmp' - >stdout.svg"), 0);
  EXPECT_EQ(ReadFile(dir_.File("stdout.svg")).rfind("<?xml", 0), 0u);
}

}  // namespace
}  // namespace nuvrel
