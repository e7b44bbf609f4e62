// Fuzz target: the puzzle file readers and the solver together, checking
// that whatever the solver says is backed: a unique solution fits every
// clue (and is the goal, when one was given), the two solutions of
// "multiple" both fit and differ, and on grids of at most 16 cells the
// verdict agrees with counting every picture by brute force. The first byte
// picks how the rest becomes a puzzle:
//   0: a puzzle file of any format (the readers may refuse it);
//   1: a picture of up to 8 x 8 from the bits, with or without it as goal;
//   2: clues of up to 5 x 5 from the bytes, mostly contradicting.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/puzzlefile.h"
#include "solver/solver.h"

namespace {

using nuvrel::solver::Puzzle;
using nuvrel::solver::Result;
using nuvrel::solver::Verdict;

[[noreturn]] void Fail(const char* what, const Puzzle& puzzle) {
  std::fprintf(stderr, "%s (a %d x %d puzzle)\n", what, puzzle.width, puzzle.height);
  std::abort();
}

// Solutions of a puzzle of at most 16 cells, counted up to 2.
int Count(const Puzzle& puzzle) {
  const auto cells =
      static_cast<std::size_t>(puzzle.width) * static_cast<std::size_t>(puzzle.height);
  int count = 0;
  std::vector<std::uint8_t> picture(cells);
  for (std::uint32_t bits = 0; bits < (1u << cells) && count < 2; ++bits) {
    for (std::size_t c = 0; c < cells; ++c)
      picture[c] = (bits >> c) & 1u;
    count += nuvrel::solver::Fits(puzzle, picture);
  }
  return count;
}

void Check(const Puzzle& puzzle, std::span<const std::uint8_t> goal) {
  nuvrel::solver::Options options;
  options.goal = goal;
  // A bounded amount of work, whatever the puzzle: the verdict may then be
  // unknown, never late.
  int looks = 0;
  options.work_between_looks = std::uint64_t{1} << 16;
  options.expired = [&] { return ++looks > 50; };
  const Result result = nuvrel::solver::Solve(puzzle, options);
  const bool goal_fits = !goal.empty() && nuvrel::solver::Fits(puzzle, goal);
  switch (result.verdict) {
    case Verdict::kUniqueLineSolvable:
    case Verdict::kUniqueNeedsSearch:
      if (!nuvrel::solver::Fits(puzzle, result.first))
        Fail("a unique solution does not fit", puzzle);
      if (goal_fits &&
          !std::equal(goal.begin(), goal.end(), result.first.begin(),
                      [](std::uint8_t a, std::uint8_t b) { return (a != 0) == (b != 0); })) {
        Fail("the unique solution is not the goal", puzzle);
      }
      break;
    case Verdict::kMultiple:
      if (!nuvrel::solver::Fits(puzzle, result.first) ||
          !nuvrel::solver::Fits(puzzle, result.second)) {
        Fail("a solution of multiple does not fit", puzzle);
      }
      if (result.first == result.second) Fail("the two solutions of multiple are one", puzzle);
      break;
    case Verdict::kNone:
      if (goal_fits) Fail("none, but the goal fits", puzzle);
      break;
    case Verdict::kUnknown:
      return;
  }
  const std::uint64_t cells =
      static_cast<std::uint64_t>(puzzle.width) * static_cast<std::uint64_t>(puzzle.height);
  if (puzzle.width >= 0 && puzzle.height >= 0 && cells <= 16 &&
      puzzle.columns.size() == static_cast<std::size_t>(puzzle.width) &&
      puzzle.rows.size() == static_cast<std::size_t>(puzzle.height)) {
    const int count = Count(puzzle);
    const bool agrees = count == 0   ? result.verdict == Verdict::kNone
                        : count == 1 ? (result.verdict == Verdict::kUniqueLineSolvable ||
                                        result.verdict == Verdict::kUniqueNeedsSearch)
                                     : result.verdict == Verdict::kMultiple;
    if (!agrees) Fail("the verdict disagrees with brute force", puzzle);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    nuvrel::PuzzleFile file;
    try {
      file = nuvrel::ReadPuzzleFile(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const nuvrel::PuzzleFileError&) {
      return 0;
    }
    if (file.puzzle.columns.size() != static_cast<std::size_t>(file.puzzle.width) ||
        file.puzzle.rows.size() != static_cast<std::size_t>(file.puzzle.height)) {
      std::fprintf(stderr, "the reader returned clues that do not match the size\n");
      std::abort();
    }
    if (static_cast<std::uint64_t>(file.puzzle.width) *
            static_cast<std::uint64_t>(file.puzzle.height) >
        4096) {
      return 0;
    }
    Check(file.puzzle, file.goal);
    return 0;
  }
  if (size < 3) return 0;
  const int width = 1 + data[0] % (mode == 1 ? 8 : 5);
  const int height = 1 + data[1] % (mode == 1 ? 8 : 5);
  const bool with_goal = data[2] & 1u;
  data += 3;
  size -= 3;
  if (mode == 1) {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height));
    for (std::size_t c = 0; c < picture.size(); ++c) {
      picture[c] = c / 8 < size ? (data[c / 8] >> (c % 8)) & 1u : 0;
    }
    const Puzzle puzzle = nuvrel::solver::PuzzleOf(width, height, picture);
    Check(puzzle,
          with_goal ? std::span<const std::uint8_t>(picture) : std::span<const std::uint8_t>());
    return 0;
  }
  // Each line's clue: a count byte, then lengths, all kept small.
  Puzzle puzzle{width, height, {}, {}};
  std::size_t at = 0;
  const auto next = [&]() -> std::uint32_t { return at < size ? data[at++] : 0; };
  for (int line = 0; line < width + height; ++line) {
    std::vector<std::uint32_t> clue;
    const std::uint32_t count = next() % 4;
    for (std::uint32_t i = 0; i < count; ++i)
      clue.push_back(1 + next() % 5);
    (line < width ? puzzle.columns : puzzle.rows).push_back(clue);
  }
  Check(puzzle, {});
  return 0;
}
