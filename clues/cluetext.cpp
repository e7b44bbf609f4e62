#include "clues/cluetext.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NUVREL_SCAN_AVX512 1
#else
#define NUVREL_SCAN_AVX512 0
#endif

#include "platform/exceptions.h"
#include "platform/pages.h"
#include "platform/threads.h"

namespace nuvrel {

namespace {

// ---- Numbers ---------------------------------------------------------------

// The text of every run length below 100 with its space, and how many of its
// bytes count (none for 0), in eight bytes so that a length goes out with one
// load and one store and moves the end without a compare; most runs in real
// pictures are this short.
struct alignas(8) SmallRun {
  char text[7];
  std::uint8_t size;
};

constexpr std::array<SmallRun, 100> MakeSmallRuns() {
  std::array<SmallRun, 100> runs{};
  for (int n = 1; n < 100; ++n) {
    if (n < 10) {
      runs[n].text[0] = static_cast<char>('0' + n);
      runs[n].text[1] = ' ';
      runs[n].size = 2;
    } else {
      runs[n].text[0] = static_cast<char>('0' + n / 10);
      runs[n].text[1] = static_cast<char>('0' + n % 10);
      runs[n].text[2] = ' ';
      runs[n].size = 3;
    }
  }
  return runs;
}

constexpr std::array<SmallRun, 100> kSmallRuns = MakeSmallRuns();

constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes n in decimal, two digits at a time from the right; returns the end.
char* PutNumber(char* out, std::uint64_t n) {
  int digits = 1;
  for (std::uint64_t rest = n; rest >= 10; rest /= 10)
    ++digits;
  char* end = out + digits;
  char* p = end;
  while (n >= 100) {
    const auto pair = static_cast<unsigned>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * pair, 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * n, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return end;
}

// Writes a run length (at least 1) and its space; may store up to 8 bytes
// past what it keeps for lengths below 100.
inline char* PutRun(char* out, std::uint64_t n) {
  if (n < 100) [[likely]] {
    const SmallRun& run = kSmallRuns[n];
    std::memcpy(out, &run, 8);
    return out + run.size;
  }
  out = PutNumber(out, n);
  *out = ' ';
  return out + 1;
}

// A line of L pixels writes at most L + 3 bytes: a run of k pixels takes
// k + 1 bytes at most (its digits never outnumber its pixels), the runs and
// the gaps between them add up to at most L + 1, and CR LF makes two more.
// The wide stores (8 bytes for a short run or a byte's inner runs) may reach
// 8 bytes past the text written so far.
inline std::size_t RoomForLine(std::uint64_t length) {
  return static_cast<std::size_t>(length) + 16;
}

// ---- Lines -------------------------------------------------------------------

// What one byte of a line (8 pixels, lowest bit first) holds: the black
// pixels it starts with (which lengthen a run open before it), the black
// pixels it ends with (which start or lengthen a run going on after it), and
// the text of the runs wholly inside it, at most three runs of one digit.
struct alignas(16) ByteRuns {
  char inner[8];
  std::uint8_t lead;
  std::uint8_t trail;
  std::uint8_t inner_size;
};

// `msb_first`: the byte's first pixel is its highest bit, as in 1-bit files.
constexpr std::array<ByteRuns, 256> MakeByteRuns(bool msb_first) {
  std::array<ByteRuns, 256> table{};
  for (int index = 0; index < 256; ++index) {
    int b = index;
    if (msb_first) {
      b = 0;
      for (int i = 0; i < 8; ++i)
        b |= ((index >> i) & 1) << (7 - i);
    }
    ByteRuns& e = table[index];
    int lead = 0;
    while (lead < 8 && ((b >> lead) & 1))
      ++lead;
    int trail = 0;
    while (trail < 8 && ((b >> (7 - trail)) & 1))
      ++trail;
    e.lead = static_cast<std::uint8_t>(lead);
    e.trail = static_cast<std::uint8_t>(trail);
    if (lead == 8) continue;
    int size = 0;
    int run = 0;
    for (int i = lead; i < 8 - trail; ++i) {
      if ((b >> i) & 1) {
        ++run;
      } else if (run > 0) {
        e.inner[size++] = static_cast<char>('0' + run);
        e.inner[size++] = ' ';
        run = 0;
      }
    }
    e.inner_size = static_cast<std::uint8_t>(size);
  }
  return table;
}

constexpr std::array<ByteRuns, 256> kByteRuns = MakeByteRuns(false);
constexpr std::array<ByteRuns, 256> kByteRunsMsbFirst = MakeByteRuns(true);

// Writes a run length that may be 0, in which case nothing is kept: short
// lengths without a branch, as in noisy pictures a byte starts black or not
// at random.
inline char* PutRunOrNothing(char* out, std::uint64_t n) {
  if (n < 100) [[likely]] {
    const SmallRun& run = kSmallRuns[n];
    std::memcpy(out, &run, 8);
    return out + run.size;
  }
  return PutRun(out, n);
}

// The number of set bits, by adding neighbouring fields (the machines this
// is built for need not have an instruction for it).
inline unsigned CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// A word with at least this many transitions goes a byte at a time.
constexpr unsigned kBusyWord = 12;

// Writes the runs that the 8 bytes of a word end, the first byte lowest,
// each through its entry in `table`; adds the run they leave open to `open`.
inline char* ScanBytes(std::uint64_t w, const ByteRuns* table, std::uint64_t& open, char* out) {
  for (int k = 0; k < 8; ++k, w >>= 8) {
    const ByteRuns& e = table[w & 0xFF];
    if (e.lead == 8) {
      open += 8;
      continue;
    }
    out = PutRunOrNothing(out, open + e.lead);
    std::memcpy(out, e.inner, 8);
    out += e.inner_size;
    open = e.trail;
  }
  return out;
}

// Writes the runs that a word of both colours ends and adds the run it
// leaves open to `open`, the black pixels of the run open before it.
inline char* ScanMixedWord(std::uint64_t w, std::uint64_t& open, char* out) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const std::uint64_t carry = open != 0;
  std::uint64_t t = w ^ ((w << 1) | carry);
  if (CountBits(t) >= kBusyWord) return ScanBytes(w, kByteRuns.data(), open, out);
  if (carry != 0) {
    // The run open from the words before ends at the first transition.
    out = PutRun(out, open + static_cast<unsigned>(std::countr_zero(t)));
    t &= t - 1;
  }
  while ((t & (t - 1)) != 0) {
    const auto first = static_cast<unsigned>(std::countr_zero(t));
    t &= t - 1;
    const auto end = static_cast<unsigned>(std::countr_zero(t));
    t &= t - 1;
    out = PutRun(out, end - first);
  }
  // A transition left over starts a run that goes on past this word.
  open = (w >> 63) != 0 ? 64 - static_cast<unsigned>(std::countr_zero(t | kTop)) : 0;
  return out;
}

// Adds a word to the line: one of a colour at a compare.
inline char* ScanWord(std::uint64_t w, std::uint64_t& open, char* out) {
  if (w == ~std::uint64_t{0}) {
    open += 64;
    return out;
  }
  if (w == 0) {
    // A branch, not PutRunOrNothing: white words come in stretches, where
    // the run is already written, and the branch keeps the end of the text
    // from waiting on a table load word after word.
    if (open != 0) {
      out = PutRun(out, open);
      open = 0;
    }
    return out;
  }
  return ScanMixedWord(w, open, out);
}

// Ends a line: the run still open, then CR LF.
inline char* EndLine(std::uint64_t open, char* out) {
  out = PutRunOrNothing(out, open);
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

// Writes the runs of a line held in `count` words (pixel i is bit i % 64 of
// word i / 64; bits past the line's length are zero) and the line end. A word
// of one colour goes by at a compare. Otherwise the word's transitions (the
// pixels that differ from the one before them) alternate between the start
// of a run and the pixel after its end: few of them are paired off with
// count-trailing-zeros; a busy word, as noise makes, goes a byte at a time
// through kByteRuns, whose cost does not grow with its runs.
template <typename Words>
char* ScanLine(const Words& words, std::size_t count, char* out) {
  std::uint64_t open = 0;  // black pixels of the run open so far
  for (std::size_t i = 0; i < count; ++i)
    out = ScanWord(words(i), open, out);
  return EndLine(open, out);
}

// ---- Lines, with AVX-512 --------------------------------------------------------

// Machines with AVX-512 and its byte compress (VBMI2) scan a line's words of
// both colours without a loop over their runs: the positions where runs
// start and end are each packed into a vector of bytes, one subtraction
// gives every run's length, and runs below 10, nearly all of them in noise,
// go out as digit and space, two bytes a run, with one store. Words of only
// a few runs go a run at a time.
// (64-bit x86 only: the masks are 64-bit words.)
bool HasAvx512Scan() {
#if NUVREL_SCAN_AVX512
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return has;
#else
  return false;
#endif
}

#if NUVREL_SCAN_AVX512
#define NUVREL_AVX512_FEATURES "avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"
#define NUVREL_AVX512 __attribute__((target(NUVREL_AVX512_FEATURES)))

// Words with at most this many runs ending in them go a run at a time.
constexpr unsigned kFewRuns = 3;

// Writes the `runs` runs that pair off the starts and ends of a word (the
// k-th end closes the k-th start) through the vector.
NUVREL_AVX512 inline char* PutRunsAvx512(std::uint64_t starts, std::uint64_t ends, unsigned runs,
                                         char* out) {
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

NUVREL_AVX512 inline char* ScanMixedWordAvx512(std::uint64_t w, std::uint64_t& open, char* out) {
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
NUVREL_AVX512 char* ScanLineAvx512(const Words& words, std::size_t count, char* out) {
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
#endif

// How lines are scanned: the portable way, or with AVX-512 where the
// machine has it.
enum class LineScan { kPortable, kAvx512 };

LineScan LineScanFor(const ClueTextOptions& options) {
  return !options.portable && HasAvx512Scan() ? LineScan::kAvx512 : LineScan::kPortable;
}

template <typename Words>
inline char* ScanLine(LineScan how, const Words& words, std::size_t count, char* out) {
#if NUVREL_SCAN_AVX512
  if (how == LineScan::kAvx512) return ScanLineAvx512(words, count, out);
#else
  (void)how;
#endif
  return ScanLine(words, count, out);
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

void Transpose64(std::uint64_t block[64]) {
  TransposeRound<32, 0x00000000FFFFFFFFull>(block);
  TransposeRound<16, 0x0000FFFF0000FFFFull>(block);
  TransposeRound<8, 0x00FF00FF00FF00FFull>(block);
  TransposeRound<4, 0x0F0F0F0F0F0F0F0Full>(block);
  TransposeRound<2, 0x3333333333333333ull>(block);
  TransposeRound<1, 0x5555555555555555ull>(block);
}

#if NUVREL_SCAN_AVX512
// The same rounds on eight vectors of eight words. In the first three the
// two words of a pair lie in different vectors, `kWidth / 8` apart.
template <int kWidth, std::uint64_t kMask>
NUVREL_AVX512 inline void TransposeAcross(__m512i& low, __m512i& high) {
  const __m512i t = _mm512_and_si512(
      _mm512_xor_si512(_mm512_maskz_srli_epi64(0xFF, low, kWidth), high), _mm512_set1_epi64(kMask));
  low = _mm512_xor_si512(low, _mm512_maskz_slli_epi64(0xFF, t, kWidth));
  high = _mm512_xor_si512(high, t);
}

// In the last three both lie in one vector, `kWidth` lanes apart; `kLows`
// marks the lanes of the first word of each pair.
template <int kWidth, std::uint64_t kMask, __mmask8 kLows>
NUVREL_AVX512 inline void TransposeWithin(__m512i& v) {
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

NUVREL_AVX512 void Transpose64Avx512(std::uint64_t block[64]) {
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
#endif

// Transposes with vectors where the AVX-512 line scan is chosen.
inline void Transpose64(LineScan how, std::uint64_t block[64]) {
#if NUVREL_SCAN_AVX512
  if (how == LineScan::kAvx512) return Transpose64Avx512(block);
#else
  (void)how;
#endif
  Transpose64(block);
}

// ---- Passes ------------------------------------------------------------------

// Columns are read a group of 64-column strips at a time: each group's
// 64 x 64 bit blocks are transposed so that every column becomes a line of
// `height` bits, held in one buffer of kGroup x 64 x height bits a thread,
// reused for every group. A group spans a whole cache line of each row, so
// the mask is read once, a row segment at a time, rather than one word from
// each row (and each page) per strip.
constexpr std::size_t kGroup = 8;
constexpr std::size_t kAhead = 16;

class ColumnScanner {
 public:
  ColumnScanner(const BlackMask& mask, LineScan how)
      : mask_(mask), how_(how), row_blocks_((static_cast<std::size_t>(mask.Height()) + 63) / 64) {}

  // Takes the memory for a group's columns, if not taken yet.
  void Reserve() {
    if (columns_.Empty()) {
      // Filled over and over, every page of it: large pages from 64 KiB.
      columns_ = PageArray<std::uint64_t>(std::max<std::size_t>(1, kGroup * 64 * row_blocks_),
                                          std::size_t{64} << 10);
      kinds_.reset(new std::uint8_t[kGroup * row_blocks_]);
    }
  }

  // Writes the column lines of strips [first, first + count), count at most
  // kGroup.
  void Scan(std::size_t first, std::size_t count, TextBuffer& text) {
    Reserve();
    const auto height = static_cast<std::size_t>(mask_.Height());
    const std::size_t stride = mask_.Stride();
    const std::uint64_t* source = height != 0 ? mask_.Row(0) + first : nullptr;
    std::uint64_t blocks[kGroup][64];
    for (std::size_t rb = 0; rb < row_blocks_; ++rb) {
      const std::size_t rows = std::min<std::size_t>(64, height - rb * 64);
      std::uint64_t any[kGroup] = {};
      std::uint64_t all[kGroup];
      std::fill(all, all + kGroup, rows == 64 ? ~std::uint64_t{0} : 0);
      for (std::size_t r = 0; r < rows; ++r, source += stride) {
        // Rows lie a page or more apart in wide pictures, too far for the
        // hardware to guess: ask for the row a few ahead.
        if (rb * 64 + r + kAhead < height) {
          __builtin_prefetch(source + kAhead * stride);
          __builtin_prefetch(source + kAhead * stride + count - 1);
        }
        for (std::size_t g = 0; g < count; ++g) {
          blocks[g][r] = source[g];
          any[g] |= source[g];
          all[g] &= source[g];
        }
      }
      for (std::size_t g = 0; g < count; ++g) {
        std::uint64_t* columns = columns_.Data() + g * 64 * row_blocks_ + rb;
        // A block all white or all black, common in drawings, is its own
        // transpose: only its kind is kept, and its columns read from that.
        if (any[g] == 0 || all[g] == ~std::uint64_t{0}) {
          kinds_[g * row_blocks_ + rb] = any[g] == 0 ? kWhiteBlock : kBlackBlock;
          continue;
        }
        kinds_[g * row_blocks_ + rb] = kMixedBlock;
        for (std::size_t r = rows; r < 64; ++r)
          blocks[g][r] = 0;
        Transpose64(how_, blocks[g]);
        for (std::size_t c = 0; c < 64; ++c)
          columns[c * row_blocks_] = blocks[g][c];
      }
    }
    const auto width = static_cast<std::size_t>(mask_.Width());
    const std::size_t group_width = std::min(width, (first + count) * 64) - first * 64;
    for (std::size_t c = 0; c < group_width; ++c) {
      const std::uint64_t* column = columns_.Data() + c * row_blocks_;
      const std::uint8_t* kinds = kinds_.get() + c / 64 * row_blocks_;
      char* out = text.Room(RoomForLine(height));
      out = ScanLine(
          how_,
          [column, kinds](std::size_t i) {
            const std::uint8_t kind = kinds[i];
            return kind == kMixedBlock ? column[i] : std::uint64_t{0} - kind;
          },
          row_blocks_, out);
      text.SetEnd(out);
    }
  }

 private:
  const BlackMask& mask_;
  LineScan how_;
  std::size_t row_blocks_;
  // Which blocks of the group are all white, all black or mixed; only the
  // columns of mixed blocks are written to columns_.
  static constexpr std::uint8_t kWhiteBlock = 0;
  static constexpr std::uint8_t kBlackBlock = 1;
  static constexpr std::uint8_t kMixedBlock = 2;
  PageArray<std::uint64_t> columns_;
  std::unique_ptr<std::uint8_t[]> kinds_;
};

void ScanRows(const BlackMask& mask, std::int32_t first, std::int32_t last, LineScan how,
              TextBuffer& text) {
  const auto width = static_cast<std::size_t>(mask.Width());
  for (std::int32_t y = first; y < last; ++y) {
    char* out = text.Room(RoomForLine(width));
    const std::uint64_t* row = mask.Row(y);
    out = ScanLine(
        how, [row](std::size_t i) { return row[i]; }, mask.WordsPerRow(), out);
    text.SetEnd(out);
  }
}

// ---- A 1-bit file's own rows -------------------------------------------------

// A picture that borrows its rows from a 1-bit file (PackedRows) is read in
// bands of 64 rows, each band once: its rows' runs are written while its
// bytes come in, and then, with the band in the cache, its 64 x 64 blocks
// are transposed into column words and kept for the column pass, which
// follows once every band is done. Reading the rows a cache line at a time
// down the whole picture, as the column pass of a mask does, would cost a
// page-table walk per row: a file's pages are small ones, and a row of a
// wide picture takes a page or more.

// Sorts the `count` words at `row` by colour as they lie: bit i % 64 of
// zero[i / 64] is set when word i is all 0 bits, of ones[i / 64] when it is
// all 1 bits (bits past `count` are clear); and folds each word into its
// band's any[i] (or) and all[i] (and).
void SortWords(const std::uint8_t* row, std::size_t count, std::uint64_t* zero, std::uint64_t* ones,
               std::uint64_t* any, std::uint64_t* all) {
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

#if NUVREL_SCAN_AVX512
// The same, eight words to a vector compare. The loads stop at `count`
// words: nothing past the row is read.
NUVREL_AVX512 void SortWordsAvx512(const std::uint8_t* row, std::size_t count, std::uint64_t* zero,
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
#endif

// The first word from `from` on, below `count`, whose bit in `bits` is
// clear; `count` when there is none.
inline std::size_t FirstClear(const std::uint64_t* bits, std::size_t from, std::size_t count) {
  if (from >= count) return count;
  std::size_t g = from / 64;
  std::uint64_t w = ~bits[g] & (~std::uint64_t{0} << (from % 64));
  while (w == 0) {
    if (++g * 64 >= count) return count;
    w = ~bits[g];
  }
  return std::min(count, g * 64 + static_cast<std::size_t>(std::countr_zero(w)));
}

// Words of 64 pixels from the file's rows. A raw word is 8 bytes of a row
// loaded as they lie, turned so that black is 1, the bits past the width
// cleared: a word of one colour is the same raw or in order, and any other
// is in order once each byte's bits are reversed. A row's last word loads only
// the bytes the row has (4, when the row is 4 bytes short of a whole word),
// so that nothing past the picture is read.
class PackedWords {
 public:
  explicit PackedWords(const BlackMask& mask)
      : top_(mask.Packed().top),
        stride_(mask.Packed().stride),
        flip_(mask.Packed().black_is_zero ? ~std::uint64_t{0} : 0),
        row_bytes_(mask.Packed().row_bytes),
        last_(mask.WordsPerRow() - 1),
        last_bytes_(mask.Packed().row_bytes - last_ * 8 >= 8 ? 8 : 4) {
    const unsigned rest = static_cast<unsigned>(mask.Width()) % 64;
    last_bits_ = ReverseBitsInBytes(rest == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << rest) - 1);
  }
  const std::uint8_t* Row(std::size_t y) const {
    return top_ + static_cast<std::ptrdiff_t>(y) * stride_;
  }
  std::size_t Last() const { return last_; }
  void Prefetch(const std::uint8_t* row) const {
    for (std::size_t offset = 0; offset < row_bytes_; offset += 64)
      __builtin_prefetch(row + offset);
  }
  std::uint64_t RawInner(const std::uint8_t* row, std::size_t i) const {
    std::uint64_t w;
    std::memcpy(&w, row + i * 8, 8);
    return w ^ flip_;
  }
  std::uint64_t RawLast(const std::uint8_t* row) const {
    std::uint64_t w = 0;
    if (last_bytes_ == 8) {
      std::memcpy(&w, row + last_ * 8, 8);
    } else {
      std::uint32_t half;
      std::memcpy(&half, row + last_ * 8, 4);
      w = half;
    }
    return (w ^ flip_) & last_bits_;
  }
  std::uint64_t Raw(const std::uint8_t* row, std::size_t i) const {
    return i == last_ ? RawLast(row) : RawInner(row, i);
  }
  // Adds a raw word to a row's line. A busy word goes a byte at a time as
  // it lies, through the table of bytes whose first pixel is the highest
  // bit; only a quieter one is put in order for count-trailing-zeros. Which
  // way is taken is judged on the raw word, which is near enough.
  static char* ScanRaw(std::uint64_t raw, std::uint64_t& open, char* out) {
    if (raw + 1 <= 1) return ScanWord(raw, open, out);
    if (CountBits(raw ^ (raw << 1)) >= kBusyWord) {
      return ScanBytes(raw, kByteRunsMsbFirst.data(), open, out);
    }
    return ScanMixedWord(ReverseBitsInBytes(raw), open, out);
  }

  // Writes the runs of a row and its line end, given which of its inner
  // words are white and which black (bit i of `white` and of `black`, as
  // SortWords gives them): a stretch of words of one colour is one step,
  // whatever its length, and only the words of both colours are scanned.
  // Most of a drawing's rows are long stretches of one colour.
  char* ScanRow(const std::uint8_t* row, const std::uint64_t* white, const std::uint64_t* black,
                char* out) const {
    std::uint64_t open = 0;
    std::size_t i = 0;
    for (;;) {
      const std::size_t first_other = FirstClear(white, i, last_);
      if (first_other != i && open != 0) {
        out = PutRun(out, open);
        open = 0;
      }
      if (first_other == last_) break;
      const std::size_t not_black = FirstClear(black, first_other, last_);
      open += 64 * static_cast<std::uint64_t>(not_black - first_other);
      if (not_black == last_) break;
      if ((white[not_black / 64] >> (not_black % 64) & 1) != 0) {
        i = not_black;
        continue;
      }
      out = ScanRaw(RawInner(row, not_black), open, out);
      i = not_black + 1;
    }
    out = ScanRaw(RawLast(row), open, out);
    return EndLine(open, out);
  }

  // The inner words' colours as SortWords gives them for the raw words as
  // they lie: which sets hold the white words and which the black ones, and
  // the or and the and of a strip's words in colour.
  const std::uint64_t* White(const std::vector<std::uint64_t>& zero,
                             const std::vector<std::uint64_t>& ones) const {
    return flip_ == 0 ? zero.data() : ones.data();
  }
  const std::uint64_t* Black(const std::vector<std::uint64_t>& zero,
                             const std::vector<std::uint64_t>& ones) const {
    return flip_ == 0 ? ones.data() : zero.data();
  }
  std::uint64_t AnyBlack(std::uint64_t any, std::uint64_t all) const {
    return flip_ == 0 ? any : ~all;
  }
  std::uint64_t AllBlack(std::uint64_t any, std::uint64_t all) const {
    return flip_ == 0 ? all : ~any;
  }

 private:
  const std::uint8_t* top_;
  std::ptrdiff_t stride_;
  std::uint64_t flip_;
  std::size_t row_bytes_;
  std::size_t last_;
  std::size_t last_bytes_;
  std::uint64_t last_bits_ = 0;
};

// Column words of transposed blocks, handed out from chunks of pages that
// live until the text is done; one pool a thread. The chunks of a large
// picture are large pages, which take half the time to bring in, and far
// fewer page faults, when a noisy picture fills chunk after chunk.
class BlockPool {
 public:
  explicit BlockPool(const BlackMask& mask)
      : large_(static_cast<std::uint64_t>(mask.WordsPerRow()) * 8 *
                   static_cast<std::uint64_t>(mask.Height()) >=
               kLargeFrom) {}

  std::uint64_t* Take() {
    if (chunks_.empty() || used_ == ChunkBytes() / kBlockBytes) {
      chunks_.emplace_back(ChunkBytes(), large_ ? 0 : kNoLargePages);
      used_ = 0;
    }
    return static_cast<std::uint64_t*>(chunks_.back().Data()) + 64 * used_++;
  }

 private:
  // Pictures from this many bytes of rows on take their blocks in large
  // pages.
  static constexpr std::uint64_t kLargeFrom = std::uint64_t{32} << 20;
  static constexpr std::size_t kBlockBytes = 64 * sizeof(std::uint64_t);
  // Large chunks span several large pages (the system gives them only to
  // such spaces); pages of a chunk that no block reaches are never taken.
  std::size_t ChunkBytes() const { return large_ ? std::size_t{8} << 20 : std::size_t{256} << 10; }

  bool large_;
  std::vector<PageBuffer> chunks_;
  std::size_t used_ = 0;
};

// The column words of a block of one colour, shared by every such block.
constexpr std::array<std::uint64_t, 64> kWhiteColumns{};
constexpr std::array<std::uint64_t, 64> MakeBlackColumns() {
  std::array<std::uint64_t, 64> columns{};
  columns.fill(~std::uint64_t{0});
  return columns;
}
constexpr std::array<std::uint64_t, 64> kBlackColumns = MakeBlackColumns();

// Where a thread reads a picture's rows when the bitmap leaves them in the
// file: a buffer of its own, used over and over.
class RowWindow {
 public:
  std::uint8_t* Reserve(std::size_t bytes) {
    if (bytes > capacity_) {
      // Filled over and over: large pages from 64 KiB.
      buffer_ = PageArray<std::uint8_t>(bytes, std::size_t{64} << 10);
      capacity_ = bytes;
    }
    return buffer_.Data();
  }

 private:
  PageArray<std::uint8_t> buffer_;
  std::size_t capacity_ = 0;
};

// Some rows of a picture where they can be read: the first of them, and the
// step from one to the next.
struct RowSpan {
  const std::uint8_t* first;
  std::ptrdiff_t stride;
  const std::uint8_t* Row(std::size_t i) const {
    return first + static_cast<std::ptrdiff_t>(i) * stride;
  }
};

class PackedPicture {
 public:
  static constexpr std::size_t kRowsAhead = 4;
  // Rows read from the file at a time, outside the bands.
  static constexpr std::size_t kRowsARead = 64;

  PackedPicture(const BlackMask& mask, LineScan how)
      : mask_(mask),
        how_(how),
        words_(mask),
        strips_(mask.WordsPerRow()),
        row_blocks_((static_cast<std::size_t>(mask.Height()) + 63) / 64),
        cells_(strips_ * row_blocks_) {}

  // Keeps the column words of the bands [first, last) of 64 rows, and
  // writes their row lines to `text` unless it is null.
  void ScanBands(std::size_t first, std::size_t last, BlockPool& pool, TextBuffer* text,
                 RowWindow& window) {
#if NUVREL_SCAN_AVX512
    if (how_ == LineScan::kAvx512) return ScanBandsAvx512(first, last, pool, text, window);
#endif
    ScanBandsBody(first, last, pool, text, window);
  }

  // Writes the column lines of strips [first, last); every band is done.
  void ScanColumns(std::size_t first, std::size_t last, TextBuffer& text, RowWindow& window) const {
#if NUVREL_SCAN_AVX512
    if (how_ == LineScan::kAvx512) return ScanColumnsAvx512(first, last, text, window);
#endif
    ScanColumnsBody(first, last, text, window);
  }

  // The bytes the row lines will take, judged from up to 64 rows spread
  // over the picture.
  std::uint64_t RowTextEstimate(RowWindow& window) const {
    const auto height = static_cast<std::size_t>(mask_.Height());
    const std::size_t samples = std::min<std::size_t>(64, height);
    if (samples == 0) return 0;
    TextBuffer text(RoomForLine(static_cast<std::size_t>(mask_.Width())));
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < samples; ++i) {
      text.Clear();
      ScanRows(i * height / samples, i * height / samples + 1, text, window);
      bytes += text.Size();
    }
    return bytes * height / samples;
  }

  // Writes the row lines of rows [first, last).
  void ScanRows(std::size_t first, std::size_t last, TextBuffer& text, RowWindow& window) const {
    const auto width = static_cast<std::size_t>(mask_.Width());
    for (std::size_t at = first; at < last; at += kRowsARead) {
      const std::size_t rows = std::min(kRowsARead, last - at);
      const RowSpan span = Load(window, at, rows);
      for (std::size_t r = 0; r < rows; ++r) {
        if (r + kRowsAhead < rows) words_.Prefetch(span.Row(r + kRowsAhead));
        char* out = text.Room(RoomForLine(width));
        // Rows read again are those of busy pictures: each word is put in
        // order for the line scan chosen for the machine, which goes through
        // a busy word's runs fastest.
        const std::uint8_t* row = span.Row(r);
        text.SetEnd(ScanLine(
            how_, [this, row](std::size_t i) { return ReverseBitsInBytes(words_.Raw(row, i)); },
            strips_, out));
      }
    }
  }

 private:
#if NUVREL_SCAN_AVX512
  // The passes again, built for the machines of the AVX-512 line scan with
  // everything they call in line: the count of a word's transitions that
  // picks its way through the row and column scans then takes one
  // instruction.
  NUVREL_AVX512 __attribute__((flatten)) void ScanBandsAvx512(std::size_t first, std::size_t last,
                                                              BlockPool& pool, TextBuffer* text,
                                                              RowWindow& window) {
    ScanBandsBody(first, last, pool, text, window);
  }
  NUVREL_AVX512 __attribute__((flatten)) void ScanColumnsAvx512(std::size_t first, std::size_t last,
                                                                TextBuffer& text,
                                                                RowWindow& window) const {
    ScanColumnsBody(first, last, text, window);
  }
#endif

  void ScanBandsBody(std::size_t first, std::size_t last, BlockPool& pool, TextBuffer* text,
                     RowWindow& window) {
    const auto height = static_cast<std::size_t>(mask_.Height());
    const auto width = static_cast<std::size_t>(mask_.Width());
    const bool in_memory = mask_.Packed().file == nullptr;
    // Each row's inner words are sorted by colour as they come in, for its
    // row runs, and folded into the or and the and of each strip's words
    // down the band, for the strips' blocks.
    const std::size_t inner = words_.Last();
    std::vector<std::uint64_t> any(inner);
    std::vector<std::uint64_t> all(inner);
    std::vector<std::uint64_t> zero(std::max<std::size_t>(1, (inner + 63) / 64));
    std::vector<std::uint64_t> ones(zero.size());
    auto* sort = &SortWords;
#if NUVREL_SCAN_AVX512
    if (how_ == LineScan::kAvx512) sort = &SortWordsAvx512;
#endif
    for (std::size_t band = first; band < last; ++band) {
      const std::size_t top = band * 64;
      const std::size_t rows = std::min<std::size_t>(64, height - top);
      const RowSpan span = Load(window, top, rows);
      std::fill(any.begin(), any.end(), 0);
      std::fill(all.begin(), all.end(), ~std::uint64_t{0});
      const std::uint8_t* row[64];
      for (std::size_t r = 0; r < rows; ++r) {
        row[r] = span.Row(r);
        // The hardware fetches ahead only within a page, and rows stored
        // bottom-up run backwards through the file: ask for a later row's
        // bytes while this one is scanned.
        if (top + r + kRowsAhead < height && (in_memory || r + kRowsAhead < rows)) {
          words_.Prefetch(span.Row(r + kRowsAhead));
        }
        sort(row[r], inner, zero.data(), ones.data(), any.data(), all.data());
        if (text != nullptr) {
          char* out = text->Room(RoomForLine(width));
          text->SetEnd(
              words_.ScanRow(row[r], words_.White(zero, ones), words_.Black(zero, ones), out));
        }
      }
      // A band of fewer than 64 rows (the last) keeps nothing: its blocks
      // would take 64 column words whatever their rows, so a short, wide
      // picture would take many times its own size. The column pass
      // transposes them when it comes to them instead. Of the others, only
      // the strips of both colours are gathered a word from each row and
      // transposed, and in a drawing those are few.
      if (rows < 64) continue;
      std::uint64_t block[64];
      for (std::size_t s = 0; s < inner; ++s) {
        if (words_.AnyBlack(any[s], all[s]) == 0) {
          Keep(band, s, kWhiteColumns.data(), pool);
        } else if (words_.AllBlack(any[s], all[s]) == ~std::uint64_t{0}) {
          Keep(band, s, kBlackColumns.data(), pool);
        } else {
          Keep(band, s,
               Block(
                   64, [&](std::size_t r) { return words_.RawInner(row[r], s); }, block),
               pool);
        }
      }
      Keep(band, words_.Last(),
           Block(
               64, [&](std::size_t r) { return words_.RawLast(row[r]); }, block),
           pool);
    }
  }

  // A strip's blocks of one colour in a row are one step of its columns,
  // whatever their number: in drawings most of a column is such stretches.
  void ScanColumnsBody(std::size_t first, std::size_t last, TextBuffer& text,
                       RowWindow& window) const {
    const auto width = static_cast<std::size_t>(mask_.Width());
    const auto height = static_cast<std::size_t>(mask_.Height());
    const std::size_t short_rows = height % 64;
    const RowSpan short_span =
        short_rows != 0 ? Load(window, height - short_rows, short_rows) : RowSpan{nullptr, 0};
    std::vector<Stretch> stretches;
    std::vector<const std::uint64_t*> strip_cells;
    std::uint64_t short_block[64];
    const std::uint64_t* short_cell = nullptr;
    for (std::size_t s = first; s < last; ++s) {
      const std::uint64_t* const* cells = cells_.Data() + s * row_blocks_;
      stretches.clear();
      for (std::size_t b = 0; b < row_blocks_; ++b) {
        const std::uint64_t* cell = cells[b];
        if (b + 1 == row_blocks_ && short_rows != 0) {
          cell = Block(
              short_rows, [&](std::size_t r) { return words_.Raw(short_span.Row(r), s); },
              short_block);
          short_cell = cell;
        }
        const bool white = cell == kWhiteColumns.data();
        if (white || cell == kBlackColumns.data()) {
          const std::uint64_t black = white ? 0 : 64;
          if (!stretches.empty() && stretches.back().columns == nullptr &&
              (stretches.back().black == 0) == white) {
            stretches.back().black += black;
          } else {
            stretches.push_back({nullptr, black});
          }
        } else {
          stretches.push_back({cell, 0});
        }
      }
      const std::size_t columns = std::min<std::size_t>(64, width - s * 64);
      if (stretches.size() * 2 > row_blocks_) {
        // Mostly mixed blocks, as noise makes: each column is a line of
        // words, one a block, for the line scan chosen for the machine (a
        // block of one colour holds its column words too).
        strip_cells.assign(cells, cells + row_blocks_);
        if (short_rows != 0) strip_cells.back() = short_cell;
        for (std::size_t c = 0; c < columns; ++c) {
          char* out = text.Room(RoomForLine(height));
          const std::size_t word = c ^ 7;
          text.SetEnd(ScanLine(
              how_, [&strip_cells, word](std::size_t b) { return strip_cells[b][word]; },
              row_blocks_, out));
        }
        continue;
      }
      for (std::size_t c = 0; c < columns; ++c) {
        // Each block's column words were written long ago, by either
        // thread: a cache line of them serves eight columns, and the next
        // line of every block is asked for while these eight are written.
        if (c % 8 == 0 && c + 8 < columns) {
          for (const Stretch& stretch : stretches) {
            if (stretch.columns != nullptr) __builtin_prefetch(stretch.columns + c + 8);
          }
        }
        char* out = text.Room(RoomForLine(height));
        std::uint64_t open = 0;
        for (const Stretch& stretch : stretches) {
          if (stretch.columns != nullptr) {
            out = ScanWord(stretch.columns[c ^ 7], open, out);
          } else if (stretch.black != 0) {
            open += stretch.black;
          } else {
            out = PutRunOrNothing(out, open);
            open = 0;
          }
        }
        text.SetEnd(EndLine(open, out));
      }
    }
  }

  // One step down a strip's columns: a mixed block's column words, or a
  // stretch of blocks of one colour and its black pixels (0: white).
  struct Stretch {
    const std::uint64_t* columns;
    std::uint64_t black;
  };

  // The column words of a block whose `rows` rows raw(r) gives (rows past
  // them count as white): a shared block when all its pixels are of one
  // colour, otherwise `into`, transposed. Transposed as they lie, the
  // column words come out in row order, but the column of pixel c of the
  // strip is word c ^ 7, as each byte holds its pixels highest bit first.
  template <typename Raw>
  const std::uint64_t* Block(std::size_t rows, const Raw& raw, std::uint64_t into[64]) const {
    std::uint64_t any = 0;
    std::uint64_t all = rows == 64 ? ~std::uint64_t{0} : 0;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::uint64_t w = raw(r);
      into[r] = w;
      any |= w;
      all &= w;
    }
    if (any == 0) return kWhiteColumns.data();
    if (all == ~std::uint64_t{0}) return kBlackColumns.data();
    for (std::size_t r = rows; r < 64; ++r)
      into[r] = 0;
    Transpose64(how_, into);
    return into;
  }

  // Rows [first, first + count) where this thread can read them: in the
  // bitmap's memory, or read from the file into the thread's window.
  RowSpan Load(RowWindow& window, std::size_t first, std::size_t count) const {
    const PackedRows& rows = mask_.Packed();
    if (rows.file == nullptr) return {words_.Row(first), rows.stride};
    std::uint8_t* into = window.Reserve(count * rows.row_bytes);
    const auto height = static_cast<std::size_t>(mask_.Height());
    rows.file->ReadStored(rows.top_down ? first : height - first - count, count, into);
    const auto step = static_cast<std::ptrdiff_t>(rows.row_bytes);
    if (rows.top_down) return {into, step};
    return {into + (count - 1) * rows.row_bytes, -step};
  }

  // Keeps the column words of a full band's block for the column pass.
  void Keep(std::size_t band, std::size_t s, const std::uint64_t* block, BlockPool& pool) {
    const std::uint64_t* cell = block;
    if (block != kWhiteColumns.data() && block != kBlackColumns.data()) {
      std::uint64_t* kept = pool.Take();
      std::memcpy(kept, block, 64 * sizeof(std::uint64_t));
      cell = kept;
    }
    cells_[s * row_blocks_ + band] = cell;
  }

  const BlackMask& mask_;
  LineScan how_;
  PackedWords words_;
  std::size_t strips_;
  std::size_t row_blocks_;
  // For each strip, top to bottom, the column words of each of its full
  // blocks (a last band of fewer than 64 rows has none).
  PageArray<const std::uint64_t*> cells_;
};

// ---- Rows kept as their edges --------------------------------------------------

// Room for the text of a line of `runs` runs: a run takes at most 11 bytes
// (ten digits and a space); CR LF and the wide stores of short runs take
// the rest.
inline std::size_t RoomForRuns(std::uint64_t runs) {
  return static_cast<std::size_t>(runs * 11 + 16);
}

// The column runs of a picture kept as its rows' edges, found by sweeping
// down the rows: only the columns where a row differs from the one above it
// are visited, so a drawing costs time and memory in proportion to its runs
// and edges, not to its pixels.
class EdgeColumns {
 public:
  explicit EdgeColumns(const BlackMask& mask) : width_(static_cast<std::size_t>(mask.Width())) {
    const std::int32_t height = mask.Height();
    const std::span<const std::uint32_t> none;
    const auto above = [&](std::int32_t y) { return y == 0 ? none : mask.RowEdges(y - 1); };
    const auto below = [&](std::int32_t y) { return y == height ? none : mask.RowEdges(y); };
    const auto nothing = [](std::uint32_t, std::uint32_t) {};
    // First how many runs each column has: one starts in every column of a
    // stretch black below white, counted by a difference at its two ends
    // and summed across afterwards (in wrapping arithmetic: only the sums
    // count).
    first_ = PageArray<std::uint32_t>(width_ + 1);
    for (std::int32_t y = 0; y < height; ++y) {
      ForEachChange(
          above(y), below(y),
          [this](std::uint32_t a, std::uint32_t b) {
            ++first_[a];
            --first_[b];
          },
          nothing);
    }
    std::uint32_t runs = 0;
    std::uint32_t total = 0;
    for (std::size_t x = 0; x <= width_; ++x) {
      runs += first_[x];
      first_[x] = total;
      total += runs;
    }
    // Then each run's length, where it ends, in its column's place.
    lengths_ = PageArray<std::uint32_t>(total);
    PageArray<std::uint32_t> next(width_);
    std::copy(first_.Data(), first_.Data() + width_, next.Data());
    PageArray<std::uint32_t> top(width_);
    for (std::int32_t y = 0; y <= height; ++y) {
      const auto row = static_cast<std::uint32_t>(y);
      ForEachChange(
          above(y), below(y),
          [&top, row](std::uint32_t a, std::uint32_t b) {
            std::fill(top.Data() + a, top.Data() + b, row);
          },
          [&](std::uint32_t a, std::uint32_t b) {
            for (std::uint32_t x = a; x < b; ++x)
              lengths_[next[x]++] = row - top[x];
          });
    }
  }

  // The most the lines of the columns of strips [first, last) take.
  std::size_t Room(std::size_t first, std::size_t last) const {
    const auto [from, to] = Columns(first, last);
    return RoomForRuns(first_[to] - first_[from]) + (to - from) * RoomForRuns(0);
  }

  // Writes the lines of the columns of strips [first, last).
  void Scan(std::size_t first, std::size_t last, TextBuffer& text) const {
    const auto [from, to] = Columns(first, last);
    for (std::size_t x = from; x < to; ++x) {
      char* out = text.Room(RoomForRuns(first_[x + 1] - first_[x]));
      for (std::uint32_t i = first_[x]; i < first_[x + 1]; ++i)
        out = PutRun(out, lengths_[i]);
      text.SetEnd(EndLine(0, out));
    }
  }

 private:
  // The columns of strips [first, last) of 64.
  std::pair<std::size_t, std::size_t> Columns(std::size_t first, std::size_t last) const {
    return {std::min(width_, first * 64), std::min(width_, last * 64)};
  }

  std::size_t width_;
  // Column x's runs, top to bottom, are lengths_[first_[x]] up to
  // lengths_[first_[x + 1]].
  PageArray<std::uint32_t> first_;
  PageArray<std::uint32_t> lengths_;
};

// The most the lines of rows [first, last) of a picture kept as edges take.
std::size_t EdgeRowRoom(const BlackMask& mask, std::size_t first, std::size_t last) {
  std::size_t edges = 0;
  for (std::size_t y = first; y < last; ++y)
    edges += mask.RowEdges(static_cast<std::int32_t>(y)).size();
  return RoomForRuns(edges / 2) + (last - first) * RoomForRuns(0);
}

void ScanEdgeRows(const BlackMask& mask, std::size_t first, std::size_t last, TextBuffer& text) {
  for (std::size_t y = first; y < last; ++y) {
    const std::span<const std::uint32_t> edges = mask.RowEdges(static_cast<std::int32_t>(y));
    char* out = text.Room(RoomForRuns(edges.size() / 2));
    for (std::size_t i = 0; i < edges.size(); i += 2)
      out = PutRun(out, edges[i + 1] - edges[i]);
    text.SetEnd(EndLine(0, out));
  }
}

// ---- Pieces ------------------------------------------------------------------

// One piece of the text: the header and a range of column strips, a range
// of column strips, or a range of rows.
struct Piece {
  bool header = false;
  bool rows = false;
  std::size_t first = 0;  // strips or rows
  std::size_t last = 0;
  std::size_t estimate = 0;  // bytes it can take at most
};

constexpr std::size_t kHeaderRoom = 32;

// Row pieces start on multiples of `row_unit` rows.
std::vector<Piece> PlanPieces(const BlackMask& mask, std::size_t column_pieces,
                              std::size_t row_pieces, std::size_t row_unit) {
  const auto width = static_cast<std::size_t>(mask.Width());
  const auto height = static_cast<std::size_t>(mask.Height());
  const std::size_t strips = mask.WordsPerRow();
  std::vector<Piece> pieces;
  // The first piece always carries the header, even with no columns.
  const std::size_t strips_each = std::max<std::size_t>(
      1, (strips + column_pieces - 1) / std::max<std::size_t>(1, column_pieces));
  std::size_t s = 0;
  do {
    Piece piece;
    piece.header = pieces.empty();
    piece.first = s;
    piece.last = std::min(strips, s + strips_each);
    const std::size_t columns = std::min(width, piece.last * 64) - std::min(width, s * 64);
    piece.estimate = (piece.header ? kHeaderRoom : 0) + columns * RoomForLine(height);
    pieces.push_back(piece);
    s = piece.last;
  } while (s < strips);
  std::size_t rows_each =
      std::max<std::size_t>(1, (height + row_pieces - 1) / std::max<std::size_t>(1, row_pieces));
  rows_each = (rows_each + row_unit - 1) / row_unit * row_unit;
  for (std::size_t y = 0; y < height; y += rows_each) {
    Piece piece;
    piece.rows = true;
    piece.first = y;
    piece.last = std::min(height, y + rows_each);
    piece.estimate = (piece.last - piece.first) * RoomForLine(width);
    pieces.push_back(piece);
  }
  return pieces;
}

void PutHeader(const BlackMask& mask, TextBuffer& text) {
  char* out = text.Room(kHeaderRoom);
  out = PutNumber(out, static_cast<std::uint64_t>(mask.Width()));
  *out++ = ' ';
  out = PutNumber(out, static_cast<std::uint64_t>(mask.Height()));
  *out++ = '\r';
  *out++ = '\n';
  text.SetEnd(out);
}

void BuildPiece(const BlackMask& mask, const Piece& piece, LineScan how, ColumnScanner& columns,
                TextBuffer& text) {
  if (piece.header) PutHeader(mask, text);
  if (piece.rows) {
    ScanRows(mask, static_cast<std::int32_t>(piece.first), static_cast<std::int32_t>(piece.last),
             how, text);
  } else {
    for (std::size_t strip = piece.first; strip < piece.last; strip += kGroup)
      columns.Scan(strip, std::min(kGroup, piece.last - strip), text);
  }
}

void BuildPiece(const BlackMask& mask, const Piece& piece, const EdgeColumns& columns,
                TextBuffer& text) {
  if (piece.header) PutHeader(mask, text);
  if (piece.rows) {
    ScanEdgeRows(mask, piece.first, piece.last, text);
  } else {
    columns.Scan(piece.first, piece.last, text);
  }
}

void BuildPiece(const BlackMask& mask, const Piece& piece, PackedPicture& picture, BlockPool& pool,
                RowWindow& window, TextBuffer& text) {
  if (piece.header) PutHeader(mask, text);
  if (piece.rows) {
    picture.ScanBands(piece.first / 64, (piece.last + 63) / 64, pool, &text, window);
  } else {
    picture.ScanColumns(piece.first, piece.last, text, window);
  }
}

// Below this many pixels a second thread costs more than it saves.
constexpr std::uint64_t kThreadedPixels = std::uint64_t{1} << 20;
// Pieces a pass is cut into when two threads share it: enough that neither
// waits long for the other at the end, few enough that the small pages each
// piece starts with (and its last, part-filled large page) stay a small part
// of a large text.
constexpr std::size_t kPiecesPerPass = 4;

// The first failure of work shared between threads; a lack of memory the
// standard library reports becomes EOutOfMemory.
class FirstFailure {
 public:
  // Keeps the exception being handled, unless one came first.
  void Keep() {
    std::exception_ptr caught = std::current_exception();
    try {
      std::rethrow_exception(caught);
    } catch (const std::bad_alloc&) {
      caught = std::make_exception_ptr(EOutOfMemory(kOutOfMemory));
    } catch (...) {
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (!failure_) failure_ = caught;
    failed_ = true;
  }
  bool Failed() const { return failed_; }
  void Rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex lock_;
  std::atomic<bool> failed_{false};
  std::exception_ptr failure_;
};

// Runs work(0) on this thread and, with two threads, work(1) on a second at
// the same time; work(1) is left out when no second thread can be had, so
// the work must be shared out as it is taken.
void OnThreads(unsigned threads, const std::function<void(unsigned)>& work) {
  // Without a second thread, this one does all the work.
  std::thread helper = threads > 1 ? TryThread([&work] { work(1); }) : std::thread();
  work(0);
  if (helper.joinable()) helper.join();
}

unsigned ThreadsFor(const BlackMask& mask, const ClueTextOptions& options) {
  if (options.threads != 0) return options.threads;
  const auto pixels =
      static_cast<std::uint64_t>(mask.Width()) * static_cast<std::uint64_t>(mask.Height());
  return pixels >= kThreadedPixels && std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

}  // namespace

std::vector<TextBuffer> BuildClueTextPieces(const TBitmap& bitmap, const ClueTextOptions& options) {
  const BlackMask& mask = bitmap.Mask();
  try {
    const unsigned threads = ThreadsFor(mask, options);
    const LineScan how = LineScanFor(options);
    std::size_t column_pieces = threads > 1 ? kPiecesPerPass : 1;
    std::size_t row_pieces = threads > 1 ? kPiecesPerPass : 1;
    if (options.lines_per_piece != 0) {
      column_pieces = (static_cast<std::size_t>(mask.Width()) + options.lines_per_piece - 1) /
                      options.lines_per_piece;
      row_pieces = (static_cast<std::size_t>(mask.Height()) + options.lines_per_piece - 1) /
                   options.lines_per_piece;
    }
    const bool packed = mask.IsPacked();
    std::vector<Piece> plan = PlanPieces(mask, column_pieces, row_pieces, packed ? 64 : 1);
    // A picture kept as its rows' edges has its column runs found first, and
    // its pieces sized by the runs they hold.
    std::unique_ptr<EdgeColumns> edges;
    if (mask.HasEdges()) {
      edges = std::make_unique<EdgeColumns>(mask);
      for (Piece& piece : plan) {
        piece.estimate = (piece.header ? kHeaderRoom : 0) +
                         (piece.rows ? EdgeRowRoom(mask, piece.first, piece.last)
                                     : edges->Room(piece.first, piece.last));
      }
    }
    std::vector<TextBuffer> texts(plan.size());
    // The pieces in the order they are taken: a picture read from its file's
    // rows has its bands (the row pieces) read before any column is written.
    std::vector<std::size_t> order(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i)
      order[i] = i;
    std::size_t row_pieces_left = 0;
    std::unique_ptr<PackedPicture> picture;
    if (packed) {
      std::stable_partition(order.begin(), order.end(),
                            [&plan](std::size_t i) { return plan[i].rows; });
      row_pieces_left = static_cast<std::size_t>(
          std::count_if(plan.begin(), plan.end(), [](const Piece& p) { return p.rows; }));
      picture = std::make_unique<PackedPicture>(mask, how);
    }
    BlockPool pools[2] = {BlockPool(mask), BlockPool(mask)};

    // Each thread takes the next piece not yet taken until none is left or
    // one of them has failed; the first failure is the one reported. A
    // column piece of a packed picture waits until every row piece is done.
    std::atomic<std::size_t> next{0};
    FirstFailure failure;
    std::mutex lock;
    std::condition_variable rows_done;
    OnThreads(plan.size() > 1 ? threads : 1, [&](unsigned thread) {
      try {
        std::unique_ptr<ColumnScanner> columns;
        if (!packed && !edges) columns = std::make_unique<ColumnScanner>(mask, how);
        RowWindow window;
        for (std::size_t k = next++; k < order.size() && !failure.Failed(); k = next++) {
          const std::size_t i = order[k];
          if (packed && !plan[i].rows) {
            std::unique_lock<std::mutex> hold(lock);
            rows_done.wait(hold, [&] { return row_pieces_left == 0 || failure.Failed(); });
            if (failure.Failed()) break;
          }
          texts[i] = TextBuffer(plan[i].estimate);
          if (packed) {
            BuildPiece(mask, plan[i], *picture, pools[thread], window, texts[i]);
          } else if (edges) {
            BuildPiece(mask, plan[i], *edges, texts[i]);
          } else {
            BuildPiece(mask, plan[i], how, *columns, texts[i]);
          }
          texts[i].Trim();
          if (packed && plan[i].rows) {
            std::lock_guard<std::mutex> hold(lock);
            if (--row_pieces_left == 0) rows_done.notify_all();
          }
        }
      } catch (...) {
        failure.Keep();
        std::lock_guard<std::mutex> hold(lock);
        rows_done.notify_all();
      }
    });
    failure.Rethrow();
    return texts;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  }
}

std::string BuildClueText(const TBitmap& bitmap) {
  std::vector<TextBuffer> pieces = BuildClueTextPieces(bitmap);
  return JoinText(pieces);
}

// ---- Handing the text out as it is built ------------------------------------

namespace {

// The most a part of rows can take: enough rows that handing it out is worth
// a system call, few enough that it is still in the cache when it goes.
constexpr std::uint64_t kRowPartBytes = std::uint64_t{1} << 20;
// Rows are cut into at most about this many parts: a wide drawing's rows
// take little text, and each part costs a system call and two hand-overs.
constexpr std::uint64_t kMostRowParts = 64;
// Buffers beyond one a thread, for parts built ahead of the one going out.
constexpr std::size_t kSpareBuffers = 4;
// A buffer first reserves at most this much, and grows for a part that
// needs more (a column of a very tall picture).
constexpr std::uint64_t kFirstReserve = std::uint64_t{16} << 20;
// Buffers whose parts may take this much are given large pages throughout.
constexpr std::uint64_t kLargeBuffersFrom = std::uint64_t{1} << 20;
// Bands of a 1-bit file's rows a thread takes at a time.
constexpr std::size_t kBandsATake = 8;

}  // namespace

// The parts in order: the header with the first strips of columns, the
// other strips, then the rows a few at a time.
struct ClueTextStream::Plan {
  explicit Plan(const TBitmap& b) : bitmap(b) {}

  const TBitmap& bitmap;
  LineScan how = LineScan::kPortable;
  unsigned threads = 1;
  std::size_t strips_per_part = kGroup;
  std::size_t column_parts = 0;
  std::size_t rows_per_part = 1;
  std::size_t parts = 0;
  std::vector<TextBuffer> buffers;
  // A mask's column pass, one a thread.
  std::vector<ColumnScanner> scanners;
  // The column runs of a picture kept as its rows' edges.
  std::unique_ptr<EdgeColumns> edges;
  // A 1-bit file's rows, with the column words kept by each thread.
  std::unique_ptr<PackedPicture> packed;
  std::unique_ptr<BlockPool> pools[2];
  RowWindow windows[2];
  // When a 1-bit picture's row lines are short next to its rows (a
  // drawing's), they are written as the rows are read for the column words,
  // and kept rather than read a second time: each thread appends the text
  // of its takes of bands to a buffer of its own (large pages past its
  // first 64 KiB), and where each take's text lies is noted, to hand them
  // out in order at the end.
  bool rows_kept = false;
  struct RowSlice {
    unsigned thread = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  TextBuffer row_texts[2];
  std::vector<RowSlice> row_slices;

  void Build(std::size_t part, unsigned thread, TextBuffer& text) {
    const BlackMask& mask = bitmap.Mask();
    const auto height = static_cast<std::size_t>(mask.Height());
    text.Clear();
    if (part < column_parts) {
      if (part == 0) PutHeader(mask, text);
      const std::size_t first = part * strips_per_part;
      const std::size_t last = std::min(mask.WordsPerRow(), first + strips_per_part);
      if (packed) {
        packed->ScanColumns(first, last, text, windows[thread]);
      } else if (edges) {
        edges->Scan(first, last, text);
      } else {
        for (std::size_t s = first; s < last; s += kGroup)
          scanners[thread].Scan(s, std::min(kGroup, last - s), text);
      }
    } else {
      const std::size_t first = (part - column_parts) * rows_per_part;
      const std::size_t last = std::min(height, first + rows_per_part);
      if (packed) {
        packed->ScanRows(first, last, text, windows[thread]);
      } else if (edges) {
        ScanEdgeRows(mask, first, last, text);
      } else {
        ScanRows(mask, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), how,
                 text);
      }
    }
  }

  // A 1-bit file's rows are read once, a band at a time, for the column
  // words of their blocks, before any column is written.
  void KeepColumnWords() {
    const std::size_t bands = (static_cast<std::size_t>(bitmap.Mask().Height()) + 63) / 64;
    std::atomic<std::size_t> next{0};
    FirstFailure failure;
    OnThreads(threads, [&](unsigned thread) {
      try {
        for (std::size_t b = next.fetch_add(kBandsATake); b < bands && !failure.Failed();
             b = next.fetch_add(kBandsATake)) {
          TextBuffer* text = rows_kept ? &row_texts[thread] : nullptr;
          const std::size_t offset = text != nullptr ? text->Size() : 0;
          packed->ScanBands(b, std::min(bands, b + kBandsATake), *pools[thread], text,
                            windows[thread]);
          if (text != nullptr)
            row_slices[b / kBandsATake] = {thread, offset, text->Size() - offset};
        }
      } catch (...) {
        failure.Keep();
      }
    });
    failure.Rethrow();
  }
};

ClueTextStream::ClueTextStream(const TBitmap& bitmap, const ClueTextOptions& options)
    : plan_(std::make_unique<Plan>(bitmap)) {
  const BlackMask& mask = bitmap.Mask();
  Plan& plan = *plan_;
  try {
    const auto width = static_cast<std::uint64_t>(mask.Width());
    const auto height = static_cast<std::uint64_t>(mask.Height());
    const std::size_t strips = mask.WordsPerRow();
    plan.threads = std::min(ThreadsFor(mask, options), 2u);
    plan.how = LineScanFor(options);
    if (options.lines_per_piece != 0)
      plan.strips_per_part = std::clamp<std::size_t>(options.lines_per_piece / 64, 1, kGroup);
    // The header goes out with the first part, even with no columns.
    plan.column_parts =
        std::max<std::size_t>(1, (strips + plan.strips_per_part - 1) / plan.strips_per_part);
    const std::uint64_t row_bytes = RoomForLine(width);
    const std::uint64_t rows =
        options.lines_per_piece != 0
            ? options.lines_per_piece
            : std::max({std::uint64_t{1}, kRowPartBytes / row_bytes, height / kMostRowParts});
    plan.rows_per_part =
        static_cast<std::size_t>(std::min(rows, std::max<std::uint64_t>(1, height)));
    plan.parts = plan.column_parts + (height + plan.rows_per_part - 1) / plan.rows_per_part;
    std::uint64_t most = 0;
    if (mask.HasEdges()) {
      // The column runs are found now; each part takes what its runs take.
      plan.edges = std::make_unique<EdgeColumns>(mask);
      for (std::size_t part = 0; part < plan.column_parts; ++part) {
        const std::size_t first = part * plan.strips_per_part;
        const std::size_t last = std::min(strips, first + plan.strips_per_part);
        most = std::max<std::uint64_t>(most, kHeaderRoom + plan.edges->Room(first, last));
      }
      for (std::size_t first = 0; first < height; first += plan.rows_per_part) {
        const std::size_t last = std::min<std::size_t>(height, first + plan.rows_per_part);
        most = std::max<std::uint64_t>(most, EdgeRowRoom(mask, first, last));
      }
    } else {
      const std::uint64_t column_bytes =
          kHeaderRoom +
          std::min<std::uint64_t>(width, plan.strips_per_part * 64) * RoomForLine(height);
      most = std::max(column_bytes, static_cast<std::uint64_t>(plan.rows_per_part) * row_bytes);
    }
    const auto reserve = static_cast<std::size_t>(std::min(most, kFirstReserve));
    const std::size_t buffers = std::min<std::size_t>(plan.parts, plan.threads + kSpareBuffers);
    plan.buffers.reserve(buffers);
    // Buffers that may hold a MiB or more are filled over and over: large
    // pages throughout, so that their first filling costs a trap into the
    // system for 2 MiB rather than for every 4 KiB.
    const auto pages =
        reserve >= kLargeBuffersFrom ? TextBuffer::Pages::kLarge : TextBuffer::Pages::kSmallFirst;
    for (std::size_t i = 0; i < buffers; ++i)
      plan.buffers.emplace_back(reserve, pages);
    if (mask.IsPacked()) {
      plan.packed = std::make_unique<PackedPicture>(mask, plan.how);
      const std::uint64_t row_bytes_in_file = static_cast<std::uint64_t>(strips) * 8 * height;
      for (auto& pool : plan.pools)
        pool = std::make_unique<BlockPool>(mask);
      // Reading the rows again costs about a sixth of what keeping their
      // text costs, a byte for a byte: fresh pages, and a write that no
      // longer overlaps any building.
      const std::uint64_t row_text = plan.packed->RowTextEstimate(plan.windows[0]);
      if (row_text <= row_bytes_in_file / 6) {
        plan.rows_kept = true;
        // Each thread's share, with room for the estimate to fall short.
        const auto room = static_cast<std::size_t>(row_text + row_text / 2 + kRowPartBytes);
        for (TextBuffer& text : plan.row_texts)
          text = TextBuffer(room, TextBuffer::Pages::kLarge);
        plan.row_slices.resize((height + 64 * kBandsATake - 1) / (64 * kBandsATake));
        plan.parts = plan.column_parts;
      }
    } else if (!plan.edges) {
      plan.scanners.reserve(plan.threads);
      for (unsigned t = 0; t < plan.threads; ++t) {
        plan.scanners.emplace_back(mask, plan.how);
        plan.scanners.back().Reserve();
      }
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  }
}

ClueTextStream::~ClueTextStream() = default;

void ClueTextStream::WriteTo(const std::function<void(std::string_view)>& write) {
  Plan& plan = *plan_;
  if (plan.packed) plan.KeepColumnWords();
  // Each thread takes a free buffer and the next part to build, builds it,
  // and then, unless another thread is at it, hands out every part that is
  // ready in order, freeing their buffers. A buffer is always taken before
  // its part, so the part due next is either being handed out or being built
  // by a thread that holds a buffer: nothing waits in a circle.
  std::mutex lock;
  std::condition_variable freed;
  std::vector<TextBuffer*> free;
  for (TextBuffer& buffer : plan.buffers)
    free.push_back(&buffer);
  std::vector<TextBuffer*> ready(plan.parts, nullptr);
  std::size_t next = 0;
  std::size_t next_out = 0;
  bool handing_out = false;
  FirstFailure failure;
  OnThreads(plan.parts > 1 ? plan.threads : 1, [&](unsigned thread) {
    try {
      std::unique_lock<std::mutex> hold(lock);
      for (;;) {
        freed.wait(hold, [&] { return !free.empty() || failure.Failed() || next == plan.parts; });
        if (failure.Failed() || next == plan.parts) break;
        TextBuffer* text = free.back();
        free.pop_back();
        const std::size_t part = next++;
        hold.unlock();
        plan.Build(part, thread, *text);
        hold.lock();
        ready[part] = text;
        if (handing_out) continue;
        handing_out = true;
        while (next_out < plan.parts && ready[next_out] != nullptr && !failure.Failed()) {
          TextBuffer* done = std::exchange(ready[next_out], nullptr);
          hold.unlock();
          write(done->View());
          hold.lock();
          free.push_back(done);
          ++next_out;
          freed.notify_all();
        }
        handing_out = false;
      }
    } catch (...) {
      failure.Keep();
      std::lock_guard<std::mutex> hold(lock);
      freed.notify_all();
    }
  });
  failure.Rethrow();
  for (const Plan::RowSlice& slice : plan.row_slices)
    write(plan.row_texts[slice.thread].View().substr(slice.offset, slice.size));
}

}  // namespace nuvrel
