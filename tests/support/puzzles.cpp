// Puzzles made from pictures, for the solver's tests.
#include "tests/support/puzzles.h"

namespace nuvrel::test {

std::vector<std::uint8_t> CellsFromBits(std::uint64_t bits, std::size_t cells) {
  std::vector<std::uint8_t> picture(cells);
  for (std::size_t c = 0; c < cells; ++c)
    picture[c] = (bits >> c) & 1u;
  return picture;
}

solver::Puzzle PuzzleFromCells(std::span<const std::uint8_t> cells, int width, int height) {
  solver::Puzzle puzzle{width, height, {}, {}};
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  for (std::size_t y = 0; y < h; ++y)
    puzzle.rows.push_back(solver::BlocksOf(cells.subspan(y * w, w)));
  std::vector<std::uint8_t> column(h);
  for (std::size_t x = 0; x < w; ++x) {
    for (std::size_t y = 0; y < h; ++y)
      column[y] = cells[y * w + x];
    puzzle.columns.push_back(solver::BlocksOf(column));
  }
  return puzzle;
}

}  // namespace nuvrel::test
