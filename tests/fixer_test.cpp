// The fixer, its line logic and its look measures. The line logic's tries
// of flipped cells must decide what a run from nothing on the flipped
// picture decides, its bounds no less, its proofs that a try leaves a cell
// open hold, and its runs what the solver's line logic decides. The
// fixer's pictures must be solved by line logic alone, keep the black or
// the white cells when asked, list exactly the cells that differ; with
// --fewest, on small grids, change as few cells as trying every set of
// cells finds; by default keep the look of drawings. The look measures must
// count as their definitions say, and the local test of a flip must agree
// with counting the whole picture again.
#include "fixer/fixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fixer/linelogic.h"
#include "fixer/look.h"
#include "fixer/report.h"
#include "solver/solver.h"
#include "tests/support/grid.h"

namespace nuvrel::fixer {
namespace {

using Picture = std::vector<std::uint8_t>;

Picture PictureOf(const std::vector<std::string>& rows) {
  return test::CellsFromGrid(rows);
}

Picture Noise(int width, int height, unsigned black_in_8, unsigned seed) {
  std::mt19937 random(seed);
  Picture picture(static_cast<std::size_t>(width * height));
  for (std::uint8_t& cell : picture)
    cell = (random() & 7u) < black_in_8;
  return picture;
}

// Discs and a bar, the kind of drawing line logic mostly solves.
Picture Drawing(int size) {
  Picture picture(static_cast<std::size_t>(size * size), 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const auto in_disc = [&](int cx, int cy, int r) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
      };
      const bool bar = y >= size * 3 / 4 && y < size * 3 / 4 + 2 && x > 1 && x < size - 2;
      picture[static_cast<std::size_t>(y * size + x)] =
          (in_disc(size / 3, size / 3, size / 4) && !in_disc(size / 3, size / 3, size / 10)) ||
          in_disc(size * 2 / 3, size / 2, size / 5) || bar;
    }
  }
  return picture;
}

solver::Result LineLogicOf(const Picture& picture, int width, int height) {
  solver::Options options;
  options.probing = false;
  return solver::Solve(solver::PuzzleOf(width, height, picture), options);
}

bool LineSolvable(const Picture& picture, int width, int height) {
  return LineLogicOf(picture, width, height).verdict == solver::Verdict::kUniqueLineSolvable;
}

bool Allowed(const Picture& input, std::size_t cell, Keep keep) {
  return keep == Keep::kNeither || (keep == Keep::kBlack ? !input[cell] : input[cell]);
}

// The fewest cells the keep rule lets change that make the picture line
// solvable, by trying every set of 0, 1, 2, ... cells; -1 above `most`.
int FewestChanges(const Picture& input, int width, int height, Keep keep, int most) {
  Picture picture = input;
  const auto search = [&](auto&& self, std::size_t from, int left) -> bool {
    if (left == 0) return LineSolvable(picture, width, height);
    for (std::size_t cell = from; cell < picture.size(); ++cell) {
      if (!Allowed(input, cell, keep)) continue;
      picture[cell] ^= 1u;
      const bool found = self(self, cell + 1, left - 1);
      picture[cell] ^= 1u;
      if (found) return true;
    }
    return false;
  };
  for (int count = 0; count <= most; ++count) {
    if (search(search, 0, count)) return count;
  }
  return -1;
}

// What every fix promises: the picture is line solvable, only allowed cells
// changed, and the list names exactly the cells that differ, in reading
// order, with the colour they took.
void ExpectAFix(const Picture& input, int width, int height, Keep keep, const Result& result,
                const std::string& what) {
  ASSERT_TRUE(result.status == Status::kFixed || result.status == Status::kUnchanged) << what;
  ASSERT_EQ(result.picture.size(), input.size()) << what;
  EXPECT_TRUE(LineSolvable(result.picture, width, height)) << what;
  std::vector<std::size_t> differing;
  for (std::size_t cell = 0; cell < input.size(); ++cell) {
    if (result.picture[cell] == input[cell]) continue;
    differing.push_back(cell);
    EXPECT_TRUE(Allowed(input, cell, keep)) << what << " cell " << cell;
  }
  ASSERT_EQ(result.changes.size(), differing.size()) << what;
  for (std::size_t i = 0; i < differing.size(); ++i) {
    EXPECT_EQ(result.changes[i].cell, differing[i]) << what;
    EXPECT_EQ(result.changes[i].black, result.picture[differing[i]] != 0) << what;
  }
  EXPECT_EQ(result.status == Status::kUnchanged, differing.empty()) << what;
}

TEST(FixerLineLogic, TriesAndRunsAgreeWithLineLogicFromNothing) {
  std::mt19937 random(11);
  std::size_t proven = 0;
  for (int round = 0; round < 60; ++round) {
    const int width = 2 + static_cast<int>(random() % 14);
    const int height = round % 3 == 0 ? width : 2 + static_cast<int>(random() % 14);
    Picture picture =
        round % 3 == 0 ? Drawing(width) : Noise(width, height, 2 + random() % 5, round);
    LineLogic logic(static_cast<std::size_t>(width), static_cast<std::size_t>(height), picture);
    const std::string what =
        std::to_string(width) + "x" + std::to_string(height) + " round " + std::to_string(round);
    EXPECT_EQ(logic.Run(), LineLogicOf(picture, width, height).line_decided) << what;
    for (int t = 0; t < 20; ++t) {
      std::vector<std::size_t> cells;
      for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i) {
        const std::size_t cell = random() % picture.size();
        if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
      }
      Picture flipped = picture;
      for (const std::size_t cell : cells)
        flipped[cell] ^= 1u;
      const std::size_t decided = LineLogicOf(flipped, width, height).line_decided;
      // A fixed point kept from an earlier try proves a cell open only
      // when line logic leaves one, and leaves the picture as it was.
      if (logic.ProvenOpen(cells)) {
        ++proven;
        EXPECT_LT(decided, picture.size()) << what << " proof " << t;
      }
      EXPECT_EQ(logic.Picture(), picture) << what;
      EXPECT_EQ(logic.Try(cells), decided) << what << " try " << t;
      EXPECT_EQ(logic.Picture(), picture) << what;
      logic.KeepOpen();
      // The bound of one flip is never below what the flip decides, and
      // leaves the picture and the kept run as they were (the next tries
      // check the run).
      if (cells.size() == 1) {
        EXPECT_GE(logic.Bound(cells[0]), decided) << what << " try " << t;
        EXPECT_EQ(logic.Picture(), picture) << what;
      }
      // Now and then the picture itself changes: flipped, and tries start
      // again from a run of the new one; or applied, from the last try or
      // from the kept run, and tries go on from what that left.
      if (t % 5 == 4) {
        logic.Flip(cells[0]);
        picture[cells[0]] ^= 1u;
      } else if (t % 5 == 2 || t % 5 == 3) {
        if (t % 5 == 3) logic.Try(std::vector<std::size_t>{(cells[0] + 1) % picture.size()});
        EXPECT_EQ(logic.Apply(cells), decided) << what << " apply " << t;
        picture = flipped;
        EXPECT_EQ(logic.Picture(), picture) << what;
        const solver::Result plain = LineLogicOf(picture, width, height);
        for (std::size_t cell = 0; cell < picture.size(); ++cell) {
          EXPECT_EQ(logic.Known(cell), plain.line_state[cell] != solver::kUnknown) << what;
        }
      }
    }
    // Known is the last run's: the solver's line logic state.
    const solver::Result plain = LineLogicOf(picture, width, height);
    logic.Run();
    for (std::size_t cell = 0; cell < picture.size(); ++cell) {
      EXPECT_EQ(logic.Known(cell), plain.line_state[cell] != solver::kUnknown) << what;
    }
  }
  // The proofs were put to the test.
  EXPECT_GT(proven, 50u);
}

struct FewestCase {
  std::string name;
  std::vector<std::string> picture;
  Keep keep;
  int fewest;  // as trying every set of cells finds
};

TEST(Fixer, ChangesAsFewCellsAsBruteForceFinds) {
  const std::vector<FewestCase> cases = {
      {"swap", {"#.", ".#"}, Keep::kNeither, 1},
      {"swap keeping black", {"#.", ".#"}, Keep::kBlack, 1},
      {"swap keeping white", {"#.", ".#"}, Keep::kWhite, 1},
      {"two swaps", {".###.", "..###", ".....", "##..#", "#..#."}, Keep::kNeither, 2},
      {"two swaps keeping white", {".###.", "..###", ".....", "##..#", "#..#."}, Keep::kWhite, 2},
      {"one of three",
       {".##...", "#..#.#", "...##.", "..#.#.", "..#...", "#....#"},
       Keep::kNeither,
       1},
      {"four when only removing",
       {".##...", "#..#.#", "...##.", "..#.#.", "..#...", "#....#"},
       Keep::kWhite,
       4},
      {"sparse",
       {"....##.", "#...#..", ".#.##..", "..#....", "...#.##", "#......"},
       Keep::kNeither,
       3},
      {"sparse keeping black",
       {"......#", "....#..", "..#.#..", "..#....", ".#..#..", ".....#."},
       Keep::kBlack,
       3},
      {"sparse keeping white",
       {".#.....", "#..#.#.", "#.....#", "....#..", ".....#.", ".#....#"},
       Keep::kWhite,
       5},
  };
  for (const FewestCase& c : cases) {
    const int height = static_cast<int>(c.picture.size());
    const int width = static_cast<int>(c.picture[0].size());
    const Picture picture = PictureOf(c.picture);
    ASSERT_EQ(FewestChanges(picture, width, height, c.keep, c.fewest), c.fewest) << c.name;
    Options options;
    options.keep = c.keep;
    options.fewest = true;
    const Result result = Fix(width, height, picture, options);
    ExpectAFix(picture, width, height, c.keep, result, c.name);
    EXPECT_EQ(static_cast<int>(result.changes.size()), c.fewest) << c.name;
  }
}

TEST(Fixer, RandomSmallPicturesAgainstBruteForce) {
  // Sparse pictures, of which line logic leaves many open; each with every
  // keep rule.
  std::mt19937 random(5);
  int fixed = 0;
  std::size_t most = 0;
  for (int round = 0; fixed < 24 && round < 400; ++round) {
    const int width = 5 + static_cast<int>(random() % 2);
    const int height = 5 + static_cast<int>(random() % 2);
    const Picture picture = Noise(width, height, 3, 100 + static_cast<unsigned>(round));
    if (LineSolvable(picture, width, height)) continue;
    ++fixed;
    for (const Keep keep : {Keep::kNeither, Keep::kBlack, Keep::kWhite}) {
      Options options;
      options.keep = keep;
      options.fewest = true;
      const Result result = Fix(width, height, picture, options);
      const std::string what =
          "round " + std::to_string(round) + " keep " + std::to_string(static_cast<int>(keep));
      ExpectAFix(picture, width, height, keep, result, what);
      const auto changes = static_cast<int>(result.changes.size());
      EXPECT_EQ(changes, FewestChanges(picture, width, height, keep, changes)) << what;
      most = std::max(most, result.changes.size());
    }
  }
  EXPECT_EQ(fixed, 24);
  EXPECT_GE(most, 3u);
}

TEST(Fixer, KeepsTheBlackOrTheWhiteCellsOfNoise) {
  // Noise that line logic leaves mostly open; the search for fewer changes
  // is kept short, as it changes nothing promised here. Both searches.
  for (const auto& [size, seed, fewest] :
       {std::tuple{12, 5u, false}, {12, 5u, true}, {20, 2u, false}, {20, 2u, true}}) {
    const Picture picture = Noise(size, size, 4, seed);
    ASSERT_FALSE(LineSolvable(picture, size, size)) << size;
    for (const Keep keep : {Keep::kNeither, Keep::kBlack, Keep::kWhite}) {
      Options options;
      options.keep = keep;
      options.fewest = fewest;
      options.polish_work = std::uint64_t{1} << 20;
      const Result result = Fix(size, size, picture, options);
      ExpectAFix(picture, size, size, keep, result, std::to_string(size));
      EXPECT_EQ(result.status, Status::kFixed) << size;
      // The same picture gives the same fix.
      EXPECT_EQ(Fix(size, size, picture, options).picture, result.picture) << size;
    }
  }
}

TEST(Fixer, SpoiledDrawingsComeBackWithNoMoreChangesThanSpoiledThem) {
  std::mt19937 random(3);
  const Picture drawing = Drawing(20);
  ASSERT_TRUE(LineSolvable(drawing, 20, 20));
  for (const int k : {1, 2, 4}) {
    for (int spoiled = 0; spoiled < 3;) {
      Picture picture = drawing;
      for (int i = 0; i < k; ++i)
        picture[random() % picture.size()] ^= 1u;
      if (LineSolvable(picture, 20, 20)) continue;
      ++spoiled;
      Options options;
      options.fewest = true;
      options.polish_work = std::uint64_t{1} << 24;
      const Result result = Fix(20, 20, picture, options);
      ExpectAFix(picture, 20, 20, Keep::kNeither, result, "k " + std::to_string(k));
      EXPECT_LE(static_cast<int>(result.changes.size()), k);
    }
  }
}

TEST(Fixer, ALineSolvablePictureComesBackUnchanged) {
  for (const auto& rows : std::vector<std::vector<std::string>>{
           {"..#..", "..#..", "#####", "..#..", "..#.."}, {"....", "....", "...."}, {"###"}}) {
    const Picture picture = PictureOf(rows);
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    for (const Keep keep : {Keep::kNeither, Keep::kBlack, Keep::kWhite}) {
      Options options;
      options.keep = keep;
      const Result result = Fix(width, height, picture, options);
      EXPECT_EQ(result.status, Status::kUnchanged) << rows[0];
      EXPECT_EQ(result.picture, picture) << rows[0];
      EXPECT_TRUE(result.changes.empty()) << rows[0];
    }
  }
  EXPECT_EQ(Fix(0, 0, {}).status, Status::kUnchanged);
  EXPECT_EQ(Fix(0, 3, {}).status, Status::kUnchanged);
}

TEST(Fixer, TheClockStopsItWithoutAPicture) {
  const Picture picture = Noise(30, 30, 4, 9);
  int looks = 0;
  Options options;
  options.expired = [&] { return ++looks >= 1; };
  options.work_between_looks = 1;
  const Result result = Fix(30, 30, picture, options);
  EXPECT_EQ(result.status, Status::kStopped);
  EXPECT_TRUE(result.picture.empty());
  EXPECT_TRUE(result.changes.empty());
  EXPECT_EQ(looks, 1);
}

TEST(Fixer, APictureOfTheWrongSizeIsNotTakenOn) {
  EXPECT_EQ(Fix(3, 3, Picture(8, 0)).status, Status::kStopped);
  EXPECT_EQ(Fix(-1, 2, {}).status, Status::kStopped);
}

// A house of one-cell lines whose roof is two one-cell diagonals, and a
// checkerboard of 2 x 2 squares: drawings the fewest changes spoil or that
// no single flip fixes.
const std::vector<std::string> kHouse = {
    "........................", "........................", "...........##...........",
    "..........#..#..........", ".........#....#.........", "........#......#........",
    ".......#........#.......", "......#..........#......", ".....#............#.....",
    "....#..............#....", "...#................#...", "..#..................#..",
    "...##################...", "...#................#...", "...#................#...",
    "...#................#...", "...#.....#####......#...", "...#.....#...#......#...",
    "...#.....#...#......#...", "...#.....#...#......#...", "...#.....#...#......#...",
    "...#.....#...#......#...", "...##################...", "........................",
};

Picture Checkerboard(int size, int square) {
  Picture picture(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      picture[static_cast<std::size_t>(y * size + x)] = (x / square + y / square) % 2 == 0;
  }
  return picture;
}

TEST(Look, CountsShapesRegionsAndLoneCellsAsDefined) {
  struct Case {
    std::vector<std::string> picture;
    std::size_t shapes;
    std::size_t regions;
  };
  const std::vector<Case> cases = {
      {{"...", "...", "..."}, 0, 1},
      {{"#..", ".#.", "..#"}, 1, 1},  // a diagonal is one shape
      {{"###", "#.#", "###"}, 1, 2},  // a hole
      {{".#.", "#.#", ".#."}, 1, 2},  // a diagonal ring still holds its hole
      {{"#.#", "...", "#.#"}, 4, 1},  // white at the border is the outside
      {{"#.", ".#"}, 1, 1},
      {{"#####", "#...#", "#.#.#", "#...#", "#####"}, 2, 2},
      {{"##.##", "#.#.#", "##.##"}, 1, 3},
  };
  for (const Case& c : cases) {
    const Picture picture = PictureOf(c.picture);
    const std::size_t width = c.picture[0].size();
    const std::size_t height = c.picture.size();
    EXPECT_EQ(BlackShapes(width, height, picture), c.shapes) << c.picture[0];
    EXPECT_EQ(WhiteRegions(width, height, picture), c.regions) << c.picture[0];
  }
  // Lone cells: black in the fix, white in the input, no black 8-neighbour
  // in the input (cells added beside each other count each).
  const Picture before = PictureOf({"#.....", "......", "......"});
  const Picture after = PictureOf({"##....", ".#..##", "......"});
  const Look look = CompareLook(6, 3, before, after);
  EXPECT_EQ(look.lone_added, 2u);
  EXPECT_EQ(look.shapes_before, 1u);
  EXPECT_EQ(look.shapes_after, 2u);
  EXPECT_FALSE(look.Kept());
  EXPECT_EQ(look.Distance(), 3u);
  EXPECT_EQ(ReportText(look), "black shapes: 1 -> 2\nwhite regions: 1 -> 1\nlone cells added: 2\n");
  EXPECT_TRUE(CompareLook(6, 3, before, before).Kept());
}

TEST(Look, TheLocalTestAgreesWithCountingAgain) {
  // Every cell of random pictures flipped: the test on its neighbours says
  // the counts stay exactly when counting the whole picture again does.
  std::mt19937 random(11);
  int kept = 0;
  int changed = 0;
  for (int round = 0; round < 60; ++round) {
    const std::size_t width = 3 + random() % 5;
    const std::size_t height = 3 + random() % 5;
    Picture picture = Noise(static_cast<int>(width), static_cast<int>(height),
                            2 + static_cast<unsigned>(round % 5), static_cast<unsigned>(round));
    const std::size_t shapes = BlackShapes(width, height, picture);
    const std::size_t regions = WhiteRegions(width, height, picture);
    for (std::size_t cell = 0; cell < picture.size(); ++cell) {
      const bool local = KeepsTopology(width, height, picture, cell);
      picture[cell] ^= 1u;
      const bool counted = BlackShapes(width, height, picture) == shapes &&
                           WhiteRegions(width, height, picture) == regions;
      picture[cell] ^= 1u;
      EXPECT_EQ(local, counted) << "round " << round << " cell " << cell;
      (local ? kept : changed) += 1;
    }
  }
  EXPECT_GT(kept, 100);
  EXPECT_GT(changed, 100);
}

TEST(Fixer, TheHouseKeepsItsRoofAndItsLook) {
  const Picture house = PictureOf(kHouse);
  ASSERT_FALSE(LineSolvable(house, 24, 24));
  Options options;
  options.polish_work = std::uint64_t{1} << 24;
  const Result result = Fix(24, 24, house, options);
  ExpectAFix(house, 24, 24, Keep::kNeither, result, "house");
  const Look look = CompareLook(24, 24, house, result.picture);
  EXPECT_TRUE(look.Kept()) << ReportText(look);
  // The roof (rows 3 to 12) loses at most a cell at an end: its diagonals
  // are thickened, not erased.
  std::size_t lost = 0;
  for (std::size_t cell = 2 * 24; cell < 12 * 24; ++cell)
    lost += house[cell] && !result.picture[cell];
  EXPECT_LE(lost, 1u);
}

TEST(Fixer, AFixAlwaysComesWithEveryKeepRule) {
  // No single flip fixes the checkerboard; the search goes on to whole
  // lines where flips run out. Hurried from the start, every picture gets
  // the quick fix of whole lines.
  const Picture board = Checkerboard(20, 2);
  ASSERT_FALSE(LineSolvable(board, 20, 20));
  const Picture noise = Noise(30, 30, 4, 3);
  for (const bool hurried : {false, true}) {
    for (const bool fewest : {false, true}) {
      for (const Keep keep : {Keep::kNeither, Keep::kBlack, Keep::kWhite}) {
        Options options;
        options.keep = keep;
        options.fewest = fewest;
        options.polish_work = std::uint64_t{1} << 22;
        if (hurried) options.hurry = [] { return true; };
        options.work_between_looks = 1 << 12;
        const std::string what = std::string(hurried ? "hurried " : "") +
                                 (fewest ? "fewest " : "") + "keep " +
                                 std::to_string(static_cast<int>(keep));
        const Result result = Fix(20, 20, board, options);
        ExpectAFix(board, 20, 20, keep, result, "board " + what);
        EXPECT_EQ(result.status, Status::kFixed) << what;
        if (hurried) {
          const Result quick = Fix(30, 30, noise, options);
          ExpectAFix(noise, 30, 30, keep, quick, "noise " + what);
          EXPECT_TRUE(quick.hurried) << what;
        }
      }
    }
  }
}

TEST(Fixer, WholeLinesTakeTheCheaperColour) {
  // Hurried before the first flip, the fix is whole lines: emptied on a
  // sparse picture, filled on a dense one, where the other colour would
  // cost most of each line.
  for (const unsigned black_in_8 : {2u, 5u}) {
    const Picture picture = Noise(40, 40, black_in_8, 5);
    ASSERT_FALSE(LineSolvable(picture, 40, 40)) << black_in_8;
    Options options;
    options.fewest = true;
    options.hurry = [] { return true; };
    options.work_between_looks = 1;
    const Result result = Fix(40, 40, picture, options);
    ExpectAFix(picture, 40, 40, Keep::kNeither, result,
               "black in 8: " + std::to_string(black_in_8));
    EXPECT_TRUE(result.hurried);
    for (const Change& change : result.changes)
      EXPECT_EQ(change.black, black_in_8 > 4) << black_in_8 << " cell " << change.cell;
  }
}

}  // namespace
}  // namespace nuvrel::fixer
