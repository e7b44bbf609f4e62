// Fuzz target: the reader and the clue generator together, checking what
// every clue text must satisfy: 1 + W + H lines, each ended by CR LF; only
// digits, spaces, CR and LF; the same number of black pixels counted down the
// columns as along the rows; every line's runs fitting in its length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clues/cluetext.h"
#include "fuzz/fuzzlimits.h"
#include "platform/bmpreader.h"
#include "platform/exceptions.h"
#include "tests/support/cluecheck.h"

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
  const std::string fault =
      nuvrel::test::CheckClueTextShape(text, static_cast<std::uint64_t>(bitmap.Width()),
                                       static_cast<std::uint64_t>(bitmap.Height()));
  if (!fault.empty()) {
    std::fprintf(stderr, "clue text of a %d x %d picture: %s\n", bitmap.Width(), bitmap.Height(),
                 fault.c_str());
    std::abort();
  }
  return 0;
}
