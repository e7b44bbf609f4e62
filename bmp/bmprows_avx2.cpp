// The row decoder's AVX2 kernels (with BMI2's bit gathers for 24 bits): 32
// to 256 pixels at a time, any set of black indices by table lookups. Built
// with the AVX2 flags, where the compiler takes them, and chosen only where
// the processor runs them.
//
// A 32-bit build has no _pext_u64: BlackOf16Rgb gathers each half of its 48
// flags with _pext_u32 there and joins them.
#include <immintrin.h>

#include <array>

#include "bmp/bmprows_kernels.h"

namespace nuvrel::bmp {
namespace {

using namespace rows;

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

inline __m256i Load256(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One flag bit for each byte of the 32 at `p` that is zero.
inline std::uint64_t ZeroBytes(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(Load256(p), _mm256_setzero_si256())));
}

// 16 pixels of 3 bytes from the zero flags of their 48 bytes: a pixel is
// black when its three flags are set; pext gathers every third bit.
inline std::uint64_t BlackOf16Rgb(std::uint64_t zero48) {
  const std::uint64_t all = zero48 & (zero48 >> 1) & (zero48 >> 2);
#if defined(__x86_64__)
  return _pext_u64(all, 0x249249249249u);
#else
  // Bits 0, 3, ..., 30 of the low half, then bits 33, 36, ..., 45 (1, 4,
  // ..., 13 of the high half).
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

void Indexed8Avx2(const RowTables& t, const std::uint8_t* src, std::int32_t width,
                  std::uint64_t* dst) {
  const __m128i table = _mm_load_si128(reinterpret_cast<const __m128i*>(t.nibble_table.data()));
  const __m128i table_high =
      _mm_load_si128(reinterpret_cast<const __m128i*>(t.nibble_table.data() + 16));
  const __m256i first = _mm256_broadcastsi128_si256(table);
  const __m256i second = _mm256_broadcastsi128_si256(table_high);
  const __m256i bit_of =
      _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                       32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  auto group = [&](const std::uint8_t* p) {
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
  IndexedTail<8>(t.black, src, width, dst);
}

void Indexed4Avx2(const RowTables& t, const std::uint8_t* src, std::int32_t width,
                  std::uint64_t* dst) {
  const __m256i flags = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(t.index_flags.data())));
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  // 16 bytes to the black bits of their 32 pixels, the high nibble of each
  // byte first.
  auto group = [&](const std::uint8_t* p) {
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
  IndexedTail<4>(t.black, src, width, dst);
}

void OneBitAvx2(const RowTables& t, const std::uint8_t* src, std::int32_t width,
                std::uint64_t* dst) {
  // Each byte's bits reversed through two lookups of its nibbles, inverted
  // when index 0 is the black one; 256 pixels at a time.
  const __m256i reversed_low = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(kReversedNibbles.low_first.data())));
  const __m256i reversed_high = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(kReversedNibbles.high_first.data())));
  const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
  const __m256i flip = _mm256_set1_epi64x(static_cast<long long>(t.one_bit_xor));
  const std::int32_t full = width / 64;
  const std::uint8_t* p = src;
  std::int32_t w = 0;
  auto reverse = [&](const std::uint8_t* from, std::uint64_t* to) {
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
    dst[w] = ReverseBitsInBytes(Le64(p)) ^ t.one_bit_xor;
    p += 8;
  }
  const int rest = width % 64;
  if (rest != 0) {
    dst[full] = (ReverseBitsInBytes(Le64(p, (rest + 7) / 8)) ^ t.one_bit_xor) & LowBits(rest);
  }
}

void Direct2Avx2(const RowTables& t, const std::uint8_t* src, std::int32_t width,
                 std::uint64_t* dst) {
  const __m256i m = _mm256_set1_epi16(static_cast<short>(t.colour_bits & 0xFFFF));
  const __m256i zero = _mm256_setzero_si256();
  // 32 pixels: two compares packed to bytes, lanes put back in order.
  auto group = [&](const std::uint8_t* p) {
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
  dst[full] = TailWord(rest, [&](int i) { return (LoadPixel<2>(p + i * 2) & t.colour_bits) == 0; });
}

void Direct3Avx2(const RowTables&, const std::uint8_t* src, std::int32_t width,
                 std::uint64_t* dst) {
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

void Direct4Avx2(const RowTables& t, const std::uint8_t* src, std::int32_t width,
                 std::uint64_t* dst) {
  const __m256i m = _mm256_set1_epi32(static_cast<int>(t.colour_bits));
  const __m256i zero = _mm256_setzero_si256();
  auto eight = [&](const std::uint8_t* p) {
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
  dst[full] = TailWord(rest, [&](int i) { return (LoadPixel<4>(p + i * 4) & t.colour_bits) == 0; });
}

}  // namespace

RowDecoder::DecodeFn Avx2RowKernel(const RowTables& t) {
  switch (t.bits) {
    case 1:
      // All pixels one colour: the portable kernel writes them without
      // reading.
      return t.one_bit_fixed ? nullptr : &OneBitAvx2;
    case 4:
      return &Indexed4Avx2;
    case 8:
      return &Indexed8Avx2;
    case 16:
      return &Direct2Avx2;
    case 24:
      return &Direct3Avx2;
    default:
      return &Direct4Avx2;
  }
}

}  // namespace nuvrel::bmp
