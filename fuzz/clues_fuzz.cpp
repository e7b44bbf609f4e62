// Fuzz target: the reader and the clue generator together, checking what
// every clue text must satisfy: 1 + W + H lines, each ended by CR LF; only
// digits, spaces, CR and LF; the same number of black pixels counted down the
// columns as along the rows; every line's runs fitting in its length.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "clues/cluetext.h"
#include "fuzz/fuzzlimits.h"
#include "platform/bmpreader.h"
#include "platform/exceptions.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckClueText(const std::string& text, std::uint64_t width, std::uint64_t height) {
  std::size_t pos = 0;
  std::uint64_t line = 0;
  std::uint64_t column_black = 0;
  std::uint64_t row_black = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    Check(end != std::string::npos);
    if (line == 0) {
      Check(text.compare(pos, end - pos, std::to_string(width) + " " + std::to_string(height)) ==
            0);
    } else {
      const std::uint64_t length = line <= width ? height : width;
      std::uint64_t sum = 0;
      std::uint64_t runs = 0;
      std::uint64_t number = 0;
      bool in_number = false;
      for (std::size_t i = pos; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
          Check(in_number || c != '0');  // no leading zeros, no zero runs
          number = number * 10 + static_cast<std::uint64_t>(c - '0');
          Check(number <= length);
          in_number = true;
        } else {
          Check(c == ' ' && in_number);
          sum += number;
          ++runs;
          number = 0;
          in_number = false;
        }
      }
      Check(!in_number);
      Check(runs == 0 || sum + runs - 1 <= length);
      (line <= width ? column_black : row_black) += sum;
    }
    ++line;
    pos = end + 2;
  }
  Check(line == 1 + width + height);
  Check(column_black == row_black);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nuvrel::TBitmap bitmap;
  try {
    bitmap.Assign(nuvrel::ReadBmp({data, size}, nuvrel::fuzz::kLimits));
  } catch (const nuvrel::EReadError&) {
    return 0;
  } catch (const nuvrel::EInvalidGraphic&) {
    return 0;
  } catch (const nuvrel::EOutOfMemory&) {
    return 0;
  }
  std::string text;
  try {
    text = nuvrel::BuildClueText(bitmap);
  } catch (const nuvrel::EOutOfMemory&) {
    return 0;
  }
  CheckClueText(text, static_cast<std::uint64_t>(bitmap.Width()),
                static_cast<std::uint64_t>(bitmap.Height()));
  return 0;
}
