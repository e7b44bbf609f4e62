// Reading the clue text back into numbers, for the printed sheet.
#include "sheet/cluelists.h"

#include <algorithm>
#include <stdexcept>

namespace nuvrel {

namespace {

// Reads a decimal number from `text` at `at`, which it moves past it.
std::uint64_t ReadNumber(std::string_view text, std::size_t& at) {
  if (at >= text.size() || text[at] < '0' || text[at] > '9') {
    throw std::invalid_argument("clue text: number expected");
  }
  std::uint64_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (value > 0xFFFFFFFFu) throw std::invalid_argument("clue text: number too large");
    ++at;
  }
  return value;
}

void Expect(std::string_view text, std::size_t& at, std::string_view what) {
  if (text.substr(at, what.size()) != what) throw std::invalid_argument("clue text: bad form");
  at += what.size();
}

}  // namespace

ClueLists ClueLists::FromClueText(std::string_view text) {
  ClueLists clues;
  std::size_t at = 0;
  clues.width_ = static_cast<std::int64_t>(ReadNumber(text, at));
  Expect(text, at, " ");
  clues.height_ = static_cast<std::int64_t>(ReadNumber(text, at));
  Expect(text, at, "\r\n");
  const std::int64_t lines = clues.width_ + clues.height_;
  // Every line takes at least its CR LF: a count the text cannot hold is not
  // believed before memory is taken for it.
  if (static_cast<std::uint64_t>(lines) > (text.size() - at) / 2) {
    throw std::invalid_argument("clue text: too few lines");
  }
  clues.starts_.reserve(static_cast<std::size_t>(lines) + 1);
  for (std::int64_t line = 0; line < lines; ++line) {
    std::size_t count = 0;
    while (at < text.size() && text[at] != '\r') {
      clues.numbers_.push_back(static_cast<std::uint32_t>(ReadNumber(text, at)));
      Expect(text, at, " ");
      ++count;
    }
    Expect(text, at, "\r\n");
    clues.starts_.push_back(clues.numbers_.size());
    std::size_t& most = line < clues.width_ ? clues.most_in_column_ : clues.most_in_row_;
    most = std::max(most, count);
  }
  if (at != text.size()) throw std::invalid_argument("clue text: text after the last line");
  return clues;
}

}  // namespace nuvrel
