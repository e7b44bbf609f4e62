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

// The clue as an automaton read one cell at a time: state s means the
// first s cells of the clue's tightest pattern (its blocks with one white
// cell between) are matched. A black cell moves on from a state inside a
// block; a white one moves on from the state just after a block and keeps
// a state where more white may follow (before the first block, after a
// block's white cell, after the last block). Sets of states are masks, and
// a cell is a shift by one. A clue that fits a line of L cells has at most
// L + 1 states.
template <std::size_t W>
struct Automaton {
  Mask<W> on_black;
  Mask<W> on_white;
  Mask<W> stay;
  std::size_t last = 0;  // every block matched

  explicit Automaton(std::span<const std::uint32_t> clue) {
    std::size_t s = 0;
    stay |= Mask<W>::Bit(0);
    for (std::size_t j = 0; j < clue.size(); ++j) {
      if (j > 0) {
        on_white |= Mask<W>::Bit(s++);
        stay |= Mask<W>::Bit(s);
      }
      for (std::uint32_t t = 0; t < clue[j]; ++t)
        on_black |= Mask<W>::Bit(s++);
    }
    stay |= Mask<W>::Bit(s);
    last = s;
  }
  Mask<W> Forward(const Mask<W>& from, bool may_white, bool may_black) const {
    Mask<W> to;
    if (may_black) to = (from & on_black) << 1;
    if (may_white) to |= ((from & on_white) << 1) | (from & stay);
    return to;
  }
  Mask<W> Backward(const Mask<W>& to, bool may_white, bool may_black) const {
    const Mask<W> moved = to >> 1;
    Mask<W> from;
    if (may_black) from = moved & on_black;
    if (may_white) from |= (moved & on_white) | (to & stay);
    return from;
  }
};

bool Has(std::span<const std::uint64_t> words, std::size_t p) {
  return (words[p / 64] >> (p % 64) & 1) != 0;
}

template <std::size_t W>
void Reason(std::span<const std::uint32_t> clue, std::size_t length, LineBits& known,
            std::span<const std::uint64_t, kLineWords> loose) {
  const Automaton<W> automaton(clue);
  // behind[i]: the states before cell i from which the cells as known lead
  // to the end.
  Mask<W> behind[64 * kLineWords];
  behind[length] = Mask<W>::Bit(automaton.last);
  for (std::size_t i = length; i-- > 0;) {
    behind[i] = automaton.Backward(behind[i + 1], !Has(known.black, i), !Has(known.white, i));
  }
  if ((behind[0] & Mask<W>::Bit(0)).Any()) return;
  // Going right, `ahead` holds the states the kept cells reach; it never
  // meets `behind`, so the kept cells and those to the right leave no
  // placement, and a cell goes when the states reached without it still
  // do not meet.
  Mask<W> ahead = Mask<W>::Bit(0);
  for (std::size_t i = 0; i < length; ++i) {
    const bool white = Has(known.white, i);
    const bool black = Has(known.black, i);
    if ((white || black) && Has(loose, i)) {
      const Mask<W> open = automaton.Forward(ahead, true, true);
      if (!(open & behind[i + 1]).Any()) {
        known.Clear(i);
        ahead = open;
        continue;
      }
    }
    ahead = automaton.Forward(ahead, !black, !white);
  }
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

void BitsReason(std::span<const std::uint32_t> clue, std::size_t length, LineBits& known,
                std::span<const std::uint64_t, kLineWords> loose) {
  if (TooLong(clue, length)) {
    // No cell is needed.
    for (std::size_t w = 0; w < kLineWords; ++w) {
      known.white[w] &= ~loose[w];
      known.black[w] &= ~loose[w];
    }
    return;
  }
  // The automaton's masks need as many words as it has states (one more
  // than its tightest pattern's length), which is often fewer than the
  // line's: a line of 80 cells with 20 blocks of 2 has 60 states.
  std::size_t states = clue.size();
  for (const std::uint32_t block : clue)
    states += block;
  if (states <= 64) return Reason<1>(clue, length, known, loose);
  if (states <= 128) return Reason<2>(clue, length, known, loose);
  Reason<4>(clue, length, known, loose);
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
