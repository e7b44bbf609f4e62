// The layout of a printed sheet.
#include "sheet/sheetlayout.h"

#include <algorithm>

namespace nuvrel {

// Clue strips and grid are counted together in cells: 3 row clue places beside 10 columns make 13
// across. That total picks the page and its cell size, and every position below follows from that
// one cell size.
SheetLayout LayOutSheet(const ClueLists& clues, Paper paper) {
  SheetLayout layout;
  layout.row_clue_places = static_cast<std::int64_t>(std::max<std::size_t>(clues.MostInARow(), 1));
  layout.column_clue_places =
      static_cast<std::int64_t>(std::max<std::size_t>(clues.MostInAColumn(), 1));
  const std::int64_t across = layout.row_clue_places + clues.Width();
  const std::int64_t down = layout.column_clue_places + clues.Height();
  layout.page = ChoosePage(paper, across, down);
  const double cell = layout.page.cell;
  const double room_below_title = layout.page.height - 2 * kPageMargin - kTitleBand;
  layout.left = (layout.page.width - static_cast<double>(across) * cell) / 2;
  // The title band is left out of the room being shared, then added back, so the puzzle is centred
  // between the band and the bottom margin.
  layout.top = kPageMargin + kTitleBand + (room_below_title - static_cast<double>(down) * cell) / 2;
  layout.grid_left = layout.left + static_cast<double>(layout.row_clue_places) * cell;
  layout.grid_top = layout.top + static_cast<double>(layout.column_clue_places) * cell;
  // The title stays just above the puzzle, wherever centring put it.
  layout.title_baseline = layout.top - 12.0;
  return layout;
}

}  // namespace nuvrel
