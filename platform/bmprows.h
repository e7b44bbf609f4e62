// Uncompressed BMP rows decoded straight into black mask words. Private to
// the BMP reader.
#pragma once

#include <array>
#include <cstdint>

#include "platform/blackmask.h"

namespace nuvrel::bmp {

// Which colour indices are black: 1 for black, 0 for not black. Indices past
// the end of the colour table are 1 (see bmpreader.cpp).
using BlackTable = std::array<std::uint8_t, 256>;

// Which instructions the row decoder may use: those every processor the
// build targets has (SSE2 on x86-64), or the best this processor has as well
// (AVX2 and BMI2, checked when the decoder is made). Both give the same bits;
// the tests hold one against the other.
enum class Isa { kBaseline, kBest };

// Decodes one row of pixels at a time. The way is chosen once for the picture
// (from the bit depth, which colours are black and the processor), so the
// per-pixel work has no branches and no calls: 16 to 64 pixels become mask
// bits at a time, and only the last pixels of a row (fewer than 64) go one by
// one.
class RowDecoder {
 public:
  // `bits` is 1, 4, 8, 16, 24 or 32. For 16 and 32 bits a pixel is black when
  // none of `colour_bits` is set in it; 24 bits are black when all three
  // bytes are zero; 1, 4 and 8 bits look the index up in `black`.
  RowDecoder(int bits, std::uint32_t colour_bits, const BlackTable& black, Isa isa = Isa::kBest);

  // Writes the mask words of one row of `width` pixels starting at `src`,
  // which holds at least the row's pixel bytes. Bits past the width are 0.
  void Decode(const std::uint8_t* src, std::int32_t width, std::uint64_t* dst) const {
    decode_(*this, src, width, dst);
  }

 private:
  using DecodeFn = void (*)(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  template <int kBits>
  static void Indexed(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  template <int kBits>
  static void IndexedCompare(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  static void OneBit(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  template <int kBytes>
  static void Direct(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  // AVX2 (and BMI2 for 24 bits) ways, chosen only where the processor has them.
  static void Indexed8Avx2(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  static void Direct2Avx2(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  static void Direct3Avx2(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  static void Direct4Avx2(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  static void OneBitAvx2(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);
  static void Indexed4Avx2(const RowDecoder&, const std::uint8_t*, std::int32_t, std::uint64_t*);

  DecodeFn decode_ = nullptr;
  int bits_ = 0;
  std::uint32_t colour_bits_ = 0;
  BlackTable black_{};
  // 1, 4 and 8 bits: a source byte to the mask bits of its pixels, leftmost
  // pixel lowest.
  std::array<std::uint8_t, 256> byte_bits_{};
  // When few indices are black (or few are not): those indices, compared 16
  // pixels at a time; `invert_` when they are the ones that are not black.
  // Indices from `range_from_` up are black as well (2^bits: none).
  int range_from_ = 256;
  int compare_count_ = 0;
  std::array<std::uint8_t, 4> compare_{};
  bool invert_ = false;
  // 1 bit: all pixels the same (`fixed_`), or the bit itself, or its inverse.
  std::uint64_t one_bit_xor_ = 0;
  bool one_bit_fixed_ = false;
  // 8 bits with AVX2: for each low nibble of an index, which high nibbles
  // make it black, as bits (high nibbles 0-7 in the first 16 bytes, 8-15 in
  // the next 16).
  alignas(16) std::array<std::uint8_t, 32> nibble_table_{};
  // 4 bits with AVX2: the top bit of entry i set when index i is black.
  alignas(16) std::array<std::uint8_t, 16> index_flags_{};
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
// mask's top row when `top_down`, its bottom row otherwise. With `threads` 2
// the rows are split in two halves, one decoded on a second thread; a second
// thread that cannot be started leaves all the rows to this one. Both threads
// are done when it returns. The caller has checked that the data holds every
// row.
void DecodeRows(const RowDecoder& rows, const std::uint8_t* data, std::uint64_t stride,
                std::int32_t width, std::int32_t height, bool top_down, BlackMask& mask,
                int threads);

// How many threads DecodeRows should use for `bytes` bytes of rows: one,
// unless there is enough work to pay for starting a second.
int DecodeThreadsFor(std::uint64_t bytes);

}  // namespace nuvrel::bmp
