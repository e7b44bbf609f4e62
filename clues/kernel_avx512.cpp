// The AVX-512 kernel, for machines with AVX-512 F, BW, VBMI and VBMI2: the
// line scan, the transpose of a block and the sort of a 1-bit row's words on
// vectors, and with them every pass of kernel_generic.h built again for
// these machines, where counting a word's transitions is one instruction.
// Compiled with NUVREL_FLAGS_AVX512, and only where the compiler takes them.
//
// Machines with AVX-512 and its byte compress (VBMI2) scan a line's words of
// both colours without a loop over their runs: the positions where runs
// start and end are each packed into a vector of bytes, one subtraction
// gives every run's length, and runs below 10, nearly all of them in noise,
// go out as digit and space, two bytes a run, with one store. Words of only
// a few runs go a run at a time.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "clues/kernel_generic.h"
#include "clues/wordscan.h"

namespace nuvrel {

namespace {

// Words with at most this many runs ending in them go a run at a time.
constexpr unsigned kFewRuns = 3;

// Writes the `runs` runs that pair off the starts and ends of a word (the
// k-th end closes the k-th start) through the vector.
inline char* PutRunsAvx512(std::uint64_t starts, std::uint64_t ends, unsigned runs, char* out) {
  const __m512i positions = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i lengths = _mm512_sub_epi8(_mm512_maskz_compress_epi8(ends, positions),
                                          _mm512_maskz_compress_epi8(starts, positions));
  const __mmask64 used = _bzhi_u64(~std::uint64_t{0}, runs);
  if (_mm512_mask_cmpgt_epu8_mask(used, lengths, _mm512_set1_epi8(9)) == 0) [[likely]] {
    // Byte 2k of the text is the digit of run k, byte 2k + 1 a space.
    const __m512i digit_of = _mm512_set_epi8(
        31, 31, 30, 30, 29, 29, 28, 28, 27, 27, 26, 26, 25, 25, 24, 24, 23, 23, 22, 22, 21, 21, 20,
        20, 19, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8,
        8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
    const __m512i text =
        _mm512_mask_permutexvar_epi8(_mm512_set1_epi8(' '), 0x5555555555555555u, digit_of,
                                     _mm512_add_epi8(lengths, _mm512_set1_epi8('0')));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~std::uint64_t{0}, 2 * runs), text);
    return out + 2 * runs;
  }
  alignas(64) std::uint8_t each[64];
  _mm512_store_si512(each, lengths);
  for (unsigned k = 0; k < runs; ++k)
    out = PutRun(out, each[k]);
  return out;
}

inline char* ScanMixedWordAvx512(std::uint64_t w, std::uint64_t& open, char* out) {
  const std::uint64_t before = (w << 1) | (open != 0);
  const std::uint64_t starts = w & ~before;
  std::uint64_t ends = ~w & before;
  if (open != 0) {
    // The run open from the words before ends at the first end: the word
    // is not all black.
    out = PutRun(out, open + static_cast<unsigned>(std::countr_zero(ends)));
    ends &= ends - 1;
  }
  // What is left pairs off in order: the k-th end closes the k-th start.
  const auto runs = static_cast<unsigned>(std::popcount(ends));  // at most 32
  if (runs <= kFewRuns) {
    // Words of long runs (a row of a picture drawn in runs, say) hold only
    // a few, of one digit or two at random: one at a time, so that their
    // lengths cost no misprediction of the vector's one-digit path.
    std::uint64_t s = starts;
    for (std::uint64_t e = ends; e != 0; e &= e - 1, s &= s - 1)
      out = PutRun(out, static_cast<unsigned>(std::countr_zero(e) - std::countr_zero(s)));
  } else {
    out = PutRunsAvx512(starts, ends, runs, out);
  }
  // A run still open at the top started at the word's last start.
  open = (w >> 63) != 0 ? static_cast<unsigned>(std::countl_zero(starts)) + 1 : 0;
  return out;
}

template <typename Words>
char* ScanAvx512Line(const Words& words, std::size_t count, char* out) {
  std::uint64_t open = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t w = words(i);
    if (w == ~std::uint64_t{0}) {
      open += 64;
    } else if (w == 0) {
      if (open != 0) {
        out = PutRun(out, open);
        open = 0;
      }
    } else {
      out = ScanMixedWordAvx512(w, open, out);
    }
  }
  return EndLine(open, out);
}

// A 64 x 64 bit block transposed (bit j of word i to bit i of word j) in
// the six rounds of the portable kernel, on eight vectors of eight words. In the first three the
// two words of a pair lie in different vectors, `kWidth / 8` apart.
template <int kWidth, std::uint64_t kMask>
inline void TransposeAcross(__m512i& low, __m512i& high) {
  const __m512i t = _mm512_and_si512(
      _mm512_xor_si512(_mm512_maskz_srli_epi64(0xFF, low, kWidth), high), _mm512_set1_epi64(kMask));
  low = _mm512_xor_si512(low, _mm512_maskz_slli_epi64(0xFF, t, kWidth));
  high = _mm512_xor_si512(high, t);
}

// In the last three both lie in one vector, `kWidth` lanes apart; `kLows`
// marks the lanes of the first word of each pair.
template <int kWidth, std::uint64_t kMask, __mmask8 kLows>
inline void TransposeWithin(__m512i& v) {
  const __m512i partner =
      _mm512_xor_si512(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0), _mm512_set1_epi64(kWidth));
  const __m512i t =
      _mm512_maskz_and_epi64(kLows,
                             _mm512_xor_si512(_mm512_maskz_srli_epi64(0xFF, v, kWidth),
                                              _mm512_maskz_permutexvar_epi64(0xFF, partner, v)),
                             _mm512_set1_epi64(kMask));
  v = _mm512_xor_si512(v, _mm512_or_si512(_mm512_maskz_slli_epi64(0xFF, t, kWidth),
                                          _mm512_maskz_permutexvar_epi64(0xFF, partner, t)));
}

void TransposeBlockAvx512(std::uint64_t block[64]) {
  __m512i v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = _mm512_loadu_si512(block + 8 * i);
  for (int i = 0; i < 4; ++i)
    TransposeAcross<32, 0x00000000FFFFFFFFull>(v[i], v[i + 4]);
  for (int i : {0, 1, 4, 5})
    TransposeAcross<16, 0x0000FFFF0000FFFFull>(v[i], v[i + 2]);
  for (int i : {0, 2, 4, 6})
    TransposeAcross<8, 0x00FF00FF00FF00FFull>(v[i], v[i + 1]);
  for (__m512i& x : v) {
    TransposeWithin<4, 0x0F0F0F0F0F0F0F0Full, 0x0F>(x);
    TransposeWithin<2, 0x3333333333333333ull, 0x33>(x);
    TransposeWithin<1, 0x5555555555555555ull, 0x55>(x);
  }
  for (int i = 0; i < 8; ++i)
    _mm512_storeu_si512(block + 8 * i, v[i]);
}

// Sorts the `count` words at `row` by colour as they lie: bit i % 64 of
// zero[i / 64] is set when word i is all 0 bits, of ones[i / 64] when it is
// all 1 bits (bits past `count` are clear); and folds each word into its
// band's any[i] (or) and all[i] (and). Eight words to a vector compare; the
// loads stop at `count` words: nothing past the row is read.
void SortWordsAvx512(const std::uint8_t* row, std::size_t count, std::uint64_t* zero,
                     std::uint64_t* ones, std::uint64_t* any, std::uint64_t* all) {
  const __m512i one_bits = _mm512_set1_epi64(-1);
  for (std::size_t g = 0; g * 64 < count; ++g) {
    std::uint64_t z = 0;
    std::uint64_t o = 0;
    for (std::size_t k = 0; k < 64 && g * 64 + k < count; k += 8) {
      const std::size_t i = g * 64 + k;
      const auto lanes = static_cast<__mmask8>(count - i >= 8 ? 0xFF : (1u << (count - i)) - 1);
      const __m512i w = _mm512_maskz_loadu_epi64(lanes, row + i * 8);
      _mm512_mask_storeu_epi64(any + i, lanes,
                               _mm512_or_si512(_mm512_maskz_loadu_epi64(lanes, any + i), w));
      _mm512_mask_storeu_epi64(all + i, lanes,
                               _mm512_and_si512(_mm512_maskz_loadu_epi64(lanes, all + i), w));
      z |= std::uint64_t{_mm512_mask_testn_epi64_mask(lanes, w, w)} << k;
      o |= std::uint64_t{_mm512_mask_cmpeq_epi64_mask(lanes, w, one_bits)} << k;
    }
    zero[g] = z;
    ones[g] = o;
  }
}

struct Avx512 {
  template <typename Words>
  static char* ScanLine(const Words& words, std::size_t count, char* out) {
    return ScanAvx512Line(words, count, out);
  }
  static void Transpose64(std::uint64_t block[64]) { TransposeBlockAvx512(block); }
  static void SortWords(const std::uint8_t* row, std::size_t count, std::uint64_t* zero,
                        std::uint64_t* ones, std::uint64_t* any, std::uint64_t* all) {
    SortWordsAvx512(row, count, zero, ones, any, all);
  }
};

constexpr Kernel kAvx512 = MakeKernel<Avx512>(cpu::Isa::kAvx512);

}  // namespace

const Kernel& Avx512Kernel() {
  return kAvx512;
}

}  // namespace nuvrel
