// The whole check against brute force on small grids: every picture's clues
// are counted over every picture of its size, and the verdict (with and
// without the picture as the goal) must match the count, its solutions must
// fit the clues, and "line-solvable" must match a plain line-by-line fixed
// point that tries every fill of every line. The counting tests run once
// with each search (the one that learns, the depth-first one). Then the
// named cases: the 2 x 2 swap, contradictions, empty, full, 1 x N and 0 x 0
// grids, the time limit.
#include "solver/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/threadpolicy.h"
#include "solver/linesolver.h"
#include "tests/support/grid.h"

namespace nuvrel::solver {
namespace {

using Picture = std::vector<std::uint8_t>;

Picture PictureOf(std::uint32_t bits, std::size_t cells) {
  return test::CellsFromBits(bits, cells);
}

Picture PictureOf(const std::vector<std::string>& rows) {
  return test::CellsFromGrid(rows);
}

Puzzle PuzzleOf(const Picture& picture, int width, int height) {
  return solver::PuzzleOf(width, height, picture);
}

std::string KeyOf(const Puzzle& puzzle) {
  std::string key;
  for (const auto* lines : {&puzzle.rows, &puzzle.columns}) {
    for (const auto& clue : *lines) {
      for (const std::uint32_t length : clue)
        key += std::to_string(length) + ",";
      key += ";";
    }
  }
  return key;
}

// Line logic the plain way: every fill of every line is tried, first for
// each line in turn (rows, then columns), then for the lines that gained a
// cell and are not waiting already, in the order they gained it, until no
// line changes. Returns the cells it decides, or -1 on a contradiction, and
// the rounds that decided cells: the first round is every line, each next
// one the lines that gained a cell in the round before.
struct Plain {
  int decided;
  int rounds;
};

Plain PlainLineLogic(const Puzzle& puzzle) {
  const int w = puzzle.width;
  const int h = puzzle.height;
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(w * h), kUnknown);
  std::vector<int> round;
  for (int line = 0; line < h + w; ++line)
    round.push_back(line);
  int rounds = 0;
  while (!round.empty()) {
    std::vector<int> next;
    bool decided_any = false;
    for (std::size_t at = 0; at < round.size(); ++at) {
      const int line = round[at];
      const bool row = line < h;
      const int n = row ? w : h;
      const auto cell = [&](int i) -> std::uint8_t& {
        return row ? cells[line * w + i] : cells[i * w + (line - h)];
      };
      const auto& clue = row ? puzzle.rows[line] : puzzle.columns[line - h];
      int black_seen = 0;
      int white_seen = 0;
      bool any = false;
      for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
        Picture fill = PictureOf(bits, n);
        bool agrees = BlocksOf(fill) == clue;
        for (int i = 0; i < n && agrees; ++i) {
          agrees = cell(i) == kUnknown || (cell(i) == kBlack) == (fill[i] != 0);
        }
        if (!agrees) continue;
        any = true;
        black_seen |= static_cast<int>(bits);
        white_seen |= static_cast<int>(~bits & ((1u << n) - 1));
      }
      if (!any) return {-1, 0};
      for (int i = 0; i < n; ++i) {
        const bool b = (black_seen >> i) & 1;
        const bool wh = (white_seen >> i) & 1;
        if (cell(i) != kUnknown || b == wh) continue;
        cell(i) = b ? kBlack : kWhite;
        decided_any = true;
        const int crossing = row ? h + i : i;
        const bool waiting = std::find(round.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                       round.end(), crossing) != round.end() ||
                             std::find(next.begin(), next.end(), crossing) != next.end();
        if (!waiting) next.push_back(crossing);
      }
    }
    rounds += decided_any;
    round = std::move(next);
  }
  int decided = 0;
  for (const std::uint8_t c : cells)
    decided += c != kUnknown;
  return {decided, rounds};
}

// Which search settles what line logic and probing leave open.
enum class Searches { kLearning, kDepthFirst, kSideBySide };

Options SearchOptions(Searches searches) {
  Options options;
  options.learning = searches != Searches::kDepthFirst;
  if (searches == Searches::kSideBySide) options.side_by_side = threads::RunSideBySide;
  return options;
}

Options GoalOptions(const Picture& goal, Searches searches = Searches::kLearning) {
  Options options = SearchOptions(searches);
  options.goal = goal;
  return options;
}

// The counting tests, once with each search and with both side by side.
class SolverBySearch : public testing::TestWithParam<Searches> {};

INSTANTIATE_TEST_SUITE_P(Each, SolverBySearch,
                         testing::Values(Searches::kLearning, Searches::kDepthFirst,
                                         Searches::kSideBySide),
                         [](const testing::TestParamInfo<Searches>& info) {
                           return std::string(info.param == Searches::kLearning     ? "Learning"
                                              : info.param == Searches::kDepthFirst ? "DepthFirst"
                                                                                    : "SideBySide");
                         });

int Differing(const Picture& a, const Picture& b) {
  int count = 0;
  for (std::size_t c = 0; c < a.size(); ++c)
    count += a[c] != b[c];
  return count;
}

// Checks one verdict against the number of solutions the brute force counted.
void ExpectBacked(const Puzzle& puzzle, const Result& result, std::size_t solutions,
                  const std::string& what) {
  const std::size_t cells = static_cast<std::size_t>(puzzle.width * puzzle.height);
  if (solutions == 0) {
    EXPECT_EQ(result.verdict, Verdict::kNone) << what;
    return;
  }
  const Plain plain = PlainLineLogic(puzzle);
  EXPECT_EQ(result.line_rounds, static_cast<std::uint64_t>(plain.rounds)) << what;
  if (solutions == 1) {
    EXPECT_EQ(result.verdict, plain.decided == static_cast<int>(cells)
                                  ? Verdict::kUniqueLineSolvable
                                  : Verdict::kUniqueNeedsSearch)
        << what;
    EXPECT_EQ(result.line_decided, static_cast<std::uint64_t>(plain.decided)) << what;
    EXPECT_TRUE(Fits(puzzle, result.first)) << what;
    return;
  }
  ASSERT_EQ(result.verdict, Verdict::kMultiple) << what;
  EXPECT_TRUE(Fits(puzzle, result.first)) << what;
  EXPECT_TRUE(Fits(puzzle, result.second)) << what;
  EXPECT_GT(Differing(result.first, result.second), 0) << what;
}

struct Size {
  int width;
  int height;
  int step;  // every step-th picture is checked
};

TEST_P(SolverBySearch, AgreesWithBruteForceCounting) {
  const Searches searches = GetParam();
  std::map<Verdict, int> seen;
  for (const Size size : {Size{1, 1, 1}, Size{2, 2, 1}, Size{3, 3, 1}, Size{2, 5, 1}, Size{4, 3, 1},
                          Size{4, 4, 5}, Size{5, 3, 3}, Size{1, 12, 7}}) {
    const std::size_t cells = static_cast<std::size_t>(size.width * size.height);
    std::map<std::string, std::size_t> count;
    for (std::uint32_t bits = 0; bits < (1u << cells); ++bits) {
      ++count[KeyOf(PuzzleOf(PictureOf(bits, cells), size.width, size.height))];
    }
    for (std::uint32_t bits = 0; bits < (1u << cells); bits += size.step) {
      const Picture picture = PictureOf(bits, cells);
      const Puzzle puzzle = PuzzleOf(picture, size.width, size.height);
      const std::size_t solutions = count[KeyOf(puzzle)];
      const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               " picture " + std::to_string(bits);
      const Result plain = Solve(puzzle, SearchOptions(searches));
      ExpectBacked(puzzle, plain, solutions, what);
      ++seen[plain.verdict];
      const Result with_goal = Solve(puzzle, GoalOptions(picture, searches));
      ExpectBacked(puzzle, with_goal, solutions, what + " with its goal");
      EXPECT_EQ(with_goal.first, picture) << what;
      if (solutions == 1) {
        EXPECT_EQ(plain.first, picture) << what;
      }
    }
  }
  // The sweep reaches every verdict but the two that need a puzzle no
  // picture makes or a clock.
  EXPECT_GT(seen[Verdict::kUniqueLineSolvable], 0);
  EXPECT_GT(seen[Verdict::kUniqueNeedsSearch], 0);
  EXPECT_GT(seen[Verdict::kMultiple], 0);
}

// Every fill of a line of `n` cells that has the clue, as bit masks.
void FillsOf(const std::vector<std::uint32_t>& clue, std::size_t block, int from, int n,
             std::uint64_t bits, std::vector<std::uint64_t>& fills) {
  if (block == clue.size()) {
    fills.push_back(bits);
    return;
  }
  const int length = static_cast<int>(clue[block]);
  for (int start = from; start + length <= n; ++start) {
    const std::uint64_t run = ((std::uint64_t{1} << length) - 1) << start;
    FillsOf(clue, block + 1, start + length + 1, n, bits | run, fills);
  }
}

// Solutions counted up to `limit` without the solver: row by row over every
// fill of each row that has its clue, a fill kept only while each column's
// cells so far can still begin its clue and what is left of the clue still
// fits the rows below.
std::size_t CountByRows(const Puzzle& puzzle, std::size_t limit) {
  const int w = puzzle.width;
  const int h = puzzle.height;
  std::vector<std::vector<std::uint64_t>> fills(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    FillsOf(puzzle.rows[y], 0, 0, w, 0, fills[y]);
  struct Column {
    std::size_t block = 0;  // blocks finished
    std::uint32_t run = 0;  // black cells of the block under way
  };
  std::vector<Column> columns(static_cast<std::size_t>(w));
  std::size_t count = 0;
  const auto still_fits = [&](const Column& c, const std::vector<std::uint32_t>& clue, int left) {
    std::int64_t need = 0;
    for (std::size_t b = c.block; b < clue.size(); ++b)
      need += clue[b] + 1;
    if (need > 0) need -= 1 + c.run;
    return need <= left;
  };
  const auto descend = [&](auto&& self, int y) -> void {
    if (count >= limit) return;
    if (y == h) {
      for (int x = 0; x < w; ++x) {
        const Column& c = columns[x];
        const auto& clue = puzzle.columns[x];
        const std::size_t done = c.block + (c.run > 0 ? 1 : 0);
        if (done != clue.size() || (c.run > 0 && clue[c.block] != c.run)) return;
      }
      ++count;
      return;
    }
    for (const std::uint64_t fill : fills[y]) {
      const std::vector<Column> saved = columns;
      bool ok = true;
      for (int x = 0; x < w && ok; ++x) {
        Column& c = columns[x];
        const auto& clue = puzzle.columns[x];
        if ((fill >> x) & 1u) {
          ok = c.block < clue.size() && ++c.run <= clue[c.block];
        } else if (c.run > 0) {
          ok = c.run == clue[c.block];
          ++c.block;
          c.run = 0;
        }
        ok = ok && still_fits(c, clue, h - 1 - y);
      }
      if (ok) self(self, y + 1);
      columns = saved;
      if (count >= limit) return;
    }
  };
  descend(descend, 0);
  return count;
}

TEST_P(SolverBySearch, AgreesWithRowByRowCountingOnLargerGrids) {
  const Searches searches = GetParam();
  // Grids taller than the rows probed at a search node, so the search picks
  // its cells by probing and meets solutions in one tree; each picture's
  // own clues, and rows of one picture with columns of another.
  struct Case {
    int width;
    int height;
    unsigned black_in_8;
    bool mixed;
  };
  std::mt19937 random(31);
  std::map<Verdict, int> seen;
  std::map<Verdict, std::uint64_t> search_steps;
  for (const Case c :
       {Case{6, 6, 4, false}, Case{7, 7, 4, false}, Case{8, 8, 5, false}, Case{6, 9, 5, false},
        Case{10, 10, 5, false}, Case{7, 7, 4, true}, Case{8, 6, 5, true}}) {
    for (int round = 0; round < 60; ++round) {
      const auto make = [&] {
        Picture picture(static_cast<std::size_t>(c.width * c.height));
        for (std::uint8_t& cell : picture)
          cell = (random() & 7u) < c.black_in_8;
        return picture;
      };
      const Picture picture = make();
      Puzzle puzzle = PuzzleOf(picture, c.width, c.height);
      if (c.mixed) puzzle.columns = PuzzleOf(make(), c.width, c.height).columns;
      const std::size_t solutions = CountByRows(puzzle, 2);
      const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                               (c.mixed ? " mixed" : "") + " round " + std::to_string(round);
      const Result plain = Solve(puzzle, SearchOptions(searches));
      ExpectBacked(puzzle, plain, solutions, what);
      ++seen[plain.verdict];
      search_steps[plain.verdict] += plain.search_steps;
      Options no_probing = SearchOptions(searches);
      no_probing.probing = false;
      const Result searched = Solve(puzzle, no_probing);
      EXPECT_EQ(searched.verdict, plain.verdict) << what << " without probing";
      if (!c.mixed) {
        const Result with_goal = Solve(puzzle, GoalOptions(picture, searches));
        ExpectBacked(puzzle, with_goal, solutions, what + " with its goal");
        EXPECT_EQ(with_goal.first, picture) << what;
      }
    }
  }
  EXPECT_GT(seen[Verdict::kMultiple], 0);
  EXPECT_GT(seen[Verdict::kNone], 0);
  // Some second solutions were found by the search itself, not by probing.
  EXPECT_GT(search_steps[Verdict::kMultiple], 0u);
}

TEST_P(SolverBySearch, HillClimbedPuzzlesAgreeWithRowByRowCounting) {
  const Searches searches = GetParam();
  // Random pictures are seldom hard: here cells are flipped one at a time,
  // a flip kept while the count says one solution and the solver works at
  // least as hard as before, so the walk passes many puzzles that need the
  // search (each checked, with and without its goal) and many neighbours
  // with several solutions.
  struct Walk {
    int width;
    int height;
    unsigned seed;
  };
  std::map<Verdict, int> seen;
  for (const Walk walk : {Walk{8, 8, 1}, Walk{9, 9, 2}, Walk{10, 9, 3}, Walk{9, 10, 4}}) {
    std::mt19937 random(walk.seed);
    Picture picture(static_cast<std::size_t>(walk.width * walk.height));
    for (std::uint8_t& cell : picture)
      cell = (random() & 7u) < 5;
    bool unique = false;
    std::uint64_t effort = 0;
    for (int step = 0; step < 100; ++step) {
      const std::size_t cell = random() % picture.size();
      picture[cell] ^= 1u;
      const Puzzle puzzle = PuzzleOf(picture, walk.width, walk.height);
      const std::size_t solutions = CountByRows(puzzle, 2);
      const std::string what = std::to_string(walk.width) + "x" + std::to_string(walk.height) +
                               " walk " + std::to_string(walk.seed) + " step " +
                               std::to_string(step);
      const Result plain = Solve(puzzle, SearchOptions(searches));
      ExpectBacked(puzzle, plain, solutions, what);
      const Result with_goal = Solve(puzzle, GoalOptions(picture, searches));
      ExpectBacked(puzzle, with_goal, solutions, what + " with its goal");
      ++seen[plain.verdict];
      const std::uint64_t now = plain.probes + 16 * plain.search_steps;
      if (solutions == 1 && (!unique || now >= effort)) {
        unique = true;
        effort = now;
      } else if (unique || random() % 2) {
        picture[cell] ^= 1u;
      }
    }
  }
  EXPECT_GT(seen[Verdict::kUniqueNeedsSearch], 0);
  EXPECT_GT(seen[Verdict::kMultiple], 0);
}

TEST_P(SolverBySearch, MixedCluesAgreeWithBruteForceCounting) {
  const Searches searches = GetParam();
  // Rows from one picture and columns from another: most such puzzles
  // contradict, some have solutions.
  std::mt19937 random(14);
  std::map<Verdict, int> seen;
  for (const Size size : {Size{3, 3, 1}, Size{4, 4, 1}, Size{5, 3, 1}}) {
    const std::size_t cells = static_cast<std::size_t>(size.width * size.height);
    std::map<std::string, std::size_t> count;
    for (std::uint32_t bits = 0; bits < (1u << cells); ++bits) {
      ++count[KeyOf(PuzzleOf(PictureOf(bits, cells), size.width, size.height))];
    }
    for (int round = 0; round < 400; ++round) {
      const std::uint32_t a = random() & ((1u << cells) - 1);
      const std::uint32_t b = random() & ((1u << cells) - 1);
      Puzzle puzzle = PuzzleOf(PictureOf(a, cells), size.width, size.height);
      puzzle.columns = PuzzleOf(PictureOf(b, cells), size.width, size.height).columns;
      const Result result = Solve(puzzle, SearchOptions(searches));
      ExpectBacked(puzzle, result, count[KeyOf(puzzle)],
                   "rows of " + std::to_string(a) + ", columns of " + std::to_string(b));
      ++seen[result.verdict];
    }
  }
  EXPECT_GT(seen[Verdict::kNone], 0);
}

struct NamedCase {
  std::string name;
  std::vector<std::string> picture;
  Verdict verdict;
  int differing;  // between the two solutions, for kMultiple
};

TEST(Solver, NamedPictures) {
  const std::vector<NamedCase> cases = {
      {"swap", {"#.", ".#"}, Verdict::kMultiple, 4},
      {"swap_inside", {".....", ".#...", "..#..", "....."}, Verdict::kMultiple, 4},
      {"empty", {".....", ".....", "....."}, Verdict::kUniqueLineSolvable, 0},
      {"full", {"####", "####", "####"}, Verdict::kUniqueLineSolvable, 0},
      {"row", {"##.#..###."}, Verdict::kUniqueLineSolvable, 0},
      {"column", {"#", "#", ".", "#"}, Verdict::kUniqueLineSolvable, 0},
      {"cross", {"..#..", "..#..", "#####", "..#..", "..#.."}, Verdict::kUniqueLineSolvable, 0},
      {"two_swaps_apart",
       {"#.....", ".#....", "......", "....#.", ".....#"},
       Verdict::kMultiple,
       4},
  };
  for (const NamedCase& c : cases) {
    const int height = static_cast<int>(c.picture.size());
    const int width = static_cast<int>(c.picture[0].size());
    const Picture picture = PictureOf(c.picture);
    const Puzzle puzzle = PuzzleOf(picture, width, height);
    for (const bool goal : {false, true}) {
      const Result result = goal ? Solve(puzzle, GoalOptions(picture)) : Solve(puzzle);
      EXPECT_EQ(result.verdict, c.verdict) << c.name << (goal ? " with its goal" : "");
      EXPECT_TRUE(Fits(puzzle, result.first)) << c.name;
      if (c.verdict == Verdict::kMultiple) {
        EXPECT_TRUE(Fits(puzzle, result.second)) << c.name;
        if (goal) {
          EXPECT_EQ(Differing(result.first, result.second), c.differing) << c.name;
        }
      } else {
        EXPECT_EQ(result.first, picture) << c.name;
      }
    }
  }
}

TEST(Solver, PuzzleOfGivesTheBlocksOfColumnsAndRows) {
  const Puzzle puzzle = solver::PuzzleOf(3, 2, PictureOf({"##.", ".##"}));
  EXPECT_EQ(puzzle.width, 3);
  EXPECT_EQ(puzzle.height, 2);
  EXPECT_EQ(puzzle.rows, (std::vector<std::vector<std::uint32_t>>{{2}, {2}}));
  EXPECT_EQ(puzzle.columns, (std::vector<std::vector<std::uint32_t>>{{1}, {2}, {1}}));
}

TEST(Solver, EmptyGridsAndMismatchedClues) {
  const Result none = Solve(Puzzle{0, 0, {}, {}});
  EXPECT_EQ(none.verdict, Verdict::kUniqueLineSolvable);
  EXPECT_TRUE(none.first.empty());
  // Three rows and no columns: the rows must be empty.
  EXPECT_EQ(Solve(Puzzle{0, 3, {}, {{}, {}, {}}}).verdict, Verdict::kUniqueLineSolvable);
  EXPECT_EQ(Solve(Puzzle{0, 3, {}, {{}, {1}, {}}}).verdict, Verdict::kNone);
  // Lists that do not match the size.
  EXPECT_EQ(Solve(Puzzle{2, 2, {{1}}, {{1}, {1}}}).verdict, Verdict::kNone);
  EXPECT_EQ(Solve(Puzzle{-1, 0, {}, {}}).verdict, Verdict::kNone);
}

TEST(Solver, ContradictingClues) {
  // Black cells counted two ways differ; a block longer than its line; clues
  // that each fit their line but not together.
  EXPECT_EQ(Solve(Puzzle{2, 2, {{1}, {1}}, {{2}, {2}}}).verdict, Verdict::kNone);
  EXPECT_EQ(Solve(Puzzle{2, 1, {{}, {}}, {{3}}}).verdict, Verdict::kNone);
  EXPECT_EQ(Solve(Puzzle{3, 3, {{1, 1}, {}, {1, 1}}, {{1, 1}, {1}, {1}}}).verdict, Verdict::kNone);
}

TEST(Solver, ZeroLengthsAreIgnored) {
  const Result result = Solve(Puzzle{2, 1, {{0, 1}, {0}}, {{1, 0}}});
  EXPECT_EQ(result.verdict, Verdict::kUniqueLineSolvable);
  EXPECT_EQ(result.first, (Picture{1, 0}));
}

TEST(Solver, AGoalThatDoesNotFitIsNotUsed) {
  const Picture picture = PictureOf({"##.", "#..", "..."});
  const Puzzle puzzle = PuzzleOf(picture, 3, 3);
  const Result result = Solve(puzzle, GoalOptions(PictureOf({"...", "...", "..."})));
  EXPECT_EQ(result.verdict, Verdict::kUniqueLineSolvable);
  EXPECT_EQ(result.first, picture);
}

TEST(Solver, ALineTooCostlyForTheLineSolverIsUnknown) {
  // One row of 40000 cells with 10000 blocks of 1: its table would take
  // 200 million cells, far more than the grid.
  Puzzle puzzle{40000, 1, {}, {std::vector<std::uint32_t>(10000, 1)}};
  for (int x = 0; x < 40000; ++x) {
    puzzle.columns.push_back(x % 4 == 0 ? std::vector<std::uint32_t>{1}
                                        : std::vector<std::uint32_t>{});
  }
  EXPECT_EQ(Solve(puzzle).verdict, Verdict::kUnknown);
  // A tenth of the blocks (38 million table cells) is within bounds.
  puzzle.rows[0].resize(1000);
  for (int x = 0; x < 40000; ++x) {
    puzzle.columns[x] = x % 40 == 0 ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{};
  }
  EXPECT_EQ(Solve(puzzle).verdict, Verdict::kUniqueLineSolvable);
}

Picture Noise(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  Picture picture(static_cast<std::size_t>(width * height));
  for (std::uint8_t& cell : picture)
    cell = random() & 1u;
  return picture;
}

TEST(Solver, TheClockStopsItWithUnknown) {
  const Picture picture = Noise(30, 30, 7);
  const Puzzle puzzle = PuzzleOf(picture, 30, 30);
  int looks = 0;
  Options options;
  options.expired = [&] { return ++looks >= 1; };
  options.work_between_looks = 1;
  const Result result = Solve(puzzle, options);
  EXPECT_EQ(result.verdict, Verdict::kUnknown);
  EXPECT_EQ(looks, 1);
}

// The search's progress is its own, whether it runs alone (a machine of one
// processor) or beside another: its dead ends so far, and the cells it has
// not fixed for good, fewer as it learns.
TEST(Solver, TellsTheLearningSearchsProgress) {
  const Picture picture = Noise(30, 30, 3);
  const Puzzle puzzle = PuzzleOf(picture, 30, 30);
  for (const Searches searches : {Searches::kLearning, Searches::kSideBySide}) {
    std::vector<Progress> told;
    Options options = SearchOptions(searches);
    options.work_between_looks = 1 << 12;
    options.progress = [&](const Progress& now) { told.push_back(now); };
    const Result result = Solve(puzzle, options);
    ASSERT_EQ(result.verdict, Verdict::kMultiple);
    ASSERT_GT(result.conflicts, 0u);
    std::uint64_t dead_ends = 0;
    std::uint64_t open = 900;
    for (const Progress& now : told) {
      if (now.stage != Progress::Stage::kSearch) continue;
      EXPECT_GE(now.dead_ends, dead_ends);
      EXPECT_LE(now.open, open);
      dead_ends = now.dead_ends;
      open = now.open;
    }
    EXPECT_GT(dead_ends, 0u) << static_cast<int>(searches);
    // The result counts the dead ends of the search that decided, which
    // side by side may be the other one.
    if (searches == Searches::kLearning) EXPECT_LE(dead_ends, result.conflicts);
  }
}

TEST_P(SolverBySearch, NoiseIsMultipleWithOrWithoutItsGoal) {
  const Searches searches = GetParam();
  for (const unsigned seed : {1u, 2u, 3u}) {
    const Picture picture = Noise(25, 25, seed);
    const Puzzle puzzle = PuzzleOf(picture, 25, 25);
    for (const bool goal : {false, true}) {
      const Result result =
          Solve(puzzle, goal ? GoalOptions(picture, searches) : SearchOptions(searches));
      ASSERT_EQ(result.verdict, Verdict::kMultiple) << seed;
      EXPECT_TRUE(Fits(puzzle, result.first));
      EXPECT_TRUE(Fits(puzzle, result.second));
      EXPECT_NE(result.first, result.second);
    }
  }
}

}  // namespace
}  // namespace nuvrel::solver
