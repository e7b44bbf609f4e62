// Line logic on the clues of a picture that changes a cell at a time: how
// many cells the rows and columns, each settled in turn against its clue
// until nothing changes, decide. The fixer's measure of a picture, run
// thousands of times on pictures a few cells apart: each line's clue and
// what the line decides from nothing are kept, and a picture a few cells
// away from the last one run in full is run from what that run decided
// without using the changed lines. A try that leaves cells open can be
// kept, and proves cheaply that tries of pictures near it leave cells open
// too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/linesolver.h"

namespace nuvrel::fixer {

class LineLogic {
 public:
  // The picture, row-major, nonzero black; width x height cells, which the
  // caller has checked fit in memory and in 32-bit cell numbers.
  LineLogic(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture);

  std::size_t Width() const { return width_; }
  std::size_t Height() const { return height_; }
  // The picture as it is now, one byte a cell, 1 black.
  const std::vector<std::uint8_t>& Picture() const { return picture_; }

  // Flips a cell and works out its row's and its column's clues again.
  void Flip(std::size_t cell);
  // Flips the cells (all different) and works out the clue of each of
  // their lines once: a whole line flipped costs two line solves a cell
  // less than flipping its cells one by one.
  void Flip(std::span<const std::size_t> cells);

  // Line logic from nothing to its fixed point on the clues of the picture
  // as it is now: the number of cells it decides. Every cell it decides
  // takes the picture's colour, since the picture fits its own clues; Known
  // says which. The run is kept for Try.
  std::size_t Run();
  bool Known(std::size_t cell) const { return base_known_[cell] != 0; }

  // What Run would return on the picture with the cells (all different)
  // flipped; the picture, Known and the kept run stay as they were. Works
  // from the kept run (made first when the picture changed since).
  std::size_t Try(std::span<const std::size_t> cells);

  // Flips the cells (all different) for good and returns what Run would,
  // leaving a kept run that tries go on from. Works from the kept run as
  // Try does; right after a Try of the same cells, from what that Try did.
  std::size_t Apply(std::span<const std::size_t> cells);

  // At least what Try would return for the one cell flipped, at a cost that
  // grows with what the flip tells rather than with the picture: line logic
  // on the new clues from every cell the kept run decided (all of them
  // keep their colour in the flipped picture, so they fit the new clues,
  // and line logic from more known cells never ends with fewer). What the
  // old clues of the flipped cell's lines alone decided is kept too, hence
  // a bound and not the count.
  std::size_t Bound(std::size_t cell);

  // Keeps what the last Try decided, when it left a cell open, as a fixed
  // point of line logic on the picture it tried; only right after a Try.
  // A few are kept, the latest replacing the oldest.
  void KeepOpen();
  // True when a kept fixed point proves that line logic leaves a cell open
  // on the picture with the cells (all different) flipped, at a cost that
  // grows with where that picture differs from the one the point was kept
  // for rather than with the picture: line logic from the point's cells
  // (less those where the pictures differ), with the lines where they
  // differ queued. Every other line has the same clue and the same known
  // cells as at the fixed point, so tells nothing new; the cells started
  // from fit the new picture, so what is reached is at least what line
  // logic from nothing reaches, and a cell left open is open after the try.
  // Gives up (false) past a quarter of the lines' count of solves. False
  // says nothing: Try then tells.
  bool ProvenOpen(std::span<const std::size_t> cells);

  // Work done so far (line solver table cells and cells visited), for the
  // caller's clock.
  std::uint64_t Work() const { return work_ + solver_.Work(); }

 private:
  std::size_t LineLength(std::size_t line) const { return line < height_ ? width_ : height_; }
  std::size_t CellOf(std::size_t line, std::size_t i) const {
    return line < height_ ? line * width_ + i : i * width_ + (line - height_);
  }
  // The line's clue and what the line solver gives for it from nothing.
  void Settle(std::size_t line);
  // Flips the cells (all different) in the picture, without logging them,
  // and settles each of their lines once; leaves changed_ clear.
  void FlipSettled(std::span<const std::size_t> cells);
  void Enqueue(std::size_t line);
  // Solves the lines queued, and those they tell something, until none
  // gains a cell; `known` is marked as cells are decided. With `record`,
  // each solve goes on the kept run. Returns the cells decided.
  // With `log`, each cell decided is also put on it.
  std::size_t Propagate(std::vector<std::uint8_t>& known, bool record,
                        std::vector<std::uint32_t>* log = nullptr);
  // Empties the three and makes them Propagate's record.
  void RecordOn(std::vector<std::uint32_t>& lines, std::vector<std::uint32_t>& ends,
                std::vector<std::uint32_t>& cells);
  // Propagate's record: the trace, or the pending solves of a Try.
  std::vector<std::uint32_t>* record_lines_ = nullptr;
  std::vector<std::uint32_t>* record_ends_ = nullptr;
  std::vector<std::uint32_t>* record_cells_ = nullptr;

  std::size_t width_;
  std::size_t height_;
  std::vector<std::uint8_t> picture_;
  std::vector<std::vector<std::uint32_t>> clues_;  // rows, then columns
  std::vector<std::vector<std::uint32_t>> alone_;  // cells each line decides from nothing

  // The kept run: which cells it decided; which lines decided each from
  // nothing (1 its row, 2 its column, 3 both); then each solve of a line
  // in order, with the cells it decided.
  bool base_fresh_ = false;
  std::size_t base_decided_ = 0;
  std::vector<std::uint8_t> base_known_;
  std::vector<std::uint8_t> base_alone_;
  std::vector<std::uint32_t> trace_lines_;
  std::vector<std::uint32_t> trace_ends_;  // where each solve's cells end
  std::vector<std::uint32_t> trace_cells_;

  // Work memory of Try.
  std::vector<std::uint8_t> known_;
  std::vector<std::uint8_t> changed_;         // lines whose clue Try changed
  std::vector<std::uint32_t> untrusted_;      // cells of each line taken away so far
  std::vector<std::uint8_t> last_untrusted_;  // the line's last solve used them
  // What the last Try did, for Apply: the cells it flipped, the cells it
  // decided (in known_), which solves of the kept run it took away and the
  // solves it made after them.
  bool pending_ = false;
  std::vector<std::size_t> pending_flips_;
  std::size_t pending_decided_ = 0;
  std::vector<std::uint8_t> gone_;
  std::vector<std::uint32_t> pending_lines_;
  std::vector<std::uint32_t> pending_ends_;
  std::vector<std::uint32_t> pending_cells_;
  // Work memory of Bound: the kept run's cells, put back after each bound
  // from the cells it added.
  std::vector<std::uint8_t> bound_known_;
  std::vector<std::uint32_t> bound_log_;

  // The fixed points KeepOpen keeps: the known cells and how many, the
  // cells the try flipped, and where the log of flips for good stood.
  struct OpenPoint {
    std::vector<std::uint8_t> known;
    std::vector<std::size_t> flips;
    std::size_t logged = 0;
    std::size_t decided = 0;
  };
  // Appends a flip for good to the log; the fixed points are dropped when
  // the log grows past a few times the picture.
  void Log(std::size_t cell);
  std::vector<OpenPoint> open_points_;
  std::size_t next_open_point_ = 0;
  std::vector<std::uint32_t> flip_log_;
  // Work memory of ProvenOpen: the cells where the two pictures differ
  // (flipped an odd number of times), and their lines.
  std::vector<std::uint8_t> differs_;
  std::vector<std::uint32_t> differing_;
  std::vector<std::uint8_t> check_line_;
  std::vector<std::uint32_t> check_lines_;

  // Line solves Propagate may still make; it stops, dropping the queue, at
  // none.
  std::size_t solve_budget_ = static_cast<std::size_t>(-1);
  std::vector<std::uint32_t> queue_;  // a ring of the lines to solve again
  std::vector<std::uint8_t> queued_;
  std::size_t queue_head_ = 0;
  std::size_t queue_count_ = 0;
  std::vector<std::uint8_t> line_;
  solver::LineSolver solver_;
  std::uint64_t work_ = 0;
};

}  // namespace nuvrel::fixer
