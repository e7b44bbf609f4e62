// Run-length decoding for the BMP reader (4 and 8 bits a pixel), straight
// into the black mask. Private to the reader.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/blackmask.h"

namespace nuvrel::bmp {

// Which colour indices are black: 1 for black, 0 for not black. Indices past
// the end of the colour table are 1 (see bmpreader.cpp).
using BlackTable = std::array<std::uint8_t, 256>;

// Decodes run-length data of `bits` (4 or 8) bits a pixel into `mask`, which
// has its final size and undefined contents. Rows run bottom-up unless
// `top_down`. Pixels the data never sets are black. Never fails: data that
// runs out, runs and deltas that leave the picture, all end or clip cleanly.
void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask);

}  // namespace nuvrel::bmp
