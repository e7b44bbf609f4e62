// The whole-puzzle check: clue lists, and optionally the picture they were
// made from, in; a verdict out. The verdict tells a puzzle whose clues lead
// back to one picture by line logic alone from one that needs search, one
// with several solutions and one with none; when the caller's clock runs out
// first, the verdict is "unknown". No file access and no system calls: the
// caller brings the clues and a callable that says when time is up.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace nuvrel::solver {

// A puzzle as its clues: each column's block lengths from top to bottom, each
// row's from left to right. Lengths are at least 1; an empty list is a line
// without black cells.
struct Puzzle {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::vector<std::uint32_t>> columns;  // width of them
  std::vector<std::vector<std::uint32_t>> rows;     // height of them
};

enum class Verdict {
  kUniqueLineSolvable,  // line logic alone decides every cell
  kUniqueNeedsSearch,   // one solution, found only with probing or search
  kMultiple,            // two solutions found, both fitting every clue
  kNone,                // the clues contradict each other
  kUnknown,             // the time ran out first
};

// What the solver is doing, told at each look at the clock (for a progress
// line).
struct Progress {
  enum class Stage { kLineLogic, kProbing, kSearch };
  Stage stage = Stage::kLineLogic;
  std::uint64_t open = 0;       // cells no stage has fixed yet for every solution
  std::uint64_t solutions = 0;  // found so far (the goal counts as one)
  std::uint64_t dead_ends = 0;  // in the search
};

struct Options {
  // The picture the clues were made from, row-major, one byte a cell
  // (nonzero black), or empty. The question is then whether a solution
  // differing from it in at least one cell exists. A picture that does not
  // fit the clues is not used.
  std::span<const std::uint8_t> goal;
  // Asked now and then (after a bounded amount of work); returning true stops
  // the solver with kUnknown unless it already knows the verdict. With
  // `side_by_side`, asked from both of its threads.
  std::function<bool()> expired;
  // Called just before each call of `expired`, with what the solver is
  // doing (from one thread only, also with `side_by_side`); may be empty.
  std::function<void(const Progress&)> progress;
  // The work (cells of the line solver's tables and of the grid visited)
  // between two calls of `expired`: about 4 ms at the default.
  std::uint64_t work_between_looks = std::uint64_t{1} << 22;
  // Off: line logic and search only, no probing (for the benchmark).
  bool probing = true;
  // Off: the depth-first search instead of the one that learns from its
  // dead ends (for the benchmark and the tests that hold one against the
  // other).
  bool learning = true;
  // Runs its two callables at once (on two threads) and returns when both
  // have returned; given, the two searches run side by side and the first
  // to decide wins. The solver starts no thread itself. Empty: the
  // learning search alone.
  std::function<void(const std::function<void()>&, const std::function<void()>&)> side_by_side;
};

struct Result {
  Verdict verdict = Verdict::kUnknown;
  // Cells decided by line logic alone, before probing or search; 0 when it
  // finds that the clues contradict.
  std::uint64_t line_decided = 0;
  // Rounds of that line logic that decided cells: the first round solves
  // every line once, each later one, in turn, the lines that gained a cell
  // in the round before (a line already waiting is solved once, with all it
  // gained); the last round, which decides nothing, is not counted. 0 when
  // it finds that the clues contradict.
  std::uint64_t line_rounds = 0;
  std::uint64_t probes = 0;        // cells set one way to see what follows
  std::uint64_t search_steps = 0;  // choices made in the search
  std::uint64_t conflicts = 0;     // dead ends the search learnt from
  // The cells as line logic leaves them (kUnknown, kWhite, kBlack), row-major;
  // empty when the clues contradict.
  std::vector<std::uint8_t> line_state;
  // The solution found first (the goal when one was given), and for
  // kMultiple a second, different one; one byte a cell, 1 black, row-major.
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> second;
};

// Grids of this many cells or more are not taken on: their verdict is
// kUnknown.
inline constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 31;

// Settles the puzzle. A puzzle one of whose lines would need a line solver
// table of more than 64 Mi cells and more than 8 bytes a grid cell (a very
// long line with very many short clues) gets kUnknown at once. The puzzle
// must hold `width` columns and `height` rows
// (the readers see to it); its memory is a small multiple of the grid's cells
// and of its clues.
Result Solve(const Puzzle& puzzle, const Options& options = {});

// True when the picture (row-major, nonzero black) has exactly the puzzle's
// clues: what every solution the solver reports is checked against.
bool Fits(const Puzzle& puzzle, std::span<const std::uint8_t> picture);

// The block lengths of a line of cells (nonzero black).
std::vector<std::uint32_t> BlocksOf(std::span<const std::uint8_t> line);

// The puzzle of a picture of width x height cells (row-major, nonzero
// black): the blocks of its rows and of its columns.
Puzzle PuzzleOf(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> picture);

}  // namespace nuvrel::solver
