// Where everything on a printed sheet goes: the page, the clue areas, the
// grid and the title. Pure arithmetic like the page size, and shared by the
// drawing and the tests that find the drawn numbers again.
#pragma once

#include <cstdint>

#include "sheet/cluelists.h"
#include "sheet/pagesize.h"

namespace nuvrel {

struct SheetLayout {
  SheetPage page;
  // Clue places left of the grid (one a number of the longest row clue) and
  // above it (one a number of the longest column clue); at least one each,
  // as an empty line shows a 0.
  std::int64_t row_clue_places = 1;
  std::int64_t column_clue_places = 1;
  // The top left corner of the puzzle (where the two clue areas would meet)
  // and of the grid itself, in points from the page's top left corner.
  double left = 0;
  double top = 0;
  double grid_left = 0;
  double grid_top = 0;
  // The title's baseline, centred across the page.
  double title_baseline = 0;
};

// The puzzle, its clues included, centred on the page below the title band.
SheetLayout LayOutSheet(const ClueLists& clues, Paper paper);

}  // namespace nuvrel
