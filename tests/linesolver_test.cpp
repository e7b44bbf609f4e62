// The exact line solver against brute force: for every line length up to 9,
// every clue a line of that length can have (and a few it cannot), and every
// partial line (each cell unknown, white or black), the cells it settles are
// compared one by one with what all fitting fills agree on; both ways of
// solving (bit masks and tables) are held to it, and to each other on longer
// random lines.
#include "solver/linesolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "solver/linebits.h"
#include "solver/solver.h"

namespace nuvrel::solver {
namespace {

std::string Show(const std::vector<std::uint8_t>& cells) {
  std::string text;
  for (const std::uint8_t c : cells)
    text += c == kUnknown ? '?' : c == kWhite ? '.' : '#';
  return text;
}

std::string Show(const std::vector<std::uint32_t>& clue) {
  std::string text = "[";
  for (const std::uint32_t length : clue)
    text += std::to_string(length) + " ";
  return text + "]";
}

// The two ways of solving a line, and the bit masks' test of a fit alone
// (whose verdict must be the solver's; it changes no cell).
enum class Way { kBits, kTable, kFitOnly };

bool SolveWay(LineSolver& solver, Way way, const std::vector<std::uint32_t>& clue,
              std::vector<std::uint8_t>& cells) {
  if (way == Way::kTable) return solver.SolveByTable(clue, cells);
  if (way == Way::kBits) return solver.Solve(clue, cells);
  return CellsFit(clue, cells);
}

class LineSolverWays : public testing::TestWithParam<Way> {};

INSTANTIATE_TEST_SUITE_P(Each, LineSolverWays,
                         testing::Values(Way::kBits, Way::kTable, Way::kFitOnly),
                         [](const testing::TestParamInfo<Way>& info) {
                           return info.param == Way::kBits    ? std::string("Bits")
                                  : info.param == Way::kTable ? std::string("Table")
                                                              : std::string("FitOnly");
                         });

TEST_P(LineSolverWays, AgreeWithBruteForceOnEveryPartialLine) {
  LineSolver solver;
  const Way way = GetParam();
  for (std::size_t n = 0; n <= 9; ++n) {
    // Every fill of the line, grouped by its clue.
    std::map<std::vector<std::uint32_t>, std::vector<std::uint32_t>> fills;
    for (std::uint32_t bits = 0; bits < (1u << n); ++bits) {
      std::vector<std::uint8_t> line;
      for (std::size_t p = 0; p < n; ++p)
        line.push_back((bits >> p) & 1u);
      fills[BlocksOf(line)].push_back(bits);
    }
    // Clues no fill has: one block too long, two that need one cell more.
    fills[{static_cast<std::uint32_t>(n + 1)}];
    if (n >= 2) fills[{static_cast<std::uint32_t>(n / 2), static_cast<std::uint32_t>(n - n / 2)}];

    std::size_t partials = 1;
    for (std::size_t p = 0; p < n; ++p)
      partials *= 3;
    for (const auto& [clue, clue_fills] : fills) {
      for (std::size_t code = 0; code < partials; ++code) {
        std::vector<std::uint8_t> cells;
        for (std::size_t p = 0, rest = code; p < n; ++p, rest /= 3) {
          cells.push_back(static_cast<std::uint8_t>(rest % 3));
        }
        // What every fill that agrees with the known cells says.
        std::vector<std::uint8_t> expected = cells;
        std::uint32_t black_seen = 0;
        std::uint32_t white_seen = 0;
        bool any = false;
        for (const std::uint32_t bits : clue_fills) {
          bool agrees = true;
          for (std::size_t p = 0; p < n && agrees; ++p) {
            const bool black = (bits >> p) & 1u;
            agrees = cells[p] == kUnknown || (cells[p] == kBlack) == black;
          }
          if (!agrees) continue;
          any = true;
          black_seen |= bits;
          white_seen |= ~bits;
        }
        for (std::size_t p = 0; p < n; ++p) {
          const bool black = (black_seen >> p) & 1u;
          const bool white = (white_seen >> p) & 1u;
          if (black && !white) expected[p] = kBlack;
          if (white && !black) expected[p] = kWhite;
        }
        std::vector<std::uint8_t> got = cells;
        const bool fits = SolveWay(solver, way, clue, got);
        ASSERT_EQ(fits, any) << Show(clue) << " on " << Show(cells);
        if (way == Way::kFitOnly) continue;
        if (fits) {
          ASSERT_EQ(Show(got), Show(expected)) << Show(clue) << " on " << Show(cells);
        } else {
          ASSERT_EQ(Show(got), Show(cells)) << "changed on a contradiction";
        }
      }
    }
  }
}

// Lines of 10 to the bit masks' longest in one word, and in four, and a
// little past it: clues of random fills, cells known from the fill, and now and
// then a cell known wrong, so that contradictions come up too.
TEST(LineSolver, BitsAndTableAgreeOnLongerLines) {
  LineSolver solver;
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (int round = 0; round < 20000; ++round) {
    const std::size_t n =
        round % 2 ? 10 + next() % (64 - 10 + 3) : 10 + next() % (kBitLineMax - 10 + 3);
    std::vector<std::uint8_t> fill(n);
    const std::uint32_t density = 1 + next() % 7;
    for (std::uint8_t& cell : fill)
      cell = next() % 8 < density;
    const std::vector<std::uint32_t> clue = BlocksOf(fill);
    std::vector<std::uint8_t> cells(n, kUnknown);
    const std::uint32_t known = next() % 8;
    for (std::size_t p = 0; p < n; ++p) {
      if (next() % 8 >= known) continue;
      cells[p] = fill[p] ? kBlack : kWhite;
      if (next() % 64 == 0) cells[p] = fill[p] ? kWhite : kBlack;
    }
    std::vector<std::uint8_t> by_table = cells;
    std::vector<std::uint8_t> by_bits = cells;
    const bool fits = solver.SolveByTable(clue, by_table);
    ASSERT_EQ(solver.Solve(clue, by_bits), fits) << Show(clue) << " on " << Show(cells);
    ASSERT_EQ(Show(by_bits), Show(by_table)) << Show(clue) << " on " << Show(cells);
    if (n <= kBitLineMax) {
      ASSERT_EQ(CellsFit(clue, cells), fits);
    }
  }
}

// A line's reason for a dead end: random lines with known cells that leave
// no placement, some of them loose. What the sweep leaves must still leave
// none, keep every cell that is not loose, and need every loose cell it
// keeps (without any one of them a placement fits); on a line that fits,
// nothing goes.
TEST(LineSolver, ReasonsAreMinimalAndStillLeaveNoPlacement) {
  std::uint64_t state = 777;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  };
  const auto fits = [](const std::vector<std::uint32_t>& clue, std::size_t n,
                       const LineBits& bits) {
    std::vector<std::uint8_t> cells(n, kUnknown);
    for (std::size_t p = 0; p < n; ++p) {
      const std::uint64_t bit = std::uint64_t{1} << (p % 64);
      if (bits.white[p / 64] & bit) cells[p] = kWhite;
      if (bits.black[p / 64] & bit) cells[p] = kBlack;
    }
    return CellsFit(clue, cells);
  };
  int dead_ends = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::size_t n = round % 3 == 0   ? 1 + next() % 62
                          : round % 3 == 1 ? 63 + next() % 64
                                           : 127 + next() % (kBitLineMax - 126);
    std::vector<std::uint8_t> fill(n);
    const std::uint32_t density = 1 + next() % 7;
    for (std::uint8_t& cell : fill)
      cell = next() % 8 < density;
    std::vector<std::uint32_t> clue = BlocksOf(fill);
    // Now and then a clue of another line, or one too long for this one.
    if (next() % 8 == 0) clue.push_back(1 + next() % 4);
    LineBits bits;
    std::uint64_t loose[kLineWords] = {};
    const std::uint32_t known = 1 + next() % 7;
    for (std::size_t p = 0; p < n; ++p) {
      if (next() % 8 >= known) continue;
      const bool wrong = next() % 16 == 0;
      bits.Set(p, (fill[p] != 0) != wrong ? kBlack : kWhite);
      if (next() % 4 != 0) loose[p / 64] |= std::uint64_t{1} << (p % 64);
    }
    const LineBits given = bits;
    BitsReason(clue, n, bits, loose);
    for (std::size_t w = 0; w < kLineWords; ++w) {
      // Only loose cells go, and only known cells stay.
      ASSERT_EQ(bits.white[w] & ~loose[w], given.white[w] & ~loose[w]);
      ASSERT_EQ(bits.black[w] & ~loose[w], given.black[w] & ~loose[w]);
      ASSERT_EQ(bits.white[w] & ~given.white[w], 0u);
      ASSERT_EQ(bits.black[w] & ~given.black[w], 0u);
    }
    if (fits(clue, n, given)) {
      for (std::size_t w = 0; w < kLineWords; ++w) {
        ASSERT_EQ(bits.white[w], given.white[w]);
        ASSERT_EQ(bits.black[w], given.black[w]);
      }
      continue;
    }
    ++dead_ends;
    ASSERT_FALSE(fits(clue, n, bits)) << Show(clue);
    for (std::size_t p = 0; p < n; ++p) {
      const std::uint64_t bit = std::uint64_t{1} << (p % 64);
      if (!(loose[p / 64] & bit) || !((bits.white[p / 64] | bits.black[p / 64]) & bit)) continue;
      LineBits without = bits;
      without.Clear(p);
      ASSERT_TRUE(fits(clue, n, without)) << Show(clue) << " cell " << p << " is not needed";
    }
  }
  // The table above makes dead ends often enough to matter.
  EXPECT_GT(dead_ends, 2000);
}

TEST(LineSolver, LongLinesAndHugeLengths) {
  LineSolver solver;
  // A block as long as the line fills it; lengths whose sum passes 2^32 do
  // not wrap round into a fit.
  std::vector<std::uint8_t> cells(1000, kUnknown);
  const std::vector<std::uint32_t> whole = {1000};
  ASSERT_TRUE(solver.Solve(whole, cells));
  EXPECT_EQ(std::count(cells.begin(), cells.end(), kBlack), 1000);
  std::vector<std::uint8_t> open(10, kUnknown);
  const std::vector<std::uint32_t> huge = {0xFFFFFFFFu, 0xFFFFFFFFu, 3};
  EXPECT_FALSE(solver.Solve(huge, open));
  // Overlap: a block of 6 in 10 cells fixes the middle 2.
  const std::vector<std::uint32_t> six = {6};
  ASSERT_TRUE(solver.Solve(six, open));
  EXPECT_EQ(Show(open), "????##????");
}

}  // namespace
}  // namespace nuvrel::solver
