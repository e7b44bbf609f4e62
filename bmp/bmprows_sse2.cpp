// The row decoder's SSE2 kernels: 16 pixels of direct colour at a time, and
// pictures with few black indices (or few that are not) by comparing 16
// indices at a time with each of them. Built with the SSE2 flags, where the
// compiler takes them.
#include <emmintrin.h>

#include "bmp/bmprows_kernels.h"

namespace nuvrel::bmp {
namespace {

using namespace rows;

__m128i Load128(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bits 0, 3, 6 and 9 of a 12-bit number, packed: picks one flag of each
// 3-byte pixel.
struct EveryThirdBit {
  std::uint8_t bits[4096];
  constexpr EveryThirdBit() : bits() {
    for (int i = 0; i < 4096; ++i)
      bits[i] = static_cast<std::uint8_t>((i & 1) | ((i >> 3) & 1) << 1 | ((i >> 6) & 1) << 2 |
                                          ((i >> 9) & 1) << 3);
  }
};
constexpr EveryThirdBit kEveryThirdBit;

// 16 pixels of direct colour to 16 black bits.
struct DirectGroup {
  template <int kBytes>
  static unsigned Of(const std::uint8_t* p, std::uint32_t colour_bits) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (kBytes == 4) {
      const __m128i m = _mm_set1_epi32(static_cast<int>(colour_bits));
      const __m128i c0 = _mm_cmpeq_epi32(_mm_and_si128(Load128(p), m), zero);
      const __m128i c1 = _mm_cmpeq_epi32(_mm_and_si128(Load128(p + 16), m), zero);
      const __m128i c2 = _mm_cmpeq_epi32(_mm_and_si128(Load128(p + 32), m), zero);
      const __m128i c3 = _mm_cmpeq_epi32(_mm_and_si128(Load128(p + 48), m), zero);
      const __m128i packed = _mm_packs_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3));
      return static_cast<unsigned>(_mm_movemask_epi8(packed));
    } else if constexpr (kBytes == 2) {
      const __m128i m = _mm_set1_epi16(static_cast<short>(colour_bits & 0xFFFF));
      const __m128i c0 = _mm_cmpeq_epi16(_mm_and_si128(Load128(p), m), zero);
      const __m128i c1 = _mm_cmpeq_epi16(_mm_and_si128(Load128(p + 16), m), zero);
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(c0, c1)));
    } else {
      // A flag for each zero byte, then pixels whose three bytes are all zero.
      const std::uint64_t z =
          static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load128(p), zero))) |
          static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load128(p + 16), zero)))
              << 16 |
          static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load128(p + 32), zero)))
              << 32;
      const std::uint64_t b = z & (z >> 1) & (z >> 2);
      (void)colour_bits;
      return kEveryThirdBit.bits[b & 0xFFF] | kEveryThirdBit.bits[(b >> 12) & 0xFFF] << 4 |
             kEveryThirdBit.bits[(b >> 24) & 0xFFF] << 8 |
             kEveryThirdBit.bits[(b >> 36) & 0xFFF] << 12;
    }
  }
};

template <int kBits>
void IndexedCompare(const RowTables& t, const std::uint8_t* src, std::int32_t width,
                    std::uint64_t* dst) {
  constexpr int kBytesPerGroup = 16 * kBits / 8;
  const std::int32_t full = width / 64;
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  __m128i values[4];
  for (int k = 0; k < t.compare_count; ++k)
    values[k] = _mm_set1_epi8(static_cast<char>(t.compare[k]));
  const unsigned flip = t.invert ? 0xFFFFu : 0u;
  const __m128i zero = _mm_setzero_si128();
  const __m128i range_below = _mm_set1_epi8(static_cast<char>(t.range_from - 1));
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    std::uint64_t word = 0;
    for (int g = 0; g < 4; ++g) {
      __m128i pixels;
      if constexpr (kBits == 8) {
        pixels = Load128(p);
      } else {
        // 8 bytes to 16 indices, the high nibble of each byte first.
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low_nibbles);
        pixels = _mm_unpacklo_epi8(high, _mm_and_si128(v, low_nibbles));
      }
      __m128i hit = _mm_setzero_si128();
      if (t.range_from < (1 << kBits)) {
        // Saturating subtraction leaves zero exactly for indices below it.
        const __m128i below = _mm_cmpeq_epi8(_mm_subs_epu8(pixels, range_below), zero);
        hit = _mm_andnot_si128(below, _mm_set1_epi8(-1));
      }
      for (int k = 0; k < t.compare_count; ++k)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(pixels, values[k]));
      const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit)) ^ flip;
      word |= static_cast<std::uint64_t>(bits) << (16 * g);
      p += kBytesPerGroup;
    }
    dst[w] = word;
  }
  IndexedTail<kBits>(t.black, src, width, dst);
}

}  // namespace

RowDecoder::DecodeFn Sse2RowKernel(const RowTables& t) {
  switch (t.bits) {
    case 4:
      return t.compare_ok ? &IndexedCompare<4> : nullptr;
    case 8:
      return t.compare_ok ? &IndexedCompare<8> : nullptr;
    case 16:
      return &DirectRow<2, DirectGroup>;
    case 24:
      return &DirectRow<3, DirectGroup>;
    case 32:
      return &DirectRow<4, DirectGroup>;
    default:
      return nullptr;
  }
}

}  // namespace nuvrel::bmp
