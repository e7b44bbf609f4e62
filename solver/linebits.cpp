// The placement dynamic program of the line solver with sets of positions
// as bit masks. Going left to right, "free" holds the positions where the
// next block may begin to be looked for (0 at first, and two past the end
// of each placed block: the block, then its white cell). Passing cells that
// may be white spreads those positions to the right with one addition (the
// carry runs along each stretch of such cells); the block's possible starts
// are then the spread positions where its cells may all be black and the
// cell after it may be white. The same pass on the mirrored line gives what
// the cells to the right allow, and a placement or a white cell is possible
// where both passes allow it. The masks are one word for lines of up to 62
// cells and two or four words for longer ones: the same code on a small
// fixed array of words.
#include "solver/linebits.h"

#include <algorithm>
#include <array>

namespace nuvrel::solver {

namespace {

// A set of positions: bit p of word p / 64.
template <std::size_t W>
struct Mask {
  std::array<std::uint64_t, W> word{};

  static Mask Low(std::size_t count) {  // positions [0, count)
    Mask m;
    for (std::size_t i = 0; i < W; ++i) {
      const std::size_t from = i * 64;
      m.word[i] = count >= from + 64 ? ~std::uint64_t{0}
                  : count > from     ? (std::uint64_t{1} << (count - from)) - 1
                                     : 0;
    }
    return m;
  }
  static Mask Bit(std::size_t p) {
    Mask m;
    m.word[p / 64] = std::uint64_t{1} << (p % 64);
    return m;
  }
  bool Any() const {
    std::uint64_t any = 0;
    for (const std::uint64_t w : word)
      any |= w;
    return any != 0;
  }
  Mask operator&(const Mask& o) const {
    Mask m;
    for (std::size_t i = 0; i < W; ++i)
      m.word[i] = word[i] & o.word[i];
    return m;
  }
  Mask operator|(const Mask& o) const {
    Mask m;
    for (std::size_t i = 0; i < W; ++i)
      m.word[i] = word[i] | o.word[i];
    return m;
  }
  Mask operator^(const Mask& o) const {
    Mask m;
    for (std::size_t i = 0; i < W; ++i)
      m.word[i] = word[i] ^ o.word[i];
    return m;
  }
  Mask operator~() const {
    Mask m;
    for (std::size_t i = 0; i < W; ++i)
      m.word[i] = ~word[i];
    return m;
  }
  Mask& operator|=(const Mask& o) { return *this = *this | o; }
  Mask& operator&=(const Mask& o) { return *this = *this & o; }
  Mask operator+(const Mask& o) const {
    Mask m;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < W; ++i) {
      const std::uint64_t sum = word[i] + o.word[i];
      const std::uint64_t out = sum + carry;
      carry = (sum < word[i]) | (out < sum);
      m.word[i] = out;
    }
    return m;
  }
  // The shifts move whole words first, a power of two of them at a step,
  // then bits, so that every word is named by a constant: the compiler
  // then keeps the masks in registers rather than in memory.
  Mask operator<<(std::size_t n) const {  // towards higher positions
    if (n >= 64 * W) return {};
    Mask m = *this;
    for (std::size_t step = 1; step < W; step *= 2) {
      if (((n / 64) & step) == 0) continue;
      for (std::size_t i = W; i-- > 0;)
        m.word[i] = i >= step ? m.word[i - step] : 0;
    }
    const std::size_t bits = n % 64;
    if (bits != 0) {
      for (std::size_t i = W; i-- > 1;)
        m.word[i] = (m.word[i] << bits) | (m.word[i - 1] >> (64 - bits));
      m.word[0] <<= bits;
    }
    return m;
  }
  Mask operator>>(std::size_t n) const {
    if (n >= 64 * W) return {};
    Mask m = *this;
    for (std::size_t step = 1; step < W; step *= 2) {
      if (((n / 64) & step) == 0) continue;
      for (std::size_t i = 0; i < W; ++i)
        m.word[i] = i + step < W ? m.word[i + step] : 0;
    }
    const std::size_t bits = n % 64;
    if (bits != 0) {
      for (std::size_t i = 0; i + 1 < W; ++i)
        m.word[i] = (m.word[i] >> bits) | (m.word[i + 1] << (64 - bits));
      m.word[W - 1] >>= bits;
    }
    return m;
  }
};

std::uint64_t MirrorWord(std::uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
  x = ((x >> 8) & 0x00FF00FF00FF00FFu) | ((x & 0x00FF00FF00FF00FFu) << 8);
  x = ((x >> 16) & 0x0000FFFF0000FFFFu) | ((x & 0x0000FFFF0000FFFFu) << 16);
  return (x >> 32) | (x << 32);
}

// Positions [0, length) in the opposite order.
template <std::size_t W>
Mask<W> Mirror(const Mask<W>& x, std::size_t length) {
  Mask<W> m;
  for (std::size_t i = 0; i < W; ++i)
    m.word[W - 1 - i] = MirrorWord(x.word[i]);
  return m >> (64 * W - length);
}

// `from` and every position reachable from one of them by passing cells of
// `pass`: adding a position to a stretch of set bits carries through the
// stretch and into the position after it.
template <std::size_t W>
Mask<W> Spread(const Mask<W>& from, const Mask<W>& pass) {
  return ((pass + (from & pass)) ^ pass) | from;
}

// The positions s whose cells [s, s + length) are all in `cells`.
template <std::size_t W>
Mask<W> RunsOf(Mask<W> cells, std::uint32_t length) {
  std::uint32_t have = 1;
  while (have < length) {
    const std::uint32_t step = std::min(have, length - have);
    cells &= cells >> step;
    have += step;
  }
  return cells;
}

// Every cell of a block of `length` starting at one of `starts`.
template <std::size_t W>
Mask<W> Cover(Mask<W> starts, std::uint32_t length) {
  std::uint32_t have = 1;
  while (have < length) {
    const std::uint32_t step = std::min(have, length - have);
    starts |= starts << step;
    have += step;
  }
  return starts;
}

bool TooLong(std::span<const std::uint32_t> clue, std::size_t length) {
  std::uint64_t total = 0;
  for (const std::uint32_t block : clue)
    total += std::uint64_t{block} + 1;
  return total > length + 1;
}

template <std::size_t W>
struct Known {
  Mask<W> white;
  Mask<W> black;
};

// The left-to-right pass: starts[j], the starts of block j that the cells
// up to its end allow; gaps[j], the cells before block j (after block j - 1)
// that may be white. False when no placement fits. With null arrays, only
// whether one fits.
template <std::size_t W>
bool Pass(std::span<const std::uint32_t> clue, std::size_t length, const Known<W>& known,
          Mask<W>* starts, Mask<W>* gaps) {
  const Mask<W> cells = Mask<W>::Low(length);
  const Mask<W> may_white = cells & ~known.black;
  const Mask<W> may_black = cells & ~known.white;
  Mask<W> free = Mask<W>::Bit(0);
  Mask<W> after;  // the white cell after the block before
  for (std::size_t j = 0; j < clue.size(); ++j) {
    const std::uint32_t block = clue[j];
    const Mask<W> reach = Spread(free, may_white);
    const Mask<W> at = reach & RunsOf(may_black, block) & ~(known.black >> block);
    if (!at.Any()) return false;
    if (starts != nullptr) {
      gaps[j] = (reach & may_white) | after;
      starts[j] = at;
      after = (at << block) & cells;
    }
    free = at << (block + 1);
  }
  const Mask<W> reach = Spread(free, may_white);
  if (gaps != nullptr) gaps[clue.size()] = (reach & may_white) | after;
  return (reach >> length).Any();
}

template <std::size_t W>
bool Solve(std::span<const std::uint32_t> clue, std::size_t length, Known<W>& known) {
  // A line of 64 W - 2 cells holds at most 32 W - 1 blocks.
  constexpr std::size_t kMaxBlocks = 32 * W;
  const std::size_t k = clue.size();
  if (length == 0) return k == 0;
  Mask<W> starts[kMaxBlocks];
  Mask<W> gaps[kMaxBlocks + 1];
  if (!Pass(clue, length, known, starts, gaps)) return false;
  std::uint32_t mirrored_clue[kMaxBlocks];
  std::reverse_copy(clue.begin(), clue.end(), mirrored_clue);
  const Known<W> mirrored{Mirror(known.white, length), Mirror(known.black, length)};
  Mask<W> mirrored_starts[kMaxBlocks];
  Mask<W> mirrored_gaps[kMaxBlocks + 1];
  if (!Pass<W>({mirrored_clue, k}, length, mirrored, mirrored_starts, mirrored_gaps)) {
    return false;
  }
  Mask<W> may_black;
  Mask<W> may_white;
  for (std::size_t j = 0; j <= k; ++j) {
    // Gap j has k - j blocks before it in the mirrored line.
    may_white |= gaps[j] & Mirror(mirrored_gaps[k - j], length);
    if (j == k) break;
    // A mirrored start s covers the cells that end at length - 1 - s.
    const Mask<W> both = starts[j] & (Mirror(mirrored_starts[k - 1 - j], length) >> (clue[j] - 1));
    may_black |= Cover(both, clue[j]);
  }
  const Mask<W> unknown = Mask<W>::Low(length) & ~(known.white | known.black);
  const Mask<W> white = unknown & ~may_black;
  const Mask<W> black = unknown & ~may_white;
  if ((white & black).Any()) return false;
  known.white |= white;
  known.black |= black;
  return true;
}

LineBits FromCells(std::span<const std::uint8_t> cells) {
  LineBits known;
  for (std::size_t p = 0; p < cells.size(); ++p) {
    if (cells[p] != kUnknown) known.Set(p, cells[p]);
  }
  return known;
}

// The masks in as many words as the line needs.
template <std::size_t W>
Known<W> Narrow(const LineBits& known) {
  Known<W> masks;
  std::copy_n(known.white, W, masks.white.word.begin());
  std::copy_n(known.black, W, masks.black.word.begin());
  return masks;
}

template <std::size_t W>
bool SolveIn(std::span<const std::uint32_t> clue, std::size_t length, LineBits& known) {
  Known<W> masks = Narrow<W>(known);
  if (!Solve<W>(clue, length, masks)) return false;
  std::copy_n(masks.white.word.begin(), W, known.white);
  std::copy_n(masks.black.word.begin(), W, known.black);
  return true;
}

}  // namespace

bool BitsFit(std::span<const std::uint32_t> clue, std::size_t length, const LineBits& known) {
  if (TooLong(clue, length)) return false;
  if (length <= 62) return Pass<1>(clue, length, Narrow<1>(known), nullptr, nullptr);
  if (length <= 126) return Pass<2>(clue, length, Narrow<2>(known), nullptr, nullptr);
  return Pass<4>(clue, length, Narrow<4>(known), nullptr, nullptr);
}

bool BitsSolve(std::span<const std::uint32_t> clue, std::size_t length, LineBits& known) {
  if (TooLong(clue, length)) return false;
  if (length <= 62) return SolveIn<1>(clue, length, known);
  if (length <= 126) return SolveIn<2>(clue, length, known);
  return SolveIn<4>(clue, length, known);
}

bool CellsFit(std::span<const std::uint32_t> clue, std::span<const std::uint8_t> cells) {
  return BitsFit(clue, cells.size(), FromCells(cells));
}

bool CellsSolve(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells) {
  LineBits known = FromCells(cells);
  if (!BitsSolve(clue, cells.size(), known)) return false;
  for (std::size_t p = 0; p < cells.size(); ++p) {
    if (cells[p] != kUnknown) continue;
    const std::uint64_t bit = std::uint64_t{1} << (p % 64);
    if (known.white[p / 64] & bit) cells[p] = kWhite;
    if (known.black[p / 64] & bit) cells[p] = kBlack;
  }
  return true;
}

}  // namespace nuvrel::solver
