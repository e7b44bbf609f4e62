// The shape every clue text must have, checked without the picture.
#include "tests/support/cluecheck.h"

#include <string_view>

namespace nuvrel::test {

// Walks the text one line at a time, checks each run as its digits arrive and adds the runs to a
// column or a row total, which must agree at the end. The first fault found is returned, and
// `black` is written only on success. The second function builds a text for such checks by joining
// the stream's parts in the order they come.
std::string CheckClueTextShape(const std::string& text, std::uint64_t width, std::uint64_t height,
                               std::uint64_t* black) {
  std::size_t pos = 0;
  std::uint64_t line = 0;
  std::uint64_t column_black = 0;
  std::uint64_t row_black = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    const std::string where = "line " + std::to_string(line + 1);
    if (end == std::string::npos) return where + " has no CR LF";
    if (line == 0) {
      if (text.compare(pos, end - pos, std::to_string(width) + " " + std::to_string(height)) != 0) {
        return "the header line is not \"W H\"";
      }
    } else {
      const std::uint64_t length = line <= width ? height : width;
      std::uint64_t sum = 0;
      std::uint64_t runs = 0;
      std::uint64_t number = 0;
      bool in_number = false;
      for (std::size_t i = pos; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
          if (!in_number && c == '0') return where + " has a leading zero or a zero run";
          number = number * 10 + static_cast<std::uint64_t>(c - '0');
          // Tested after each digit, so a long string of digits is refused early.
          if (number > length) return where + " has a run longer than its line";
          in_number = true;
        } else if (c == ' ' && in_number) {
          sum += number;
          ++runs;
          number = 0;
          in_number = false;
        } else {
          return where + " has a byte that is not a digit after a digit or a space after a run";
        }
      }
      if (in_number) return where + " does not end its last run with a space";
      // Neighbouring runs need a gap of at least one: 2 and 1 take 3 + 2 - 1 = 4 pixels. Without
      // the test for zero runs, an empty line would wrap below zero.
      if (runs != 0 && sum + runs - 1 > length) return where + " has runs that do not fit";
      (line <= width ? column_black : row_black) += sum;
    }
    ++line;
    pos = end + 2;
  }
  // Also catches an empty text, which never enters the loop.
  if (line != 1 + width + height) return "the text has " + std::to_string(line) + " lines";
  if (column_black != row_black) return "columns and rows count different black pixels";
  if (black != nullptr) *black = row_black;
  return "";
}

std::string StreamedClueText(const TBitmap& bitmap, const ClueTextOptions& options) {
  ClueTextStream stream(bitmap.Mask(), options);
  std::string text;
  stream.WriteTo([&text](std::string_view part) { text += part; });
  return text;
}

}  // namespace nuvrel::test
