// Fuzz target: the BMP reader alone. Every input must end in a picture or in
// one of the reader's three failures; anything else is a bug and aborts.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzlimits.h"
#include "platform/bmpreader.h"
#include "platform/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const nuvrel::BlackMask mask = nuvrel::ReadBmp({data, size}, nuvrel::fuzz::kLimits);
    // Touch every word, padding included, so a short buffer shows up.
    std::uint64_t seen = 0;
    for (std::int32_t y = 0; y < mask.Height(); ++y) {
      const std::uint64_t* row = mask.Row(y);
      for (std::size_t i = 0; i < mask.WordsPerRow(); ++i)
        seen |= row[i];
      // Bits past the width must be zero: the clue generator relies on it.
      if (mask.Width() % 64 != 0 && (row[mask.WordsPerRow() - 1] >> (mask.Width() % 64)) != 0) {
        std::abort();
      }
    }
    (void)seen;
  } catch (const nuvrel::EReadError&) {
  } catch (const nuvrel::EInvalidGraphic&) {
  } catch (const nuvrel::EOutOfMemory&) {
  }
  return 0;
}
