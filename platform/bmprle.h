// Run-length decoding for the BMP reader (4 and 8 bits a pixel), straight
// into the black mask. Private to the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/blackmask.h"
#include "platform/bmprows.h"
#include "platform/edgerows.h"

namespace nuvrel::bmp {

// How many threads (1 or 2) are worth decoding this much data into a mask of
// this many bytes.
int RleThreadsFor(std::uint64_t data_bytes, std::uint64_t mask_bytes);

// Decodes run-length data of `bits` (4 or 8) bits a pixel into `mask`, which
// has its final size and undefined contents. Rows run bottom-up unless
// `top_down`. Pixels the data never sets are black. Never fails: data that
// runs out, runs and deltas that leave the picture, all end or clip cleanly.
// With two `threads`, the lines from a line start past the middle of the
// work are decoded on a second thread (this one does it all if none can be
// had, or if it gets there first).
void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask, int threads = 1);

// The same picture as DecodeRle makes of the data, kept as its rows' edges,
// when it has at most `most_edges` edges and its columns at most
// `most_column_runs` runs; nothing otherwise. Costs time in proportion to
// the data and the edges, not the pixels.
std::optional<EdgeRows> DecodeRleEdges(std::span<const std::uint8_t> data, int bits,
                                       const BlackTable& black, bool top_down, std::int32_t width,
                                       std::int32_t height, std::uint64_t most_edges,
                                       std::uint64_t most_column_runs);

}  // namespace nuvrel::bmp
