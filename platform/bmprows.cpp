#include "platform/bmprows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nuvrel::bmp {
namespace {

// Little-endian loads of n <= 8 bytes; compilers make one load of them.
std::uint64_t Le64(const std::uint8_t* p, int n = 8) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i)
    v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

std::uint64_t LowBits(int n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Reverses the bits of each byte: BMP packs the leftmost pixel in the high
// bit, the mask in the low one.
std::uint64_t ReverseBitsInBytes(std::uint64_t v) {
  v = ((v >> 1) & 0x5555555555555555u) | ((v & 0x5555555555555555u) << 1);
  v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
  return ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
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

template <int kBytes>
unsigned DirectGroupScalar(const std::uint8_t* p, std::uint32_t colour_bits) {
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i)
    bits |= static_cast<unsigned>((LoadPixel<kBytes>(p + i * kBytes) & colour_bits) == 0) << i;
  return bits;
}

#if defined(__SSE2__)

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

// 16 pixels to 16 black bits.
template <int kBytes>
unsigned DirectGroup(const std::uint8_t* p, std::uint32_t colour_bits) {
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
        static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load128(p + 16), zero))) << 16 |
        static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load128(p + 32), zero))) << 32;
    const std::uint64_t b = z & (z >> 1) & (z >> 2);
    (void)colour_bits;
    return kEveryThirdBit.bits[b & 0xFFF] | kEveryThirdBit.bits[(b >> 12) & 0xFFF] << 4 |
           kEveryThirdBit.bits[(b >> 24) & 0xFFF] << 8 |
           kEveryThirdBit.bits[(b >> 36) & 0xFFF] << 12;
  }
}

#else

template <int kBytes>
unsigned DirectGroup(const std::uint8_t* p, std::uint32_t colour_bits) {
  return DirectGroupScalar<kBytes>(p, colour_bits);
}

#endif

template <int kBits>
unsigned PixelIndex(const std::uint8_t* row, std::int32_t x) {
  if constexpr (kBits == 8) return row[x];
  if constexpr (kBits == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
  if constexpr (kBits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

RowDecoder::RowDecoder(int bits, std::uint32_t colour_bits, const BlackTable& black)
    : bits_(bits), colour_bits_(colour_bits), black_(black) {
  switch (bits) {
    case 16:
      decode_ = &Direct<2>;
      return;
    case 24:
      decode_ = &Direct<3>;
      return;
    case 32:
      decode_ = &Direct<4>;
      return;
    default:
      break;
  }
  const int per_byte = 8 / bits;
  const unsigned index_mask = (1u << bits) - 1;
  for (unsigned b = 0; b < 256; ++b) {
    unsigned out = 0;
    for (int k = 0; k < per_byte; ++k)
      out |= static_cast<unsigned>(black[(b >> (8 - bits * (k + 1))) & index_mask]) << k;
    byte_bits_[b] = static_cast<std::uint8_t>(out);
  }
  if (bits == 1) {
    one_bit_fixed_ = black[0] == black[1];
    one_bit_xor_ = black[0] ? ~std::uint64_t{0} : 0;
    decode_ = &OneBit;
    return;
  }
  decode_ = bits == 4 ? &Indexed<4> : &Indexed<8>;
#if defined(__SSE2__)
  // Few black indices, or few that are not black: compare 16 pixels at a
  // time with each of them. Indices from `range_from_` up (those past a
  // short colour table, usually) are black too, found by one comparison.
  const int entries = 1 << bits;
  int from = entries;
  while (from > 0 && black[from - 1])
    --from;
  int black_below = 0;
  int white_count = 0;
  for (int i = 0; i < entries; ++i) {
    black_below += i < from && black[i];
    white_count += !black[i];
  }
  if (black_below <= 4 || white_count <= 4) {
    invert_ = black_below > 4 || from == 0;
    range_from_ = invert_ ? entries : from;
    for (int i = 0; i < range_from_; ++i) {
      if ((black[i] != 0) != invert_) compare_[compare_count_++] = static_cast<std::uint8_t>(i);
    }
    decode_ = bits == 4 ? &IndexedCompare<4> : &IndexedCompare<8>;
  }
#endif
}

template <int kBits>
void RowDecoder::Indexed(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                         std::uint64_t* dst) {
  constexpr int kPixelsPerByte = 8 / kBits;
  constexpr int kBytesPerWord = 64 / kPixelsPerByte;
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    std::uint64_t word = 0;
    for (int i = 0; i < kBytesPerWord; ++i)
      word |= static_cast<std::uint64_t>(d.byte_bits_[p[i]]) << (i * kPixelsPerByte);
    dst[w] = word;
    p += kBytesPerWord;
  }
  const int rest = width % 64;
  if (rest == 0) return;
  const std::int32_t base = full * 64;
  dst[full] = TailWord(rest, [&](int i) { return d.black_[PixelIndex<kBits>(src, base + i)]; });
}

template <int kBits>
void RowDecoder::IndexedCompare(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                                std::uint64_t* dst) {
#if defined(__SSE2__)
  constexpr int kBytesPerGroup = 16 * kBits / 8;
  const std::int32_t full = width / 64;
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  __m128i values[4];
  for (int k = 0; k < d.compare_count_; ++k)
    values[k] = _mm_set1_epi8(static_cast<char>(d.compare_[k]));
  const unsigned flip = d.invert_ ? 0xFFFFu : 0u;
  const __m128i zero = _mm_setzero_si128();
  const __m128i range_below = _mm_set1_epi8(static_cast<char>(d.range_from_ - 1));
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
      if (d.range_from_ < (1 << kBits)) {
        // Saturating subtraction leaves zero exactly for indices below it.
        const __m128i below = _mm_cmpeq_epi8(_mm_subs_epu8(pixels, range_below), zero);
        hit = _mm_andnot_si128(below, _mm_set1_epi8(-1));
      }
      for (int k = 0; k < d.compare_count_; ++k)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(pixels, values[k]));
      const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit)) ^ flip;
      word |= static_cast<std::uint64_t>(bits) << (16 * g);
      p += kBytesPerGroup;
    }
    dst[w] = word;
  }
  const int rest = width % 64;
  if (rest == 0) return;
  const std::int32_t base = full * 64;
  dst[full] = TailWord(rest, [&](int i) { return d.black_[PixelIndex<kBits>(src, base + i)]; });
#else
  Indexed<kBits>(d, src, width, dst);
#endif
}

void RowDecoder::OneBit(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                        std::uint64_t* dst) {
  const std::int32_t full = width / 64;
  const int rest = width % 64;
  if (d.one_bit_fixed_) {
    for (std::int32_t w = 0; w < full; ++w)
      dst[w] = d.one_bit_xor_;
    if (rest != 0) dst[full] = d.one_bit_xor_ & LowBits(rest);
    return;
  }
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    dst[w] = ReverseBitsInBytes(Le64(p)) ^ d.one_bit_xor_;
    p += 8;
  }
  if (rest != 0) {
    dst[full] = (ReverseBitsInBytes(Le64(p, (rest + 7) / 8)) ^ d.one_bit_xor_) & LowBits(rest);
  }
}

template <int kBytes>
void RowDecoder::Direct(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                        std::uint64_t* dst) {
  const std::uint32_t colour_bits = d.colour_bits_;
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    dst[w] = static_cast<std::uint64_t>(DirectGroup<kBytes>(p, colour_bits)) |
             static_cast<std::uint64_t>(DirectGroup<kBytes>(p + 16 * kBytes, colour_bits)) << 16 |
             static_cast<std::uint64_t>(DirectGroup<kBytes>(p + 32 * kBytes, colour_bits)) << 32 |
             static_cast<std::uint64_t>(DirectGroup<kBytes>(p + 48 * kBytes, colour_bits)) << 48;
    p += 64 * kBytes;
  }
  const int rest = width % 64;
  if (rest == 0) return;
  dst[full] =
      TailWord(rest, [&](int i) { return (LoadPixel<kBytes>(p + i * kBytes) & colour_bits) == 0; });
}

}  // namespace nuvrel::bmp
