// The page-size decision for a printed sheet.
#include "sheet/pagesize.h"

#include <algorithm>

namespace nuvrel {

SheetPage ChoosePage(Paper paper, std::int64_t across, std::int64_t down) {
  const double paper_width = paper == Paper::kA4 ? 210.0 * kPointsPerMm : 612.0;
  const double paper_height = paper == Paper::kA4 ? 297.0 * kPointsPerMm : 792.0;
  // An empty puzzle still gets a page, the size of one cell's.
  const double cells_across = static_cast<double>(std::max<std::int64_t>(across, 1));
  const double cells_down = static_cast<double>(std::max<std::int64_t>(down, 1));
  const auto cell_on = [&](double width, double height) {
    return std::min((width - 2 * kPageMargin) / cells_across,
                    (height - 2 * kPageMargin - kTitleBand) / cells_down);
  };
  // Upright unless the side way gives larger cells, as drawn: a small puzzle
  // gets the largest cells both ways and stays upright.
  SheetPage page{paper_width, paper_height,
                 std::min(cell_on(paper_width, paper_height), kLargestCell)};
  const double sideways = std::min(cell_on(paper_height, paper_width), kLargestCell);
  if (sideways > page.cell) page = SheetPage{paper_height, paper_width, sideways};
  if (page.cell >= kSmallestCell) return page;
  page.cell = kSmallestCell;
  page.width = std::max(page.width, cells_across * kSmallestCell + 2 * kPageMargin);
  page.height = std::max(page.height, cells_down * kSmallestCell + 2 * kPageMargin + kTitleBand);
  return page;
}

}  // namespace nuvrel
