// Run-length decoding for the BMP reader (4 and 8 bits a pixel), straight
// into the black mask. Private to the reader, but for RleArrival, through
// which a bitmap that reads a file tells the decoding how much has arrived.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/blackmask.h"
#include "platform/bmprows.h"
#include "platform/edgerows.h"

namespace nuvrel::bmp {

// How much of the run-length data has arrived, for data that is decoded
// while it is read: the reading thread tells (Arrive, End), and decoders
// wait for more where they have caught up with it (WaitPast).
class RleArrival {
 public:
  // `bytes` from the start have arrived (never fewer than told before).
  void Arrive(std::uint64_t bytes);
  // No more will arrive: all the data has, or the reading failed, and the
  // data ends, for the decoders, where it has got to.
  void End();
  // The bytes arrived, once more than `have` have or no more will come;
  // `ended` says which.
  std::uint64_t WaitPast(std::uint64_t have, bool& ended) const;

 private:
  // Bytes arrived, with kEnded set once no more will.
  static constexpr std::uint64_t kEnded = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> state_{0};
};

// The data a decoder reads: all of it in memory, or its memory filled from
// the start while it is decoded, as `arrival` tells.
struct RleData {
  RleData(std::span<const std::uint8_t> all, const RleArrival* arrived = nullptr)
      : bytes(all), arrival(arrived) {}
  std::span<const std::uint8_t> bytes;
  const RleArrival* arrival = nullptr;
};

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
void DecodeRle(const RleData& data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask, int threads = 1);

// The same picture as DecodeRle makes of the data, kept as its rows' edges,
// when it has at most `most_edges` edges and its columns at most
// `most_column_runs` runs; nothing otherwise. Costs time in proportion to
// the data and the edges, not the pixels.
std::optional<EdgeRows> DecodeRleEdges(const RleData& data, int bits, const BlackTable& black,
                                       bool top_down, std::int32_t width, std::int32_t height,
                                       std::uint64_t most_edges, std::uint64_t most_column_runs);

// The same two for data in memory.
inline void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black,
                      bool top_down, BlackMask& mask, int threads = 1) {
  DecodeRle(RleData(data), bits, black, top_down, mask, threads);
}
inline std::optional<EdgeRows> DecodeRleEdges(std::span<const std::uint8_t> data, int bits,
                                              const BlackTable& black, bool top_down,
                                              std::int32_t width, std::int32_t height,
                                              std::uint64_t most_edges,
                                              std::uint64_t most_column_runs) {
  return DecodeRleEdges(RleData(data), bits, black, top_down, width, height, most_edges,
                        most_column_runs);
}

}  // namespace nuvrel::bmp
