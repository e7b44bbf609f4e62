// The page a sheet is printed on: the paper the user asked for, turned the
// way the puzzle fits best, or a poster when the cells would come out too
// small on it. A file of its own because the decision is pure arithmetic,
// tested apart from any drawing.
#pragma once

#include <cstdint>

namespace nuvrel {

enum class Paper { kA4, kLetter };

// Lengths in PDF points, 72 to the inch.
inline constexpr double kPointsPerMm = 72.0 / 25.4;
// Kept free on every side: within what any printer can print.
inline constexpr double kPageMargin = 12.7 * kPointsPerMm;
// The band above the puzzle that holds the title.
inline constexpr double kTitleBand = 32.0;
// Cells are never drawn smaller (the numbers in them would be unreadable)
// nor larger (a tiny puzzle would otherwise fill the page with huge squares).
inline constexpr double kSmallestCell = 4.0 * kPointsPerMm;
inline constexpr double kLargestCell = 9.0 * kPointsPerMm;

struct SheetPage {
  double width = 0;   // points
  double height = 0;  // points
  double cell = 0;    // the side of a cell, in points
  bool operator==(const SheetPage&) const = default;
};

// The page for a puzzle `across` cells wide and `down` cells high, clues
// included: the paper upright or on its side, whichever gives the larger
// cells, with the cells as large as fit up to kLargestCell. When even the
// better way round gives cells under kSmallestCell, the cells are
// kSmallestCell and the page grows past the paper to hold them.
SheetPage ChoosePage(Paper paper, std::int64_t across, std::int64_t down);

}  // namespace nuvrel
