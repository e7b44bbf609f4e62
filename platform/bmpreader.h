// The BMP reader: a pure function from a file's bytes to its black mask.
// It does no file access; the bitmap hands it the bytes of the whole file.
#pragma once

#include <cstdint>
#include <span>

#include "platform/blackmask.h"

namespace nuvrel {

struct BmpLimits {
  // Largest black mask, in bytes, that a run-length compressed picture may
  // ask for. Uncompressed pictures need no such limit: their pixel data must
  // be in the file before any memory is taken for them.
  std::uint64_t max_rle_mask_bytes = std::uint64_t{512} << 20;
};

// Decodes a BMP file. An empty input is a picture of 0 x 0.
// Failures, each with its fixed message:
//   EReadError      "Stream read error"          the file ends too early
//   EInvalidGraphic "Bitmap image is not valid"  not a BMP this reader takes
//   EOutOfMemory    "Out of memory"              the picture is too large
// Nothing else is thrown; any other exception is a bug in the reader.
BlackMask ReadBmp(std::span<const std::uint8_t> bytes, const BmpLimits& limits = {});

// The same, except that an uncompressed 1-bit picture whose two colours are
// one black and one not is not decoded: the mask borrows its rows from
// `bytes` (BlackMask::Borrow), which must outlive it. A file's 1-bit rows
// already are a black mask, and leaving them in place saves the memory and
// the time of a second copy.
BlackMask ReadBmpBorrowing(std::span<const std::uint8_t> bytes, const BmpLimits& limits = {});

}  // namespace nuvrel
