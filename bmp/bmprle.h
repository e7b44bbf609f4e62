// Run-length decoding for the BMP reader (4 and 8 bits a pixel), straight
// into the black mask. Private to the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "bmp/bmprows.h"
#include "platform/splitter.h"
#include "picture/blackmask.h"
#include "picture/edgerows.h"

namespace nuvrel::bmp {

// Decodes run-length data of `bits` (4 or 8) bits a pixel into `mask`, which
// has its final size and undefined contents. Rows run bottom-up unless
// `top_down`. Pixels the data never sets are black. Never fails: data that
// runs out, runs and deltas that leave the picture, all end or clip cleanly.
// When `splitter` finds the work worth two parts, the lines from a line
// start past the middle of the work are decoded by the second part (the
// first does them all if it gets there first).
void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask, const Splitter& splitter);

// The same picture as DecodeRle makes of the data, kept as its rows' edges,
// when it has at most `most_edges` edges and its columns at most
// `most_column_runs` runs; nothing otherwise. Costs time in proportion to
// the data and the edges, not the pixels.
std::optional<EdgeRows> DecodeRleEdges(std::span<const std::uint8_t> data, int bits,
                                       const BlackTable& black, bool top_down, std::int32_t width,
                                       std::int32_t height, std::uint64_t most_edges,
                                       std::uint64_t most_column_runs);

}  // namespace nuvrel::bmp
