// The look measures: shapes and regions counted by filling each from a cell
// not yet reached, on a copy of the picture padded with a ring of white so
// that the fill needs no bounds checks and the outside is one region; the
// local test on the 8 neighbours of a cell.
#include "fixer/look.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace nuvrel::fixer {

namespace {

// The picture with a ring of white cells around it, 1 black.
std::vector<std::uint8_t> Padded(std::size_t width, std::size_t height,
                                 std::span<const std::uint8_t> picture) {
  const std::size_t stride = width + 2;
  std::vector<std::uint8_t> padded(stride * (height + 2), 0);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x)
      padded[(y + 1) * stride + x + 1] = picture[y * width + x] != 0;
  }
  return padded;
}

// The connected sets of cells of the colour in the padded grid: with
// `diagonal`, cells touching at a corner are connected too. Cells reached
// are marked 2.
std::size_t Components(std::vector<std::uint8_t>& padded, std::size_t stride, std::uint8_t colour,
                       bool diagonal) {
  static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  const int steps = diagonal ? 8 : 4;
  const std::size_t rows = padded.size() / stride;
  std::size_t count = 0;
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < padded.size(); ++start) {
    if (padded[start] != colour) continue;
    ++count;
    padded[start] = 2;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t cell = stack.back();
      stack.pop_back();
      const std::size_t x = cell % stride;
      const std::size_t y = cell / stride;
      for (int k = 0; k < steps; ++k) {
        if ((kDx[k] < 0 && x == 0) || (kDx[k] > 0 && x + 1 == stride) || (kDy[k] < 0 && y == 0) ||
            (kDy[k] > 0 && y + 1 == rows)) {
          continue;
        }
        const std::size_t next = (y + static_cast<std::size_t>(kDy[k] + 1) - 1) * stride + x +
                                 static_cast<std::size_t>(kDx[k] + 1) - 1;
        if (padded[next] != colour) continue;
        padded[next] = 2;
        stack.push_back(next);
      }
    }
  }
  return count;
}

}  // namespace

std::size_t Look::Distance() const {
  const auto apart = [](std::size_t a, std::size_t b) { return a > b ? a - b : b - a; };
  return apart(shapes_before, shapes_after) + apart(regions_before, regions_after) + lone_added;
}

std::size_t BlackShapes(std::size_t width, std::size_t height,
                        std::span<const std::uint8_t> picture) {
  std::vector<std::uint8_t> padded = Padded(width, height, picture);
  return Components(padded, width + 2, 1, true);
}

std::size_t WhiteRegions(std::size_t width, std::size_t height,
                         std::span<const std::uint8_t> picture) {
  std::vector<std::uint8_t> padded = Padded(width, height, picture);
  return Components(padded, width + 2, 0, false);
}

Look CompareLook(std::size_t width, std::size_t height, std::span<const std::uint8_t> before,
                 std::span<const std::uint8_t> after) {
  Look look;
  look.shapes_before = BlackShapes(width, height, before);
  look.shapes_after = BlackShapes(width, height, after);
  look.regions_before = WhiteRegions(width, height, before);
  look.regions_after = WhiteRegions(width, height, after);
  for (std::size_t cell = 0; cell < before.size() && cell < after.size(); ++cell) {
    if (before[cell] == 0 && after[cell] != 0 && !NextToInk(width, height, before, cell))
      ++look.lone_added;
  }
  return look;
}

namespace {

// The 8 neighbours of a cell, around it in order.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// The local test on the neighbours' colours (bit k set: neighbour k black):
// the groups of neighbours of one colour, connected within the
// neighbourhood, black ones by sides or corners, white ones by sides; for
// white, only the groups holding a side neighbour of the cell count. One
// of each keeps both counts.
bool KeepsTopologyOf(unsigned mask) {
  const auto groups = [mask](bool colour) {
    const auto black = [mask](int k) { return (mask >> k & 1u) != 0; };
    std::uint8_t seen = 0;
    int count = 0;
    for (int start = 0; start < 8; ++start) {
      if (black(start) != colour || (seen >> start & 1)) continue;
      std::uint8_t group = 0;
      int stack[8];
      int top = 0;
      stack[top++] = start;
      seen |= static_cast<std::uint8_t>(1u << start);
      while (top > 0) {
        const int k = stack[--top];
        group |= static_cast<std::uint8_t>(1u << k);
        for (int j = 0; j < 8; ++j) {
          if (black(j) != colour || (seen >> j & 1)) continue;
          const int dx = std::abs(kDx[j] - kDx[k]);
          const int dy = std::abs(kDy[j] - kDy[k]);
          const bool touching = colour ? dx <= 1 && dy <= 1 : dx + dy == 1;
          if (!touching) continue;
          seen |= static_cast<std::uint8_t>(1u << j);
          stack[top++] = j;
        }
      }
      // The side neighbours are the even places.
      if (colour || (group & 0x55) != 0) ++count;
    }
    return count;
  };
  return groups(true) == 1 && groups(false) == 1;
}

}  // namespace

bool KeepsTopology(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture,
                   std::size_t cell) {
  // The test depends on the 8 neighbours' colours alone, so it is worked
  // out once for each of their 256 patterns: the look-keeping greedy steps
  // ask it of every candidate at every step, and on 300 x 350 line art
  // working it out each time was a third of the fixer's time.
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> keeps{};
    for (unsigned mask = 0; mask < 256; ++mask)
      keeps[mask] = KeepsTopologyOf(mask);
    return keeps;
  }();
  // Outside the picture white.
  const auto x = static_cast<std::ptrdiff_t>(cell % width);
  const auto y = static_cast<std::ptrdiff_t>(cell / width);
  unsigned mask = 0;
  for (int k = 0; k < 8; ++k) {
    const std::ptrdiff_t nx = x + kDx[k];
    const std::ptrdiff_t ny = y + kDy[k];
    const bool black =
        nx >= 0 && ny >= 0 && nx < static_cast<std::ptrdiff_t>(width) &&
        ny < static_cast<std::ptrdiff_t>(height) &&
        picture[static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx)] != 0;
    mask |= static_cast<unsigned>(black) << k;
  }
  return table[mask];
}

bool NextToInk(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture,
               std::size_t cell) {
  const std::size_t x = cell % width;
  const std::size_t y = cell / width;
  for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= y + 1 && ny < height; ++ny) {
    for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= x + 1 && nx < width; ++nx) {
      if ((nx != x || ny != y) && picture[ny * width + nx] != 0) return true;
    }
  }
  return false;
}

}  // namespace nuvrel::fixer
