// The exact line solver: given one line's clue and the cells known so far,
// every cell that all placements of the clue's blocks agree on, or the news
// that no placement fits. A file of its own because the whole-grid solver
// calls it for every line it looks at, and the tests hold it against brute
// force on its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nuvrel::solver {

// The state of a cell: not yet known, or known white or black.
enum : std::uint8_t { kUnknown = 0, kWhite = 1, kBlack = 2 };

// Holds the work memory of the dynamic program, reused line after line: two
// tables of (clue count + 1) x (length + 2) bytes for the longest line seen.
class LineSolver {
 public:
  // Settles `cells` (kUnknown, kWhite or kBlack each) against the clue, whose
  // lengths are all at least 1: every unknown cell that is white in every
  // placement consistent with the known cells becomes kWhite, every one that
  // is black in all of them kBlack. Returns false, leaving the cells as they
  // were, when no placement fits. Time and memory O(length x clue count), and
  // only the cells each block can reach are visited.
  // Lines of up to kBitLineMax cells go to the bit-mask solver, longer
  // ones to the table.
  bool Solve(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells);

  // The same with the dynamic program's tables, for a line of any length.
  bool SolveByTable(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells);

  // Work done so far, in table cells visited: lets a caller look at its
  // clock after a fixed amount of work rather than after every line.
  std::uint64_t Work() const { return work_; }

 private:
  // The dynamic program on the cells between the known ends.
  bool SolveSpan(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells);

  std::vector<std::uint8_t> forward_;
  std::vector<std::uint8_t> backward_;
  std::vector<std::uint32_t> whites_before_;
  std::vector<std::int32_t> black_cover_;
  std::vector<std::uint8_t> white_ok_;
  std::vector<std::uint64_t> min_prefix_;
  std::uint64_t work_ = 0;
};

}  // namespace nuvrel::solver
