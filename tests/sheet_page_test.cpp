// The page a printed sheet gets: the paper upright or on its side, the
// cells' size, and the poster a puzzle too large for the paper grows to.
#include <gtest/gtest.h>

#include "sheet/pagesize.h"

namespace nuvrel {
namespace {

struct PageCase {
  const char* name;
  Paper paper;
  std::int64_t across;
  std::int64_t down;
  SheetPage expected;  // points
};

constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;

TEST(SheetPage, ChoosePage) {
  const PageCase cases[] = {
      // A small puzzle: the cells stop at 9 mm instead of filling the page.
      {"small", Paper::kA4, 8, 8, {kA4Width, kA4Height, 25.51}},
      {"empty", Paper::kA4, 0, 0, {kA4Width, kA4Height, 25.51}},
      // Wide but small: the largest cells either way round, so upright.
      {"small and wide", Paper::kA4, 20, 5, {kA4Width, kA4Height, 25.51}},
      // About 30 x 40 cells with their clues: upright, as wide as fits.
      {"fitting", Paper::kA4, 40, 47, {kA4Width, kA4Height, 13.08}},
      {"letter", Paper::kLetter, 40, 47, {612, 792, 13.5}},
      // Wider than high: the paper on its side gives larger cells.
      {"sideways", Paper::kA4, 60, 30, {kA4Height, kA4Width, 12.83}},
      // Just above 4 mm, and just below it: the page grows only as needed.
      {"last fitting", Paper::kA4, 46, 60, {kA4Width, kA4Height, 11.38}},
      {"first poster", Paper::kA4, 47, 60, {604.91, kA4Height, 11.34}},
      // Posters keep the better way round and grow it in both directions.
      {"poster", Paper::kA4, 200, 150, {2339.72, 1804.79, 11.34}},
      {"tall poster", Paper::kA4, 10, 200, {kA4Width, 2371.72, 11.34}},
      {"letter poster", Paper::kLetter, 300, 20, {3473.57, 612, 11.34}},
  };
  for (const PageCase& c : cases) {
    const SheetPage page = ChoosePage(c.paper, c.across, c.down);
    EXPECT_NEAR(page.width, c.expected.width, 0.01) << c.name;
    EXPECT_NEAR(page.height, c.expected.height, 0.01) << c.name;
    EXPECT_NEAR(page.cell, c.expected.cell, 0.01) << c.name;
  }
}

}  // namespace
}  // namespace nuvrel
