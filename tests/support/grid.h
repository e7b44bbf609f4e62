// Pictures written as text for the tests: one string a row, top row first,
// '#' for a black pixel and any other character for a pixel that is not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/blackmask.h"

namespace nuvrel::test {

using Grid = std::vector<std::string>;

BlackMask MaskFromGrid(const Grid& grid);
// A width for grids without rows, which cannot say it themselves.
BlackMask MaskFromGrid(const Grid& grid, int width);

// The grid as one byte a cell, row-major, 1 for '#' and 0 for the rest.
std::vector<std::uint8_t> CellsFromGrid(const Grid& grid);

// Cell c black when bit c of `bits` is set; one byte a cell, row-major (for
// sweeps over every picture of a size).
std::vector<std::uint8_t> CellsFromBits(std::uint64_t bits, std::size_t cells);

// The clue text of a grid, or of any picture, by the plain definition, a
// pixel at a time (reference.cpp): the reference that the generator is
// checked against.
std::string ReferenceClueText(const Grid& grid, int width);
std::string ReferenceClueText(const BlackMask& mask);

}  // namespace nuvrel::test
