// The search that learns, on its own: asked for solution after solution,
// each ruled out once found, it must meet every solution of the clues once
// and then say there are no more, which is checked against brute force over
// every picture of small sizes, on clues of one picture and on rows and
// columns of two, in each of its styles. Its clock stops it, and a later
// call goes on.
#include "solver/learning.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "solver/linesolver.h"
#include "solver/solver.h"
#include "tests/support/grid.h"

namespace nuvrel::solver {
namespace {

using Picture = std::vector<std::uint8_t>;

Picture PictureOf(std::uint32_t bits, std::size_t cells) {
  return test::CellsFromBits(bits, cells);
}

// The rows' clues of one picture, then the columns' of another, as the
// search takes them.
std::vector<std::vector<std::uint32_t>> CluesOf(const Picture& rows_of, const Picture& columns_of,
                                                std::size_t width, std::size_t height) {
  const auto w = static_cast<int>(width);
  const auto h = static_cast<int>(height);
  std::vector<std::vector<std::uint32_t>> clues = solver::PuzzleOf(w, h, rows_of).rows;
  for (auto& column : solver::PuzzleOf(w, h, columns_of).columns)
    clues.push_back(std::move(column));
  return clues;
}

Puzzle PuzzleOf(const std::vector<std::vector<std::uint32_t>>& clues, std::size_t width,
                std::size_t height) {
  Puzzle puzzle{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), {}, {}};
  puzzle.rows.assign(clues.begin(), clues.begin() + static_cast<std::ptrdiff_t>(height));
  puzzle.columns.assign(clues.begin() + static_cast<std::ptrdiff_t>(height), clues.end());
  return puzzle;
}

const auto kNever = [](std::uint64_t) { return false; };

// Every solution the search gives before it says there are no more; each
// must fit the clues and none may come twice.
std::size_t Enumerate(const std::vector<std::vector<std::uint32_t>>& clues, std::size_t width,
                      std::size_t height, std::span<const std::uint8_t> root, const Picture* lean,
                      const std::string& what, const LearningStyle& style = kFirstStyle) {
  LearningSearch search(width, height, clues, root, style);
  if (lean != nullptr) search.Lean(*lean);
  const Puzzle puzzle = PuzzleOf(clues, width, height);
  std::set<std::string> found;
  for (;;) {
    const LearningSearch::Status status = search.Next(kNever);
    if (status == LearningSearch::Status::kExhausted) break;
    EXPECT_EQ(status, LearningSearch::Status::kSolution) << what;
    if (status != LearningSearch::Status::kSolution) break;
    EXPECT_TRUE(Fits(puzzle, search.Solution())) << what;
    const Picture& solution = search.Solution();
    EXPECT_TRUE(found.insert(std::string(solution.begin(), solution.end())).second)
        << what << ": a solution came twice";
    search.Forbid(search.Solution());
  }
  // Once exhausted, it stays so.
  EXPECT_EQ(search.Next(kNever), LearningSearch::Status::kExhausted) << what;
  return found.size();
}

struct Size {
  std::size_t width;
  std::size_t height;
  std::uint32_t step;  // every step-th picture
};

TEST(LearningSearch, MeetsEverySolutionOnceAgainstBruteForce) {
  for (const Size size : {Size{1, 1, 1}, Size{2, 2, 1}, Size{3, 3, 1}, Size{4, 3, 1}, Size{4, 4, 3},
                          Size{3, 5, 7}, Size{2, 7, 3}}) {
    const std::size_t cells = size.width * size.height;
    std::map<std::vector<std::vector<std::uint32_t>>, std::size_t> count;
    for (std::uint32_t bits = 0; bits < (1u << cells); ++bits) {
      const Picture picture = PictureOf(bits, cells);
      ++count[CluesOf(picture, picture, size.width, size.height)];
    }
    const std::vector<std::uint8_t> open(cells, kUnknown);
    for (std::uint32_t bits = 0; bits < (1u << cells); bits += size.step) {
      const Picture picture = PictureOf(bits, cells);
      const auto clues = CluesOf(picture, picture, size.width, size.height);
      const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               " picture " + std::to_string(bits);
      ASSERT_EQ(Enumerate(clues, size.width, size.height, open, nullptr, what), count[clues])
          << what;
      // Leaning towards the picture changes the order, not the count; nor
      // does the style.
      ASSERT_EQ(Enumerate(clues, size.width, size.height, open, &picture, what), count[clues])
          << what << " leaning to it";
      ASSERT_EQ(Enumerate(clues, size.width, size.height, open, nullptr, what, kSecondStyle),
                count[clues])
          << what << " in the second style";
    }
  }
}

TEST(LearningSearch, MixedCluesAndRootsFromLineLogic) {
  // Rows of one picture and columns of another (most contradict), searched
  // from nothing known and from what line logic fixes.
  std::mt19937 random(5);
  for (const Size size : {Size{3, 3, 1}, Size{4, 4, 1}, Size{5, 3, 1}}) {
    const std::size_t cells = size.width * size.height;
    std::map<std::vector<std::vector<std::uint32_t>>, std::size_t> count;
    for (std::uint32_t bits = 0; bits < (1u << cells); ++bits) {
      const Picture picture = PictureOf(bits, cells);
      ++count[CluesOf(picture, picture, size.width, size.height)];
    }
    for (int round = 0; round < 300; ++round) {
      const Picture a = PictureOf(random() & ((1u << cells) - 1), cells);
      const Picture b = PictureOf(random() & ((1u << cells) - 1), cells);
      const auto clues = CluesOf(a, b, size.width, size.height);
      const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               " round " + std::to_string(round);
      const std::size_t expected = count.count(clues) ? count[clues] : 0;
      const std::vector<std::uint8_t> open(cells, kUnknown);
      ASSERT_EQ(Enumerate(clues, size.width, size.height, open, nullptr, what), expected) << what;
      const Result lines = Solve(PuzzleOf(clues, size.width, size.height));
      if (lines.line_state.size() == cells) {
        ASSERT_EQ(Enumerate(clues, size.width, size.height, lines.line_state, nullptr, what),
                  expected)
            << what << " from line logic";
      }
    }
  }
}

TEST(LearningSearch, BothStylesMeetTheSameSolutionsOfNoise) {
  // Noise of 14 x 14 from the clues alone: enough dead ends that restarts
  // and the activity's decay shape the walk, and each style must still meet
  // every solution once.
  std::mt19937 random(11);
  for (int round = 0; round < 4; ++round) {
    Picture picture(196);
    for (std::uint8_t& cell : picture)
      cell = random() & 1u;
    const auto clues = CluesOf(picture, picture, 14, 14);
    const std::vector<std::uint8_t> open(196, kUnknown);
    const std::string what = "14x14 noise " + std::to_string(round);
    const std::size_t first = Enumerate(clues, 14, 14, open, nullptr, what, kFirstStyle);
    EXPECT_GE(first, 1u) << what;
    EXPECT_EQ(Enumerate(clues, 14, 14, open, nullptr, what, kSecondStyle), first) << what;
  }
}

TEST(LearningSearch, TwoSearchesHandingEachOtherClausesStillMeetEverySolution) {
  // The two styles share one exchange and take turns a little work at a
  // time, as on two threads; each closes the exchange before ruling out a
  // solution of its own. Clauses learnt after that rest on it, and were
  // they handed over, the other search would miss that solution.
  std::mt19937 random(23);
  // Noise of 25 and 30 a side from the clues alone: dead ends enough for
  // restarts, at which the clauses change hands.
  for (int round = 0; round < 5; ++round) {
    const std::size_t side = round < 2 ? 25 : 30;
    const std::size_t cells = side * side;
    Picture picture(cells);
    for (std::uint8_t& cell : picture)
      cell = random() & 1u;
    const auto clues = CluesOf(picture, picture, side, side);
    const std::vector<std::uint8_t> open(cells, kUnknown);
    const std::string what = "noise " + std::to_string(side) + " round " + std::to_string(round);
    const std::size_t expected = Enumerate(clues, side, side, open, nullptr, what);
    const Puzzle puzzle = PuzzleOf(clues, side, side);

    ClauseExchange exchange;
    LearningSearch first(side, side, clues, open, kFirstStyle);
    LearningSearch second(side, side, clues, open, kSecondStyle);
    first.Share(&exchange, 0);
    second.Share(&exchange, 1);
    LearningSearch* searches[2] = {&first, &second};
    std::set<std::string> found[2];
    bool done[2] = {false, false};
    while (!done[0] || !done[1]) {
      for (int who = 0; who < 2; ++who) {
        if (done[who]) continue;
        std::uint64_t work = 0;
        const LearningSearch::Status status =
            searches[who]->Next([&work](std::uint64_t more) { return (work += more) > 3000; });
        if (status == LearningSearch::Status::kStopped) continue;
        if (status == LearningSearch::Status::kExhausted) {
          done[who] = true;
          continue;
        }
        const Picture& solution = searches[who]->Solution();
        ASSERT_TRUE(Fits(puzzle, solution)) << what;
        EXPECT_TRUE(found[who].insert(std::string(solution.begin(), solution.end())).second)
            << what << ": a solution came twice";
        exchange.Close();
        searches[who]->Forbid(solution);
      }
    }
    EXPECT_EQ(found[0].size(), expected) << what << ", the first style";
    EXPECT_EQ(found[1].size(), expected) << what << ", the second style";
  }
}

TEST(LearningSearch, TheClockStopsItAndItGoesOn) {
  // Noise of 30 x 30: many dead ends before the first solution.
  std::mt19937 random(7);
  Picture picture(900);
  for (std::uint8_t& cell : picture)
    cell = random() & 1u;
  const auto clues = CluesOf(picture, picture, 30, 30);
  const std::vector<std::uint8_t> open(900, kUnknown);
  LearningSearch search(30, 30, clues, open);
  int calls = 0;
  EXPECT_EQ(search.Next([&](std::uint64_t) { return ++calls >= 5; }),
            LearningSearch::Status::kStopped);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(search.Next(kNever), LearningSearch::Status::kSolution);
  EXPECT_TRUE(Fits(PuzzleOf(clues, 30, 30), search.Solution()));
}

}  // namespace
}  // namespace nuvrel::solver
