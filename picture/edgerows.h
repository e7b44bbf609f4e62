// A picture of long runs kept as the columns where each row changes colour,
// rather than a bit a pixel: a run-length drawing far larger than its file
// then costs memory and time in proportion to its runs, not its pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/pages.h"

namespace nuvrel {

// Row r (in the order stored) is black from its first edge up to its second,
// from its third up to its fourth, and so on, and white elsewhere: its edges
// rise strictly, lie in [0, width] and are even in number. The rows are
// written one after the other, edge by edge, into room taken when they are
// made, in pages that cost nothing until written.
class EdgeRows {
 public:
  EdgeRows() = default;
  // Room for `most_edges` edges of `rows` rows. Throws EOutOfMemory, also
  // when the counts pass what this process can hold.
  EdgeRows(std::uint64_t most_edges, std::uint64_t rows, bool top_down)
      : edges_(most_edges), starts_(rows + 1), most_(most_edges), top_down_(top_down) {}

  // Adds an edge to the row being written; false, adding nothing, when the
  // room is full.
  bool Push(std::uint32_t x) {
    if (count_ == most_) return false;
    edges_[count_++] = x;
    return true;
  }
  // Ends stored row r: the edges pushed since the row before it ended are
  // its own. Rows end in order.
  void EndRow(std::uint64_t r) { starts_[r + 1] = count_; }

  std::span<const std::uint32_t> Stored(std::uint64_t r) const {
    return {edges_.Data() + starts_[r], edges_.Data() + starts_[r + 1]};
  }
  bool TopDown() const { return top_down_; }  // stored rows run top to bottom
  std::uint64_t Count() const { return count_; }
  // Edges that can still be pushed.
  std::uint64_t Room() const { return most_ - count_; }

 private:
  PageArray<std::uint32_t> edges_;
  PageArray<std::uint64_t> starts_;  // row r's are [starts_[r], starts_[r + 1])
  std::uint64_t most_ = 0;
  std::uint64_t count_ = 0;
  bool top_down_ = false;
};

// Walks the columns where a row differs from the one above it: calls
// starts(a, b) for each stretch [a, b) that is black in `below` and white in
// `above`, and ends(a, b) for each that is black in `above` and white in
// `below`, left to right.
template <typename Starts, typename Ends>
void ForEachChange(std::span<const std::uint32_t> above, std::span<const std::uint32_t> below,
                   Starts&& starts, Ends&& ends) {
  // In a drawing, a row mostly has as many edges as the row above, each
  // near its fellow: when no two fellows' stretch reaches past the next
  // pair's, the k-th edges of the two rows bound the only stretch that can
  // differ around them, and the rows go pair by pair without merging.
  const std::size_t n = above.size();
  if (n == below.size()) {
    bool paired = true;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      paired &= std::max(above[k], below[k]) <= std::min(above[k + 1], below[k + 1]);
    }
    if (paired) {
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t a = above[k];
        const std::uint32_t b = below[k];
        if (a == b) continue;
        // An even edge turns its row black, an odd one white: `below` is
        // black between the two when it turns black first or white last.
        if ((k % 2 == 0) == (b < a)) {
          starts(std::min(a, b), std::max(a, b));
        } else {
          ends(std::min(a, b), std::max(a, b));
        }
      }
      return;
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  bool black_above = false;
  bool black_below = false;
  std::uint32_t from = 0;  // where the current stretch of change began
  while (i < above.size() || j < below.size()) {
    const std::uint32_t x =
        j == below.size() || (i < above.size() && above[i] < below[j]) ? above[i] : below[j];
    const bool was_start = black_below && !black_above;
    const bool was_end = black_above && !black_below;
    if (i < above.size() && above[i] == x) {
      black_above = !black_above;
      ++i;
    }
    if (j < below.size() && below[j] == x) {
      black_below = !black_below;
      ++j;
    }
    const bool is_start = black_below && !black_above;
    const bool is_end = black_above && !black_below;
    if (was_start && !is_start) starts(from, x);
    if (was_end && !is_end) ends(from, x);
    if ((is_start && !was_start) || (is_end && !was_end)) from = x;
  }
}

}  // namespace nuvrel
