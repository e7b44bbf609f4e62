// The fixer: from a picture whose clues line logic alone does not solve, a
// picture near it whose clues it does, so that the puzzle has one solution
// that a solver finds without guessing. By default the fix keeps the
// drawing's look (fixer/look.h): among the changes that keep it, the
// fewest; where none is found, the one that changes it least. On request,
// the fewest changes found whatever the look. A fix always exists (the
// picture all black, or all white when black cells must stay white), so
// only the clock stops the fixer without one. No file access and no system
// calls: the caller brings the picture and a callable that says when time
// is up; the same picture and options give the same answer when the time
// suffices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "solver/solver.h"

namespace nuvrel::fixer {

// Which changes are allowed.
enum class Keep {
  kNeither,  // cells may turn black or white
  kBlack,    // black cells stay black: white ones may turn black
  kWhite,    // white cells stay white: black ones may turn white
};

struct Options {
  Keep keep = Keep::kNeither;
  // The fewest changes found, whatever they do to the look.
  bool fewest = false;
  // Asked now and then (after a bounded amount of work); returning true
  // stops the work. A fix found by then is returned, else none.
  std::function<bool()> expired;
  // Asked with `expired`; once it returns true the search stops looking for
  // a good fix and takes the quick one: whole lines of the part line logic
  // leaves open made black (white when black cells must stay white) until
  // line logic solves the picture, then as many of those changes undone as
  // the time allows. Callers ask it well before `expired`.
  std::function<bool()> hurry;
  // The work (line solver table cells and grid cells visited) between two
  // calls of `expired`: about 4 ms at the default.
  std::uint64_t work_between_looks = std::uint64_t{1} << 22;
  // The work spent, once a fix is found, looking for one with fewer
  // changes: a fixed amount rather than a time, so that the answer does not
  // depend on the machine's speed.
  std::uint64_t polish_work = std::uint64_t{1} << 28;
};

struct Change {
  std::size_t cell;  // row-major
  bool black;        // the colour the cell takes
};

enum class Status {
  kUnchanged,  // line logic already solves the picture's clues
  kFixed,      // `picture` is a fix
  kStopped,    // the time ran out before a fix was found
};

struct Result {
  Status status = Status::kStopped;
  // The fixed picture (the input itself when unchanged), row-major, one byte
  // a cell, 1 black; empty without a fix.
  std::vector<std::uint8_t> picture;
  // The cells changed, in reading order.
  std::vector<Change> changes;
  // True when the time ran out while looking for a fix with fewer changes.
  bool polish_cut_short = false;
  // True when `hurry` cut the search short and whole lines were filled.
  bool hurried = false;
  // Pictures tried (runs of line logic).
  std::uint64_t tries = 0;
};

// Grids of this many cells or more are not taken on (kStopped): cells are
// numbered in 32 bits.
inline constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 31;

// Fixes the picture of width x height cells (row-major, nonzero black). A
// picture whose size does not match gets kStopped.
Result Fix(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> picture,
           const Options& options = {});

}  // namespace nuvrel::fixer
