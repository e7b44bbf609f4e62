// The exact line solver as a dynamic program over placements. Each block is
// followed by one white cell, and the line by one virtual white cell, so that
// "block j starts at s" always means cells [s, s + length) black and cell
// s + length white. Two tables then say which split points a placement can
// pass through:
//   forward[j][i]:  cells [0, i) hold blocks 0..j-1, cell i-1 white;
//   backward[j][i]: cells [i, n + 1) hold blocks j..k-1.
// Block j can only start in a window as wide as the line's slack (its length
// less the blocks and their white cells), so row j of each table keeps just
// that window: the work is O((clue count + 1) x (slack + 1)) per line.
#include "solver/linesolver.h"

#include <algorithm>

#include "solver/linebits.h"

namespace nuvrel::solver {

bool LineSolver::Solve(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells) {
  if (cells.size() > kBitLineMax) return SolveByTable(clue, cells);
  work_ += cells.size() + clue.size() * (cells.size() / 64 + 1);
  return CellsSolve(clue, cells);
}

bool LineSolver::SolveByTable(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells) {
  // Known cells at the ends, up to their last white cell, hold whole blocks:
  // they are checked against the clue's first and last blocks and left out,
  // so a line that settles from its ends inwards costs less each time.
  const std::size_t n = cells.size();
  std::size_t lo = 0;
  std::size_t first = 0;
  {
    std::size_t run = 0;
    std::size_t j = 0;
    std::size_t p = 0;
    for (; p < n && cells[p] != kUnknown; ++p) {
      if (cells[p] == kBlack) {
        ++run;
        continue;
      }
      if (run > 0) {
        if (j == clue.size() || clue[j] != run) return false;
        ++j;
        run = 0;
      }
      lo = p + 1;
      first = j;
    }
    work_ += p;
    if (p == n) {
      // Every cell known: the line fits only its own blocks.
      if (run > 0) {
        if (j == clue.size() || clue[j] != run) return false;
        ++j;
      }
      return j == clue.size();
    }
  }
  std::size_t hi = n;
  std::size_t last = clue.size();
  {
    std::size_t run = 0;
    std::size_t j = clue.size();
    for (std::size_t p = n; p-- > lo && cells[p] != kUnknown;) {
      ++work_;
      if (cells[p] == kBlack) {
        ++run;
        continue;
      }
      if (run > 0) {
        if (j == first || clue[j - 1] != run) return false;
        --j;
        run = 0;
      }
      hi = p;
      last = j;
    }
  }
  return SolveSpan(clue.subspan(first, last - first), cells.subspan(lo, hi - lo));
}

bool LineSolver::SolveSpan(std::span<const std::uint32_t> clue, std::span<std::uint8_t> cells) {
  const std::size_t n = cells.size();
  const std::size_t k = clue.size();
  std::uint64_t total = 0;  // blocks and the white cell after each
  for (const std::uint32_t length : clue)
    total += std::uint64_t{length} + 1;
  if (total > n + 1) return false;
  const std::size_t slack = n + 1 - static_cast<std::size_t>(total);
  const std::size_t width = slack + 1;

  // min_prefix_[j]: the first cell block j can start at; row j of the tables
  // covers split points [min_prefix_[j], min_prefix_[j] + slack].
  min_prefix_.resize(k + 1);
  min_prefix_[0] = 0;
  for (std::size_t j = 0; j < k; ++j)
    min_prefix_[j + 1] = min_prefix_[j] + clue[j] + 1;

  whites_before_.resize(n + 1);
  whites_before_[0] = 0;
  for (std::size_t p = 0; p < n; ++p) {
    whites_before_[p + 1] = whites_before_[p] + (cells[p] == kWhite ? 1u : 0u);
  }
  // The virtual cell n is white; a block [s, s + length) never reaches it.
  const auto can_white = [&](std::size_t p) { return p >= n || cells[p] != kBlack; };
  const auto fits = [&](std::size_t s, std::size_t length) {
    return whites_before_[s + length] == whites_before_[s];
  };

  const std::size_t table = (k + 1) * width;
  forward_.resize(table);
  backward_.resize(table);
  work_ += 3 * table + 2 * n;
  const auto fw = [&](std::size_t j, std::size_t i) -> std::uint8_t& {
    return forward_[j * width + (i - min_prefix_[j])];
  };
  const auto bw = [&](std::size_t j, std::size_t i) -> std::uint8_t& {
    return backward_[j * width + (i - min_prefix_[j])];
  };

  for (std::size_t j = 0; j <= k; ++j) {
    const std::size_t first = min_prefix_[j];
    for (std::size_t i = first; i <= first + slack; ++i) {
      std::uint8_t ok = 0;
      if (i == 0) {
        ok = 1;  // only row 0 starts at split point 0
      } else if (can_white(i - 1)) {
        if (i > first && fw(j, i - 1)) {
          ok = 1;
        } else if (j > 0) {
          const std::size_t length = clue[j - 1];
          const std::size_t s = i - 1 - length;  // in row j - 1's window
          ok = fits(s, length) && fw(j - 1, s);
        }
      }
      fw(j, i) = ok;
    }
  }
  for (std::size_t j = k + 1; j-- > 0;) {
    const std::size_t first = min_prefix_[j];
    for (std::size_t i = first + slack + 1; i-- > first;) {
      std::uint8_t ok = 0;
      if (i == n + 1) {
        ok = j == k;
      } else {
        if (i < first + slack && can_white(i) && bw(j, i + 1)) {
          ok = 1;
        } else if (j < k) {
          const std::size_t length = clue[j];
          ok = fits(i, length) && can_white(i + length) && bw(j + 1, i + length + 1);
        }
      }
      bw(j, i) = ok;
    }
  }
  if (!bw(0, 0)) return false;

  white_ok_.assign(n, 0);
  black_cover_.assign(n + 1, 0);
  for (std::size_t j = 0; j <= k; ++j) {
    const std::size_t first = min_prefix_[j];
    for (std::size_t i = std::max<std::size_t>(first, 1); i <= first + slack && i <= n; ++i) {
      if (fw(j, i) && bw(j, i)) white_ok_[i - 1] = 1;
    }
    if (j == k) break;
    const std::size_t length = clue[j];
    for (std::size_t s = first; s <= first + slack; ++s) {
      if (fw(j, s) && fits(s, length) && can_white(s + length) && bw(j + 1, s + length + 1)) {
        ++black_cover_[s];
        --black_cover_[s + length];
      }
    }
  }
  std::int32_t cover = 0;
  for (std::size_t p = 0; p < n; ++p) {
    cover += black_cover_[p];
    if (cells[p] != kUnknown) continue;
    if (cover == 0) {
      cells[p] = kWhite;
    } else if (!white_ok_[p]) {
      cells[p] = kBlack;
    }
  }
  return true;
}

}  // namespace nuvrel::solver
