// Puzzles for the solver's tests, made from pictures: a picture from the
// bits of a number (for sweeps over every picture of a size) and the
// puzzle of a picture's runs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "solver/solver.h"

namespace nuvrel::test {

// Cell c black when bit c of `bits` is set; one byte a cell, row-major.
std::vector<std::uint8_t> CellsFromBits(std::uint64_t bits, std::size_t cells);

// The puzzle whose clues are the runs of the picture's rows and columns.
solver::Puzzle PuzzleFromCells(std::span<const std::uint8_t> cells, int width, int height);

}  // namespace nuvrel::test
