// The pictures --mark writes: for a check the solution found first, with
// the cells that line logic leaves open and the cells where a second
// solution differs in colours; for a fix the fixed picture with the cells
// it changed in colours. Each cell a square of a few pixels, grid lines
// between the cells and darker ones every 5 cells. A file of its own so that
// the check's and the fix's code stay about their reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "solver/solver.h"

namespace nuvrel {

// The colours, red, green and blue.
struct MarkColour {
  std::uint8_t red, green, blue;
};
inline constexpr MarkColour kMarkBlack{0, 0, 0};
inline constexpr MarkColour kMarkWhite{255, 255, 255};
inline constexpr MarkColour kMarkOpenBlack{0, 0, 170};         // open, black here
inline constexpr MarkColour kMarkOpenWhite{170, 200, 255};     // open, white here
inline constexpr MarkColour kMarkDiffBlack{200, 0, 0};         // differs, black here
inline constexpr MarkColour kMarkDiffWhite{255, 170, 170};     // differs, white here
inline constexpr MarkColour kMarkChangedBlack{0, 130, 0};      // made black by a fix
inline constexpr MarkColour kMarkChangedWhite{170, 230, 170};  // made white by a fix
inline constexpr MarkColour kMarkGrid{190, 190, 190};
inline constexpr MarkColour kMarkGrid5{60, 60, 60};

// Pixels a cell takes on each side, grid line not counted: as many as keep
// the picture's longer side within about 2000 pixels, from 1 to 16.
std::int32_t MarkCellPixels(std::int32_t width, std::int32_t height);

// Bytes of the file MarkPicture would write, in 64 bits, so that the caller
// can refuse a picture too large before the work.
std::uint64_t MarkFileBytes(std::int32_t width, std::int32_t height);

// The BMP file, or nothing when the result has no cells to show (the clues
// contradict). Without a first solution (the time ran out), the cells line
// logic decided are drawn and the others as open.
std::optional<std::string> MarkPicture(const solver::Result& result, std::int32_t width,
                                       std::int32_t height);

// The BMP file of a fix: the picture `after`, the cells where it differs
// from `before` (both width x height, one byte a cell, nonzero black) in
// the colours of changed cells.
std::string MarkChanges(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                        std::int32_t width, std::int32_t height);

}  // namespace nuvrel
