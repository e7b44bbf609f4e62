// What the row decoder's kernel files share: the way each names the kernel
// it has for a picture, and the plain helpers for the pixels at a row's end.
// Plain C++ only: every kernel file includes it, whatever its target flags.
#pragma once

#include <cstdint>

#include "bmp/bmprows.h"

namespace nuvrel::bmp {

// The kernel each file has for the picture `t` describes, or nullptr where
// it has none better than the set below it. The portable file always has
// one. A build without a set lists that set's *_absent.cpp file instead of
// its kernels, which has none.
RowDecoder::DecodeFn PortableRowKernel(const RowTables& t);
RowDecoder::DecodeFn Sse2RowKernel(const RowTables& t);
RowDecoder::DecodeFn Avx2RowKernel(const RowTables& t);

namespace rows {

// Little-endian loads of n <= 8 bytes; compilers make one load of them.
inline std::uint64_t Le64(const std::uint8_t* p, int n = 8) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i)
    v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

inline std::uint64_t LowBits(int n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

template <int kBytes>
std::uint32_t LoadPixel(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(Le64(p, kBytes));
}

// Black bits of the last `n` (< 64) pixels of a row, one at a time.
template <typename BlackAt>
std::uint64_t TailWord(int n, BlackAt black_at) {
  std::uint64_t word = 0;
  for (int i = 0; i < n; ++i)
    word |= static_cast<std::uint64_t>(black_at(i)) << i;
  return word;
}

template <int kBits>
unsigned PixelIndex(const std::uint8_t* row, std::int32_t x) {
  if constexpr (kBits == 8) return row[x];
  if constexpr (kBits == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
  if constexpr (kBits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// The last pixels of a row of colour indices (fewer than 64), one at a time,
// into the word after the `width / 64` whole ones.
template <int kBits>
void IndexedTail(const BlackTable& black, const std::uint8_t* src, std::int32_t width,
                 std::uint64_t* dst) {
  const int rest = width % 64;
  if (rest == 0) return;
  const std::int32_t base = width - rest;
  dst[width / 64] = TailWord(rest, [&](int i) { return black[PixelIndex<kBits>(src, base + i)]; });
}

// The last pixels of a row of direct colours (fewer than 64), from `p`, the
// first of them.
template <int kBytes>
void DirectTail(std::uint32_t colour_bits, const std::uint8_t* p, std::int32_t width,
                std::uint64_t* dst) {
  const int rest = width % 64;
  if (rest == 0) return;
  dst[width / 64] =
      TailWord(rest, [&](int i) { return (LoadPixel<kBytes>(p + i * kBytes) & colour_bits) == 0; });
}

// A row of direct colours: each whole word of 64 pixels from four groups of
// 16, whose black bits `Group::Of<kBytes>(p, colour_bits)` gives (plain C++
// or a vector set's, as the kernel file that names it is built), then the
// last pixels one at a time. Each kernel file passes a Group of its own
// unnamed namespace, so every file has its own copy of the loop.
template <int kBytes, typename Group>
void DirectRow(const RowTables& t, const std::uint8_t* src, std::int32_t width,
               std::uint64_t* dst) {
  const std::uint32_t colour_bits = t.colour_bits;
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    dst[w] =
        static_cast<std::uint64_t>(Group::template Of<kBytes>(p, colour_bits)) |
        static_cast<std::uint64_t>(Group::template Of<kBytes>(p + 16 * kBytes, colour_bits)) << 16 |
        static_cast<std::uint64_t>(Group::template Of<kBytes>(p + 32 * kBytes, colour_bits)) << 32 |
        static_cast<std::uint64_t>(Group::template Of<kBytes>(p + 48 * kBytes, colour_bits)) << 48;
    p += 64 * kBytes;
  }
  DirectTail<kBytes>(colour_bits, p, width, dst);
}

// The rest of a 1-bit row from `p`, word `from` on.
inline void OneBitRest(const RowTables& t, const std::uint8_t* p, std::int32_t from,
                       std::int32_t width, std::uint64_t* dst) {
  const std::int32_t full = width / 64;
  for (std::int32_t w = from; w < full; ++w) {
    dst[w] = ReverseBitsInBytes(Le64(p)) ^ t.one_bit_xor;
    p += 8;
  }
  const int rest = width % 64;
  if (rest != 0) {
    dst[full] = (ReverseBitsInBytes(Le64(p, (rest + 7) / 8)) ^ t.one_bit_xor) & LowBits(rest);
  }
}

}  // namespace rows
}  // namespace nuvrel::bmp
