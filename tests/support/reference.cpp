// The plain scan behind every reference clue text.
#include "tests/support/reference.h"

#include "tests/support/grid.h"

namespace nuvrel::test {

namespace {

void PutRun(std::string& text, std::uint32_t run) {
  text += std::to_string(run);
  text += ' ';
}

template <typename IsBlack>
std::string Reference(int width, int height, IsBlack is_black) {
  ReferenceScan scan(width, height);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] = is_black(x, y) ? 1 : 0;
    scan.AddRow(row.data());
  }
  return scan.Text();
}

}  // namespace

ReferenceScan::ReferenceScan(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), run_(width, 0), column_runs_(width) {}

void ReferenceScan::AddRow(const std::uint8_t* black) {
  std::uint32_t run = 0;
  for (std::int32_t x = 0; x < width_; ++x) {
    if (black[x]) {
      ++run;
      ++run_[x];
    } else {
      if (run > 0) PutRun(rows_, run);
      run = 0;
      if (run_[x] > 0) column_runs_[x].push_back(run_[x]);
      run_[x] = 0;
    }
  }
  if (run > 0) PutRun(rows_, run);
  rows_ += "\r\n";
}

std::string ReferenceScan::Text() {
  std::string text = std::to_string(width_) + " " + std::to_string(height_) + "\r\n";
  for (std::int32_t x = 0; x < width_; ++x) {
    if (run_[x] > 0) column_runs_[x].push_back(run_[x]);
    for (std::uint32_t run : column_runs_[x])
      PutRun(text, run);
    text += "\r\n";
    std::vector<std::uint32_t>().swap(column_runs_[x]);
  }
  return text + rows_;
}

std::string ReferenceClueText(const Grid& grid, int width) {
  return Reference(width, static_cast<int>(grid.size()),
                   [&](int x, int y) { return grid[y][x] == '#'; });
}

std::string ReferenceClueText(const BlackMask& mask) {
  return Reference(mask.Width(), mask.Height(), [&](int x, int y) { return mask.IsBlack(x, y); });
}

}  // namespace nuvrel::test
