// The line solver on bit masks, for lines of up to 254 cells: a cell is a
// bit of one to four 64-bit words, and a step of the placement dynamic
// program for one block is a few word operations instead of a pass over a
// table. A file of
// its own because it is the solver's inner loop on puzzles of ordinary size,
// and because the search that learns asks it, many times a dead end,
// whether a handful of known cells already leave no placement.
#pragma once

#include <cstdint>
#include <span>

#include "solver/linesolver.h"

namespace nuvrel::solver {

// The longest line the masks take: four words, less the two positions past
// the last cell that the dynamic program needs.
inline constexpr std::size_t kLineWords = 4;
inline constexpr std::size_t kBitLineMax = 64 * kLineWords - 2;

// A line's known cells: bit p % 64 of word p / 64 of `white` (of `black`)
// is set when cell p is known white (black). Never both.
struct LineBits {
  std::uint64_t white[kLineWords] = {};
  std::uint64_t black[kLineWords] = {};

  void Set(std::size_t p, std::uint8_t value) {
    // Through a pointer: GCC 12 with its undefined-behaviour sanitizer
    // writes to the wrong place for a subscript of (c ? black : white).
    std::uint64_t* words = value == kBlack ? black : white;
    words[p / 64] |= std::uint64_t{1} << (p % 64);
  }
  void Clear(std::size_t p) {
    white[p / 64] &= ~(std::uint64_t{1} << (p % 64));
    black[p / 64] &= ~(std::uint64_t{1} << (p % 64));
  }
};

// True when some placement of the clue's blocks (lengths at least 1) fits a
// line of `length` cells (at most kBitLineMax) with these known cells.
bool BitsFit(std::span<const std::uint32_t> clue, std::size_t length, const LineBits& known);

// Adds to `known` every cell that all fitting placements agree on. Returns
// false, leaving `known` as it was, when none fits.
bool BitsSolve(std::span<const std::uint32_t> clue, std::size_t length, LineBits& known);

// Takes out of `known`, where no placement fits, as many of the cells in
// `loose` (bits as in LineBits) as it can while still none fits, in one
// sweep from the left: a cell goes when none fits without it and with the
// cells to its right as they are. No cell of `loose` that stays can go
// alone: the set left is minimal. Leaves `known` as it was when a
// placement fits it.
void BitsReason(std::span<const std::uint32_t> clue, std::size_t length, LineBits& known,
                std::span<const std::uint64_t, kLineWords> loose);

// The same on a line of up to kBitLineMax cells given as cell states
// (kUnknown, kWhite, kBlack): whether a placement fits, and the settling of
// the unknown cells (left as they were when none fits).
bool CellsFit(std::span<const std::uint32_t> clue, std::span<const std::uint8_t> cells);
bool CellsSolve(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells);

}  // namespace nuvrel::solver
