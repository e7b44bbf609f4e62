#include "tests/support/grid.h"

#include <cstring>

namespace nuvrel::test {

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

namespace {

template <typename IsBlack>
std::string Reference(int width, int height, IsBlack is_black) {
  std::string text = std::to_string(width) + " " + std::to_string(height) + "\r\n";
  auto scan = [&](int length, auto at) {
    int run = 0;
    for (int p = 0; p < length; ++p) {
      if (at(p)) {
        ++run;
      } else if (run > 0) {
        text += std::to_string(run) + " ";
        run = 0;
      }
    }
    if (run > 0) text += std::to_string(run) + " ";
    text += "\r\n";
  };
  for (int x = 0; x < width; ++x)
    scan(height, [&](int y) { return is_black(x, y); });
  for (int y = 0; y < height; ++y)
    scan(width, [&](int x) { return is_black(x, y); });
  return text;
}

}  // namespace

std::string ReferenceClueText(const Grid& grid, int width) {
  return Reference(width, static_cast<int>(grid.size()),
                   [&](int x, int y) { return grid[y][x] == '#'; });
}

std::string ReferenceClueText(const BlackMask& mask) {
  return Reference(mask.Width(), mask.Height(), [&](int x, int y) { return mask.IsBlack(x, y); });
}

}  // namespace nuvrel::test
