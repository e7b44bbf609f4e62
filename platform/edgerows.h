// A picture of long runs kept as the columns where each row changes colour,
// rather than a bit a pixel: a run-length drawing far larger than its file
// then costs memory and time in proportion to its runs, not its pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace nuvrel {

// Row r (in the order stored) is black from its first edge up to its second,
// from its third up to its fourth, and so on, and white elsewhere: its edges
// rise strictly, lie in [0, width] and are even in number.
struct EdgeRows {
  std::vector<std::uint32_t> edges;   // every row's edges, row after row
  std::vector<std::uint32_t> starts;  // row r's are [starts[r], starts[r + 1])
  bool top_down = false;              // stored rows run top to bottom

  std::span<const std::uint32_t> Stored(std::uint64_t r) const {
    return {edges.data() + starts[r], edges.data() + starts[r + 1]};
  }
};

// Walks the columns where a row differs from the one above it: calls
// starts(a, b) for each stretch [a, b) that is black in `below` and white in
// `above`, and ends(a, b) for each that is black in `above` and white in
// `below`, left to right.
template <typename Starts, typename Ends>
void ForEachChange(std::span<const std::uint32_t> above, std::span<const std::uint32_t> below,
                   Starts&& starts, Ends&& ends) {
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
