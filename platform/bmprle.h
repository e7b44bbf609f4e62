// Run-length decoding for the BMP reader (4 and 8 bits a pixel), straight
// into the black mask. Private to the reader.
#pragma once

#include <cstdint>
#include <span>

#include "platform/blackmask.h"
#include "platform/bmprows.h"

namespace nuvrel::bmp {

// Decodes run-length data of `bits` (4 or 8) bits a pixel into `mask`, which
// has its final size and undefined contents. Rows run bottom-up unless
// `top_down`. Pixels the data never sets are black. Never fails: data that
// runs out, runs and deltas that leave the picture, all end or clip cleanly.
void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask);

}  // namespace nuvrel::bmp
