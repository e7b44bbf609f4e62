// Pictures written as text, turned into black masks and cells for the tests.
#include "tests/support/grid.h"

#include <cstring>

namespace nuvrel::test {

// Packs the text into 64 pixels a word, lowest bit leftmost, or spreads it one byte a cell, row by
// row. Each mask row is cleared first because the pixels are only OR-ed in; x = 70 sets bit 6 of
// word 1. Rows must hold at least `width` characters.
BlackMask MaskFromGrid(const Grid& grid, int width) {
  BlackMask mask(width, static_cast<std::int32_t>(grid.size()));
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    std::uint64_t* row = mask.Row(y);
    std::memset(row, 0, mask.WordsPerRow() * sizeof(std::uint64_t));
    for (int x = 0; x < width; ++x) {
      if (grid[y][x] == '#') row[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
  }
  return mask;
}

BlackMask MaskFromGrid(const Grid& grid) {
  return MaskFromGrid(grid, grid.empty() ? 0 : static_cast<int>(grid[0].size()));
}

std::vector<std::uint8_t> CellsFromGrid(const Grid& grid) {
  std::vector<std::uint8_t> cells;
  for (const std::string& row : grid) {
    for (const char c : row)
      cells.push_back(c == '#');
  }
  return cells;
}

// At most 64 cells, since a shift by 64 or more is undefined. In a picture three cells wide, bit 4
// is the cell at x = 1, y = 1.
std::vector<std::uint8_t> CellsFromBits(std::uint64_t bits, std::size_t cells) {
  std::vector<std::uint8_t> picture(cells);
  for (std::size_t c = 0; c < cells; ++c)
    picture[c] = (bits >> c) & 1u;
  return picture;
}

}  // namespace nuvrel::test
