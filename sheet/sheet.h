// A printable puzzle sheet: the empty grid of a picture's nonogram with its
// clues around it, or the answer sheet with the black cells filled, as a
// PDF page or an SVG drawing made in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sheet/cluelists.h"
#include "sheet/pagesize.h"

namespace nuvrel {

enum class SheetFormat { kPdf, kSvg };

struct SheetOptions {
  SheetFormat format = SheetFormat::kPdf;
  Paper paper = Paper::kA4;
  // Printed above the puzzle; any bytes (see PrintableTitle). Empty: none.
  std::string title;
};

// Whether the cell at column x, row y (from the top) is black.
using CellIsBlack = std::function<bool(std::int64_t x, std::int64_t y)>;

// Draws the sheet and returns the file's bytes. With `is_black` set it draws
// the answer sheet, asking it about every cell of the grid once. Throws
// EOutOfMemory when the drawing cannot be held.
std::string DrawSheet(const ClueLists& clues, const SheetOptions& options,
                      const CellIsBlack& is_black = nullptr);

// Releases what cairo and fontconfig keep for the life of the process (the
// fonts found, the faces opened), once no sheet is being drawn: the program
// calls it when done, so that leak checkers find only memory truly lost.
void ReleaseDrawingCaches();

}  // namespace nuvrel
