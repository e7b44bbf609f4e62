// The row decoder's portable kernels: plain C++ for every bit depth, the
// reference the other kernel files are held against, and the way on
// processors without a set of their own.
#include "bmp/bmprows_kernels.h"

namespace nuvrel::bmp {
namespace {

using namespace rows;

// 16 pixels of direct colour to 16 black bits, one at a time.
struct DirectGroup {
  template <int kBytes>
  static unsigned Of(const std::uint8_t* p, std::uint32_t colour_bits) {
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
      bits |= static_cast<unsigned>((LoadPixel<kBytes>(p + i * kBytes) & colour_bits) == 0) << i;
    return bits;
  }
};

template <int kBits>
void Indexed(const RowTables& t, const std::uint8_t* src, std::int32_t width, std::uint64_t* dst) {
  constexpr int kPixelsPerByte = 8 / kBits;
  constexpr int kBytesPerWord = 64 / kPixelsPerByte;
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    std::uint64_t word = 0;
    for (int i = 0; i < kBytesPerWord; ++i)
      word |= static_cast<std::uint64_t>(t.byte_bits[p[i]]) << (i * kPixelsPerByte);
    dst[w] = word;
    p += kBytesPerWord;
  }
  IndexedTail<kBits>(t.black, src, width, dst);
}

void OneBit(const RowTables& t, const std::uint8_t* src, std::int32_t width, std::uint64_t* dst) {
  if (t.one_bit_fixed) {
    const std::int32_t full = width / 64;
    const int rest = width % 64;
    for (std::int32_t w = 0; w < full; ++w)
      dst[w] = t.one_bit_xor;
    if (rest != 0) dst[full] = t.one_bit_xor & LowBits(rest);
    return;
  }
  OneBitRest(t, src, 0, width, dst);
}

}  // namespace

RowDecoder::DecodeFn PortableRowKernel(const RowTables& t) {
  switch (t.bits) {
    case 1:
      return &OneBit;
    case 4:
      return &Indexed<4>;
    case 8:
      return &Indexed<8>;
    case 16:
      return &DirectRow<2, DirectGroup>;
    case 24:
      return &DirectRow<3, DirectGroup>;
    default:
      return &DirectRow<4, DirectGroup>;
  }
}

}  // namespace nuvrel::bmp
