#include "platform/bmprows.h"

#include <thread>

#include "platform/threads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NUVREL_X86 1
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

bool HasAvx2() {
#if NUVREL_X86
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

bool HasBmi2() {
#if NUVREL_X86
  static const bool has = __builtin_cpu_supports("bmi2");
  return has;
#else
  return false;
#endif
}

}  // namespace

RowDecoder::RowDecoder(int bits, std::uint32_t colour_bits, const BlackTable& black, Isa isa)
    : bits_(bits), colour_bits_(colour_bits), black_(black) {
  const bool avx2 = isa == Isa::kBest && HasAvx2();
  const bool avx2_bmi2 = avx2 && HasBmi2();
  switch (bits) {
    case 16:
      decode_ = avx2 ? &Direct2Avx2 : &Direct<2>;
      return;
    case 24:
      decode_ = avx2_bmi2 ? &Direct3Avx2 : &Direct<3>;
      return;
    case 32:
      decode_ = avx2 ? &Direct4Avx2 : &Direct<4>;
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
    decode_ = avx2 && !one_bit_fixed_ ? &OneBitAvx2 : &OneBit;
    return;
  }
  if (bits == 8 && avx2) {
    // Any set of black indices, 32 pixels at a time, through two lookups of
    // 16 entries: the low nibble picks a byte of bits, the high nibble one
    // bit of it.
    for (int low = 0; low < 16; ++low) {
      unsigned first = 0;
      unsigned second = 0;
      for (int high = 0; high < 8; ++high) {
        first |= static_cast<unsigned>(black[high * 16 + low] != 0) << high;
        second |= static_cast<unsigned>(black[(high + 8) * 16 + low] != 0) << high;
      }
      nibble_table_[low] = static_cast<std::uint8_t>(first);
      nibble_table_[16 + low] = static_cast<std::uint8_t>(second);
    }
    decode_ = &Indexed8Avx2;
    return;
  }
  if (bits == 4 && avx2) {
    // Each index looked up in a table of 16 flags, 32 pixels at a time.
    for (int i = 0; i < 16; ++i)
      index_flags_[i] = black[i] ? 0x80 : 0;
    decode_ = &Indexed4Avx2;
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
  IndexedTail<kBits>(d.black_, src, width, dst);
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
  IndexedTail<kBits>(d.black_, src, width, dst);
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

#if NUVREL_X86

namespace {

#define NUVREL_AVX2 __attribute__((target("avx2")))
#define NUVREL_AVX2_BMI2 __attribute__((target("avx2,bmi2")))

// The hardware brings in the next lines of a page by itself but stops at the
// page's end (4 KiB): rows that cross pages, as most do, would wait for
// memory at every page. Asking for the lines 1 KiB ahead keeps the loads
// flowing (24 bits on one core: 5.3 to 6.3 GB/s). A prefetch never faults,
// so asking past the end of the data is harmless.
constexpr int kPrefetchAhead = 1024;

inline void Prefetch(const std::uint8_t* p, int lines) {
  for (int i = 0; i < lines; ++i)
    _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead + 64 * i), _MM_HINT_T0);
}

NUVREL_AVX2 inline __m256i Load256(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One flag bit for each byte of the 32 at `p` that is zero.
NUVREL_AVX2 inline std::uint64_t ZeroBytes(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(Load256(p), _mm256_setzero_si256())));
}

// 16 pixels of 3 bytes from the zero flags of their 48 bytes: a pixel is
// black when its three flags are set; pext gathers every third bit.
NUVREL_AVX2_BMI2 inline std::uint64_t BlackOf16Rgb(std::uint64_t zero48) {
  const std::uint64_t all = zero48 & (zero48 >> 1) & (zero48 >> 2);
#if defined(__x86_64__)
  return _pext_u64(all, 0x249249249249u);
#else
  // 32-bit x86 gathers from each half: bits 0, 3, ..., 30 of the low one,
  // then bits 33, 36, ..., 45 (1, 4, ..., 13 of the high one).
  return _pext_u32(static_cast<std::uint32_t>(all), 0x49249249u) |
         static_cast<std::uint64_t>(_pext_u32(static_cast<std::uint32_t>(all >> 32), 0x2492u))
             << 11;
#endif
}

// A nibble with its bits reversed, placed as the high nibble of a byte (for
// the low nibble of a source byte) or as the low one (for the high nibble).
struct ReversedNibbles {
  alignas(16) std::array<std::uint8_t, 16> low_first{};
  alignas(16) std::array<std::uint8_t, 16> high_first{};
  constexpr ReversedNibbles() {
    for (int n = 0; n < 16; ++n) {
      const int r = (n & 1) << 3 | (n & 2) << 1 | (n & 4) >> 1 | (n & 8) >> 3;
      low_first[n] = static_cast<std::uint8_t>(r << 4);
      high_first[n] = static_cast<std::uint8_t>(r);
    }
  }
};
constexpr ReversedNibbles kReversedNibbles;

}  // namespace

NUVREL_AVX2 void RowDecoder::Indexed8Avx2(const RowDecoder& d, const std::uint8_t* src,
                                          std::int32_t width, std::uint64_t* dst) {
  const __m128i table = _mm_load_si128(reinterpret_cast<const __m128i*>(d.nibble_table_.data()));
  const __m128i table_high =
      _mm_load_si128(reinterpret_cast<const __m128i*>(d.nibble_table_.data() + 16));
  const __m256i first = _mm256_broadcastsi128_si256(table);
  const __m256i second = _mm256_broadcastsi128_si256(table_high);
  const __m256i bit_of =
      _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                       32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  auto group = [&](const std::uint8_t* p) NUVREL_AVX2 {
    const __m256i v = Load256(p);
    const __m256i low = _mm256_and_si256(v, low_nibbles);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibbles);
    // The top bit of each index picks the table of high nibbles 8-15.
    const __m256i row =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(first, low), _mm256_shuffle_epi8(second, low), v);
    const __m256i hit = _mm256_and_si256(row, _mm256_shuffle_epi8(bit_of, high));
    return ~static_cast<std::uint64_t>(
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hit, zero)))) &
           0xFFFFFFFFu;
  };
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    Prefetch(p, 1);
    dst[w] = group(p) | group(p + 32) << 32;
    p += 64;
  }
  IndexedTail<8>(d.black_, src, width, dst);
}

NUVREL_AVX2 void RowDecoder::Indexed4Avx2(const RowDecoder& d, const std::uint8_t* src,
                                          std::int32_t width, std::uint64_t* dst) {
  const __m256i flags = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(d.index_flags_.data())));
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  // 16 bytes to the black bits of their 32 pixels, the high nibble of each
  // byte first.
  auto group = [&](const std::uint8_t* p) NUVREL_AVX2 {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low_nibbles);
    const __m128i low = _mm_and_si128(v, low_nibbles);
    const __m256i indices =
        _mm256_set_m128i(_mm_unpackhi_epi8(high, low), _mm_unpacklo_epi8(high, low));
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(flags, indices))));
  };
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    Prefetch(p, 1);
    dst[w] = group(p) | group(p + 16) << 32;
    p += 32;
  }
  IndexedTail<4>(d.black_, src, width, dst);
}

NUVREL_AVX2 void RowDecoder::OneBitAvx2(const RowDecoder& d, const std::uint8_t* src,
                                        std::int32_t width, std::uint64_t* dst) {
  // Each byte's bits reversed through two lookups of its nibbles, inverted
  // when index 0 is the black one; 256 pixels at a time.
  const __m256i reversed_low = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(kReversedNibbles.low_first.data())));
  const __m256i reversed_high = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(kReversedNibbles.high_first.data())));
  const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
  const __m256i flip = _mm256_set1_epi64x(static_cast<long long>(d.one_bit_xor_));
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  std::int32_t w = 0;
  auto reverse = [&](const std::uint8_t* from, std::uint64_t* to) NUVREL_AVX2 {
    const __m256i v = Load256(from);
    const __m256i low = _mm256_shuffle_epi8(reversed_low, _mm256_and_si256(v, low_nibbles));
    const __m256i high =
        _mm256_shuffle_epi8(reversed_high, _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibbles));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_xor_si256(_mm256_or_si256(low, high), flip));
  };
  for (; w + 8 <= full; w += 8) {
    Prefetch(p, 1);
    reverse(p, dst + w);
    reverse(p + 32, dst + w + 4);
    p += 64;
  }
  for (; w + 4 <= full; w += 4) {
    reverse(p, dst + w);
    p += 32;
  }
  for (; w < full; ++w) {
    dst[w] = ReverseBitsInBytes(Le64(p)) ^ d.one_bit_xor_;
    p += 8;
  }
  const int rest = width % 64;
  if (rest != 0) {
    dst[full] = (ReverseBitsInBytes(Le64(p, (rest + 7) / 8)) ^ d.one_bit_xor_) & LowBits(rest);
  }
}

NUVREL_AVX2 void RowDecoder::Direct2Avx2(const RowDecoder& d, const std::uint8_t* src,
                                         std::int32_t width, std::uint64_t* dst) {
  const __m256i m = _mm256_set1_epi16(static_cast<short>(d.colour_bits_ & 0xFFFF));
  const __m256i zero = _mm256_setzero_si256();
  // 32 pixels: two compares packed to bytes, lanes put back in order.
  auto group = [&](const std::uint8_t* p) NUVREL_AVX2 {
    const __m256i c0 = _mm256_cmpeq_epi16(_mm256_and_si256(Load256(p), m), zero);
    const __m256i c1 = _mm256_cmpeq_epi16(_mm256_and_si256(Load256(p + 32), m), zero);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(c0, c1), 0xD8);
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(packed)));
  };
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    Prefetch(p, 2);
    dst[w] = group(p) | group(p + 64) << 32;
    p += 128;
  }
  const int rest = width % 64;
  if (rest == 0) return;
  dst[full] =
      TailWord(rest, [&](int i) { return (LoadPixel<2>(p + i * 2) & d.colour_bits_) == 0; });
}

NUVREL_AVX2_BMI2 void RowDecoder::Direct3Avx2(const RowDecoder&, const std::uint8_t* src,
                                              std::int32_t width, std::uint64_t* dst) {
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  constexpr std::uint64_t k48 = (std::uint64_t{1} << 48) - 1;
  for (std::int32_t w = 0; w < full; ++w) {
    // Zero flags of the 192 bytes of 64 pixels, in three words of 64 bytes,
    // cut into four pieces of 48 bytes (16 whole pixels each).
    Prefetch(p, 3);
    const std::uint64_t z0 = ZeroBytes(p) | ZeroBytes(p + 32) << 32;
    const std::uint64_t z1 = ZeroBytes(p + 64) | ZeroBytes(p + 96) << 32;
    const std::uint64_t z2 = ZeroBytes(p + 128) | ZeroBytes(p + 160) << 32;
    dst[w] = BlackOf16Rgb(z0 & k48) | BlackOf16Rgb(((z0 >> 48) | (z1 << 16)) & k48) << 16 |
             BlackOf16Rgb(((z1 >> 32) | (z2 << 32)) & k48) << 32 | BlackOf16Rgb(z2 >> 16) << 48;
    p += 192;
  }
  const int rest = width % 64;
  if (rest == 0) return;
  dst[full] = TailWord(rest, [&](int i) { return (LoadPixel<3>(p + i * 3) & 0xFFFFFFu) == 0; });
}

NUVREL_AVX2 void RowDecoder::Direct4Avx2(const RowDecoder& d, const std::uint8_t* src,
                                         std::int32_t width, std::uint64_t* dst) {
  const __m256i m = _mm256_set1_epi32(static_cast<int>(d.colour_bits_));
  const __m256i zero = _mm256_setzero_si256();
  auto eight = [&](const std::uint8_t* p) NUVREL_AVX2 {
    const __m256i c = _mm256_cmpeq_epi32(_mm256_and_si256(Load256(p), m), zero);
    return static_cast<std::uint64_t>(_mm256_movemask_ps(_mm256_castsi256_ps(c)));
  };
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  for (std::int32_t w = 0; w < full; ++w) {
    Prefetch(p, 4);
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k)
      word |= eight(p + 32 * k) << (8 * k);
    dst[w] = word;
    p += 256;
  }
  const int rest = width % 64;
  if (rest == 0) return;
  dst[full] =
      TailWord(rest, [&](int i) { return (LoadPixel<4>(p + i * 4) & d.colour_bits_) == 0; });
}

#else

// Never chosen where these instructions do not exist.
void RowDecoder::Indexed8Avx2(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                              std::uint64_t* dst) {
  Indexed<8>(d, src, width, dst);
}
void RowDecoder::OneBitAvx2(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                            std::uint64_t* dst) {
  OneBit(d, src, width, dst);
}
void RowDecoder::Indexed4Avx2(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                              std::uint64_t* dst) {
  Indexed<4>(d, src, width, dst);
}
void RowDecoder::Direct2Avx2(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                             std::uint64_t* dst) {
  Direct<2>(d, src, width, dst);
}
void RowDecoder::Direct3Avx2(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                             std::uint64_t* dst) {
  Direct<3>(d, src, width, dst);
}
void RowDecoder::Direct4Avx2(const RowDecoder& d, const std::uint8_t* src, std::int32_t width,
                             std::uint64_t* dst) {
  Direct<4>(d, src, width, dst);
}

#endif

void DecodeRowRange(const RowDecoder& rows, const std::uint8_t* data, std::uint64_t stride,
                    std::int32_t width, std::int32_t height, bool top_down, BlackMask& mask,
                    std::int32_t first, std::int32_t end) {
  for (std::int32_t r = first; r < end; ++r) {
    rows.Decode(data + static_cast<std::uint64_t>(r - first) * stride, width,
                mask.Row(top_down ? r : height - 1 - r));
  }
}

namespace {

// Below this many bytes of rows one thread does it all: starting a second
// costs some tens of microseconds, about what decoding this much takes.
constexpr std::uint64_t kTwoThreadsFrom = std::uint64_t{2} << 20;

}  // namespace

int DecodeThreadsFor(std::uint64_t bytes) {
  return bytes >= kTwoThreadsFrom ? 2 : 1;
}

void DecodeRows(const RowDecoder& rows, const std::uint8_t* data, std::uint64_t stride,
                std::int32_t width, std::int32_t height, bool top_down, BlackMask& mask,
                int threads) {
  if (threads < 2 || height < 2) {
    DecodeRowRange(rows, data, stride, width, height, top_down, mask, 0, height);
    return;
  }
  // The two halves write rows of their own; each thread reads only its rows.
  const std::int32_t half = height / 2;
  std::thread second = TryThread([&] {
    DecodeRowRange(rows, data + static_cast<std::uint64_t>(half) * stride, stride, width, height,
                   top_down, mask, half, height);
  });
  if (!second.joinable()) {
    DecodeRowRange(rows, data, stride, width, height, top_down, mask, 0, height);
    return;
  }
  DecodeRowRange(rows, data, stride, width, height, top_down, mask, 0, half);
  second.join();
}

}  // namespace nuvrel::bmp
