// The look of a drawing, as the fixer keeps it: the measures a fix is held
// to, defined exactly.
//   - black shapes: the 8-connected sets of black cells (cells touching at a
//     side or a corner are one shape), so a one-cell diagonal line is one
//     shape;
//   - white regions: the 4-connected sets of white cells, with the picture
//     padded by a ring of white cells, so that all white cells reaching the
//     border are one region, the outside, and every other region is a hole;
//   - lone cells added: cells black in the fix, white in the input, with no
//     black 8-neighbour in the input (a dot away from the ink).
// A fix keeps the look when the counts of shapes and regions stay and no
// lone cell is added. The pairing of 8 for black with 4 for white is the
// one under which a cell can be tested on its 3 x 3 neighbourhood alone:
// `KeepsTopology` says whether flipping it leaves both counts as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nuvrel::fixer {

struct Look {
  std::size_t shapes_before = 0;
  std::size_t shapes_after = 0;
  std::size_t regions_before = 0;
  std::size_t regions_after = 0;
  std::size_t lone_added = 0;

  bool Kept() const {
    return shapes_before == shapes_after && regions_before == regions_after && lone_added == 0;
  }
  // How far the fix is from keeping the look: each shape or region gained
  // or lost and each lone cell counts one.
  std::size_t Distance() const;
};

// The 8-connected black shapes of a picture (row-major, nonzero black).
std::size_t BlackShapes(std::size_t width, std::size_t height,
                        std::span<const std::uint8_t> picture);
// The 4-connected white regions, the outside counted as one.
std::size_t WhiteRegions(std::size_t width, std::size_t height,
                         std::span<const std::uint8_t> picture);
// Every measure of the fix `after` of the picture `before` (the same size).
Look CompareLook(std::size_t width, std::size_t height, std::span<const std::uint8_t> before,
                 std::span<const std::uint8_t> after);

// True when flipping the cell leaves the counts of black shapes and white
// regions of the picture as they are: among its 8 neighbours (outside the
// picture white), the black ones 8-connected to it form one group and the
// white ones 4-connected to it form one group.
bool KeepsTopology(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture,
                   std::size_t cell);

// True when the cell has a black 8-neighbour in the picture.
bool NextToInk(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture,
               std::size_t cell);

}  // namespace nuvrel::fixer
