// The portable kernel: the reference every other kernel is held against,
// built without instructions of any one processor. A line's words go
// through the word scan of wordscan.h; a 64 x 64 block is transposed in six
// rounds of shifts; a 1-bit row's words are sorted by colour one at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "clues/kernel_generic.h"
#include "clues/wordscan.h"

namespace nuvrel {

namespace {

// Writes the runs of a line held in `count` words (pixel i is bit i % 64 of
// word i / 64; bits past the line's length are zero) and the line end. A word
// of one colour goes by at a compare. Otherwise the word's transitions (the
// pixels that differ from the one before them) alternate between the start
// of a run and the pixel after its end: few of them are paired off with
// count-trailing-zeros; a busy word, as noise makes, goes a byte at a time
// through kByteRuns, whose cost does not grow with its runs.
template <typename Words>
char* ScanPortableLine(const Words& words, std::size_t count, char* out) {
  std::uint64_t open = 0;  // black pixels of the run open so far
  for (std::size_t i = 0; i < count; ++i)
    out = ScanWord(words(i), open, out);
  return EndLine(open, out);
}

// Transposes a 64 x 64 bit block in place: bit j of word i moves to bit i of
// word j. Six rounds, each swapping the off-diagonal quarters of blocks half
// the size of the last.
template <int kWidth, std::uint64_t kMask>
inline void TransposeRound(std::uint64_t block[64]) {
  for (int k = 0; k < 64; k += 2 * kWidth) {
    for (int j = k; j < k + kWidth; ++j) {
      const std::uint64_t t = ((block[j] >> kWidth) ^ block[j + kWidth]) & kMask;
      block[j] ^= t << kWidth;
      block[j + kWidth] ^= t;
    }
  }
}

void TransposeBlock(std::uint64_t block[64]) {
  TransposeRound<32, 0x00000000FFFFFFFFull>(block);
  TransposeRound<16, 0x0000FFFF0000FFFFull>(block);
  TransposeRound<8, 0x00FF00FF00FF00FFull>(block);
  TransposeRound<4, 0x0F0F0F0F0F0F0F0Full>(block);
  TransposeRound<2, 0x3333333333333333ull>(block);
  TransposeRound<1, 0x5555555555555555ull>(block);
}

// Sorts the `count` words at `row` by colour as they lie: bit i % 64 of
// zero[i / 64] is set when word i is all 0 bits, of ones[i / 64] when it is
// all 1 bits (bits past `count` are clear); and folds each word into its
// band's any[i] (or) and all[i] (and).
void SortRowWords(const std::uint8_t* row, std::size_t count, std::uint64_t* zero,
                  std::uint64_t* ones, std::uint64_t* any, std::uint64_t* all) {
  for (std::size_t g = 0; g * 64 < count; ++g) {
    const std::size_t n = std::min<std::size_t>(64, count - g * 64);
    std::uint64_t z = 0;
    std::uint64_t o = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = g * 64 + k;
      std::uint64_t w;
      std::memcpy(&w, row + i * 8, 8);
      any[i] |= w;
      all[i] &= w;
      z |= std::uint64_t{w == 0} << k;
      o |= std::uint64_t{w == ~std::uint64_t{0}} << k;
    }
    zero[g] = z;
    ones[g] = o;
  }
}

struct Portable {
  template <typename Words>
  static char* ScanLine(const Words& words, std::size_t count, char* out) {
    return ScanPortableLine(words, count, out);
  }
  static void Transpose64(std::uint64_t block[64]) { TransposeBlock(block); }
  static void SortWords(const std::uint8_t* row, std::size_t count, std::uint64_t* zero,
                        std::uint64_t* ones, std::uint64_t* any, std::uint64_t* all) {
    SortRowWords(row, count, zero, ones, any, all);
  }
};

constexpr Kernel kPortable = MakeKernel<Portable>(cpu::Isa::kPortable);

}  // namespace

const Kernel& PortableKernel() {
  return kPortable;
}

}  // namespace nuvrel
