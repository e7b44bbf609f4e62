// Uncompressed BMP rows decoded straight into black mask words. Private to
// the BMP reader. The decoding itself is in kernel files, one per
// instruction set (bmprows_portable.cpp, the reference; bmprows_sse2.cpp;
// bmprows_avx2.cpp); this file and bmprows.cpp hold what they share and
// the choice among them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/splitter.h"
#include "picture/blackmask.h"

namespace nuvrel::bmp {

// Which colour indices are black: 1 for black, 0 for not black. Indices past
// the end of the colour table are 1 (see bmpreader.cpp).
using BlackTable = std::array<std::uint8_t, 256>;

// What the kernels read of a picture's pixel format, worked out once when
// the decoder is made.
struct RowTables {
  int bits = 0;
  std::uint32_t colour_bits = 0;
  BlackTable black{};
  // 1, 4 and 8 bits: a source byte to the mask bits of its pixels, leftmost
  // pixel lowest.
  std::array<std::uint8_t, 256> byte_bits{};
  // When few indices are black (or few are not): those indices, compared 16
  // pixels at a time; `invert` when they are the ones that are not black.
  // Indices from `range_from` up are black as well (2^bits: none). Only
  // set (compare_ok) where the comparison pays.
  bool compare_ok = false;
  int range_from = 256;
  int compare_count = 0;
  std::array<std::uint8_t, 4> compare{};
  bool invert = false;
  // 1 bit: all pixels the same (`one_bit_fixed`), or the bit itself, or its
  // inverse.
  std::uint64_t one_bit_xor = 0;
  bool one_bit_fixed = false;
  // 8 bits: for each low nibble of an index, which high nibbles make it
  // black, as bits (high nibbles 0-7 in the first 16 bytes, 8-15 in the
  // next 16).
  alignas(16) std::array<std::uint8_t, 32> nibble_table{};
  // 4 bits: the top bit of entry i set when index i is black.
  alignas(16) std::array<std::uint8_t, 16> index_flags{};
};

// Decodes one row of pixels at a time. The way is chosen once for the picture
// (from the bit depth, which colours are black and the instruction set
// cpu::Chosen() names when the decoder is made), so the per-pixel work has no
// branches and no calls: 16 to 64 pixels become mask bits at a time, and
// only the last pixels of a row (fewer than 64) go one by one. Every kernel
// gives the same bits; the tests hold each against the portable one.
class RowDecoder {
 public:
  // `bits` is 1, 4, 8, 16, 24 or 32. For 16 and 32 bits a pixel is black when
  // none of `colour_bits` is set in it; 24 bits are black when all three
  // bytes are zero; 1, 4 and 8 bits look the index up in `black`.
  RowDecoder(int bits, std::uint32_t colour_bits, const BlackTable& black);

  // Writes the mask words of one row of `width` pixels starting at `src`,
  // which holds at least the row's pixel bytes. Bits past the width are 0.
  void Decode(const std::uint8_t* src, std::int32_t width, std::uint64_t* dst) const {
    decode_(tables_, src, width, dst);
  }

  using DecodeFn = void (*)(const RowTables&, const std::uint8_t*, std::int32_t, std::uint64_t*);

 private:
  DecodeFn decode_ = nullptr;
  RowTables tables_;
};

// Decodes the uncompressed rows [first, end) of a file whose rows are
// `stride` bytes apart, from `data` (the bytes of row `first`), into `mask`,
// of `height` rows: the file's first row is the mask's top row when
// `top_down`, its bottom row otherwise.
void DecodeRowRange(const RowDecoder& rows, const std::uint8_t* data, std::uint64_t stride,
                    std::int32_t width, std::int32_t height, bool top_down, BlackMask& mask,
                    std::int32_t first, std::int32_t end);

// Decodes `height` uncompressed rows, `stride` bytes apart from `data` (the
// first row of the file first), into `mask`: the file's first row is the
// mask's top row when `top_down`, its bottom row otherwise. The rows are
// cut into as many parts as `splitter` finds them worth (each part's rows
// its own), and all are done when it returns. The caller has checked that
// the data holds every row.
void DecodeRows(const RowDecoder& rows, const std::uint8_t* data, std::uint64_t stride,
                std::int32_t width, std::int32_t height, bool top_down, BlackMask& mask,
                const Splitter& splitter);

}  // namespace nuvrel::bmp
