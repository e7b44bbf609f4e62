// Draws the --mark pictures cell by cell into a buffer of red, green and
// blue bytes and hands it to the BMP writer.
#include "cli/markpicture.h"

#include <algorithm>
#include <vector>

#include "cli/bmpwriter.h"
#include "solver/linesolver.h"

namespace nuvrel {

std::int32_t MarkCellPixels(std::int32_t width, std::int32_t height) {
  const std::int32_t longer = std::max({width, height, 1});
  return std::clamp<std::int32_t>(2000 / longer, 1, 16);
}

namespace {

std::uint64_t Side(std::int32_t cells, std::int32_t pixels) {
  return static_cast<std::uint64_t>(cells) * static_cast<std::uint64_t>(pixels + 1) + 1;
}

}  // namespace

std::uint64_t MarkFileBytes(std::int32_t width, std::int32_t height) {
  const std::int32_t pixels = MarkCellPixels(width, height);
  return 54 + (Side(width, pixels) * 3 + 3) / 4 * 4 * Side(height, pixels);
}

namespace {

// Draws each cell in the colour `colour_of` gives it, with the grid lines.
template <typename ColourOf>
std::string Draw(std::int32_t width, std::int32_t height, ColourOf colour_of) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::int32_t pixels = MarkCellPixels(width, height);
  const auto side_x = static_cast<std::size_t>(Side(width, pixels));
  const auto side_y = static_cast<std::size_t>(Side(height, pixels));
  std::vector<std::uint8_t> rgb(side_x * side_y * 3);
  const auto paint = [&](std::size_t x, std::size_t y, MarkColour colour) {
    std::uint8_t* p = &rgb[(y * side_x + x) * 3];
    p[0] = colour.red;
    p[1] = colour.green;
    p[2] = colour.blue;
  };
  // Grid lines first: a line at every cell border, dark at every fifth.
  for (std::size_t y = 0; y < side_y; ++y) {
    for (std::size_t x = 0; x < side_x; ++x) {
      const std::size_t step = static_cast<std::size_t>(pixels) + 1;
      const bool on_x = x % step == 0;
      const bool on_y = y % step == 0;
      if (!on_x && !on_y) continue;
      const bool fifth = (on_x && (x / step) % 5 == 0) || (on_y && (y / step) % 5 == 0) ||
                         (on_x && x == side_x - 1) || (on_y && y == side_y - 1);
      paint(x, y, fifth ? kMarkGrid5 : kMarkGrid);
    }
  }
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const MarkColour colour = colour_of(y * w + x);
      for (std::int32_t dy = 1; dy <= pixels; ++dy) {
        for (std::int32_t dx = 1; dx <= pixels; ++dx) {
          paint(x * (static_cast<std::size_t>(pixels) + 1) + static_cast<std::size_t>(dx),
                y * (static_cast<std::size_t>(pixels) + 1) + static_cast<std::size_t>(dy), colour);
        }
      }
    }
  }
  return EncodeBmp24(static_cast<std::int32_t>(side_x), static_cast<std::int32_t>(side_y), rgb);
}

}  // namespace

std::optional<std::string> MarkPicture(const solver::Result& result, std::int32_t width,
                                       std::int32_t height) {
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (result.line_state.size() != cells) return std::nullopt;
  const bool solved = result.first.size() == cells;
  const bool second = result.second.size() == cells;
  return Draw(width, height, [&](std::size_t c) {
    const bool black = solved ? result.first[c] != 0 : result.line_state[c] == solver::kBlack;
    if (second && result.second[c] != result.first[c])
      return black ? kMarkDiffBlack : kMarkDiffWhite;
    if (result.line_state[c] == solver::kUnknown) return black ? kMarkOpenBlack : kMarkOpenWhite;
    return black ? kMarkBlack : kMarkWhite;
  });
}

std::string MarkChanges(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                        std::int32_t width, std::int32_t height) {
  return Draw(width, height, [&](std::size_t c) {
    const bool black = after[c] != 0;
    if ((before[c] != 0) != black) return black ? kMarkChangedBlack : kMarkChangedWhite;
    return black ? kMarkBlack : kMarkWhite;
  });
}

}  // namespace nuvrel
