// The clues of a picture as numbers, read back from its clue text: what a
// printed sheet draws. A file of its own because the sheet needs the lines as
// numbers, while the clue generator only ever writes them as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuvrel {

class ClueLists {
 public:
  std::int64_t Width() const { return width_; }
  std::int64_t Height() const { return height_; }
  // The runs of column x from top to bottom, of row y from left to right.
  std::span<const std::uint32_t> Column(std::int64_t x) const { return Line(x); }
  std::span<const std::uint32_t> Row(std::int64_t y) const { return Line(width_ + y); }
  // The most runs any column, or any row, has.
  std::size_t MostInAColumn() const { return most_in_column_; }
  std::size_t MostInARow() const { return most_in_row_; }

  // Reads the clue text BuildClueText makes: "W H", then a line of numbers
  // each followed by a space for every column and every row, lines ended by
  // CR LF. Throws std::invalid_argument on text of another form.
  static ClueLists FromClueText(std::string_view text);

 private:
  std::span<const std::uint32_t> Line(std::int64_t i) const {
    const std::size_t at = static_cast<std::size_t>(i);
    return std::span<const std::uint32_t>(numbers_).subspan(starts_[at],
                                                            starts_[at + 1] - starts_[at]);
  }

  std::int64_t width_ = 0;
  std::int64_t height_ = 0;
  // Every line's numbers one after the other; line i holds those from
  // starts_[i] up to starts_[i + 1]. One block rather than a vector a line,
  // so that a picture of many short lines costs no more than its numbers.
  std::vector<std::uint32_t> numbers_;
  std::vector<std::size_t> starts_{0};
  std::size_t most_in_column_ = 0;
  std::size_t most_in_row_ = 0;
};

}  // namespace nuvrel
