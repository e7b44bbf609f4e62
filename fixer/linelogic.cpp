// Line logic for the fixer. A full run lays down what each line decides
// from nothing (kept from the last change of its clue), then solves again,
// in the order they gained cells, the lines that the crossing lines told
// something, until none gains a cell; each solve is kept with the cells it
// decided.
//
// A try of a few flipped cells starts from that run instead. What a line
// solve decided stays true under the new clues when its line's clue is
// unchanged and every cell it was given was decided so; the others are
// taken away. Line logic's fixed point does not depend on the order the
// lines are solved in, and every cell kept is one the new clues' line
// logic decides too, so going on from the cells kept, with the lines whose
// last solve was taken away queued, reaches the same fixed point as a run
// from nothing. A flip mostly touches the part of the run after its lines'
// first use, about a third of the cells of a drawing.
//
// On a fix, most tries (undoing a change) take the picture back to about
// what line logic decides on the input, and cost nearly a run. What such a
// try decided is kept; a try of a picture a few cells from it starts from
// it instead, a bound from above, and when that leaves a cell open so
// does the try, at the cost of the lines where the pictures differ.
#include "fixer/linelogic.h"

#include <algorithm>
#include <limits>

#include "solver/solver.h"

namespace nuvrel::fixer {

LineLogic::LineLogic(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture)
    : width_(width),
      height_(height),
      picture_(picture.begin(), picture.end()),
      clues_(width + height),
      alone_(width + height),
      base_known_(picture.size(), 0),
      base_alone_(picture.size(), 0),
      known_(picture.size(), 0),
      changed_(width + height, 0),
      untrusted_(width + height, 0),
      last_untrusted_(width + height, 0),
      queue_(std::max<std::size_t>(width + height, 1)),
      queued_(width + height, 0) {
  differs_.assign(picture.size(), 0);
  check_line_.assign(width + height, 0);
  for (std::uint8_t& cell : picture_)
    cell = cell != 0;
  for (std::size_t line = 0; line < width_ + height_; ++line)
    Settle(line);
}

void LineLogic::Settle(std::size_t line) {
  const std::size_t length = LineLength(line);
  line_.resize(length);
  for (std::size_t i = 0; i < length; ++i)
    line_[i] = picture_[CellOf(line, i)];
  clues_[line] = solver::BlocksOf(line_);
  std::fill(line_.begin(), line_.end(), solver::kUnknown);
  // The picture fits its own clue, so the line solver always succeeds.
  solver_.Solve(clues_[line], line_);
  alone_[line].clear();
  for (std::size_t i = 0; i < length; ++i) {
    if (line_[i] != solver::kUnknown) alone_[line].push_back(static_cast<std::uint32_t>(i));
  }
}

void LineLogic::Log(std::size_t cell) {
  if (flip_log_.size() >= 4 * picture_.size() + 64) {
    flip_log_.clear();
    open_points_.clear();
    next_open_point_ = 0;
  }
  flip_log_.push_back(static_cast<std::uint32_t>(cell));
}

void LineLogic::Flip(std::size_t cell) {
  picture_[cell] ^= 1u;
  Log(cell);
  Settle(cell / width_);
  Settle(height_ + cell % width_);
  base_fresh_ = false;
}

void LineLogic::Flip(std::span<const std::size_t> cells) {
  for (const std::size_t cell : cells)
    Log(cell);
  FlipSettled(cells);
  base_fresh_ = false;
}

void LineLogic::FlipSettled(std::span<const std::size_t> cells) {
  for (const std::size_t cell : cells) {
    picture_[cell] ^= 1u;
    changed_[cell / width_] = 1;
    changed_[height_ + cell % width_] = 1;
  }
  for (const std::size_t cell : cells) {
    for (const std::size_t line : {cell / width_, height_ + cell % width_}) {
      if (!changed_[line]) continue;
      Settle(line);
      changed_[line] = 0;
    }
  }
}

void LineLogic::Enqueue(std::size_t line) {
  if (queued_[line]) return;
  queued_[line] = 1;
  queue_[(queue_head_ + queue_count_) % queue_.size()] = static_cast<std::uint32_t>(line);
  ++queue_count_;
}

void LineLogic::RecordOn(std::vector<std::uint32_t>& lines, std::vector<std::uint32_t>& ends,
                         std::vector<std::uint32_t>& cells) {
  lines.clear();
  ends.clear();
  cells.clear();
  record_lines_ = &lines;
  record_ends_ = &ends;
  record_cells_ = &cells;
}

std::size_t LineLogic::Propagate(std::vector<std::uint8_t>& known, bool record,
                                 std::vector<std::uint32_t>* log) {
  std::size_t decided = 0;
  while (queue_count_ > 0) {
    if (solve_budget_ == 0) {
      // Out of solves: the queue is dropped.
      for (; queue_count_ > 0; --queue_count_) {
        queued_[queue_[queue_head_]] = 0;
        queue_head_ = (queue_head_ + 1) % queue_.size();
      }
      break;
    }
    --solve_budget_;
    const std::size_t line = queue_[queue_head_];
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queue_count_;
    queued_[line] = 0;
    const std::size_t length = LineLength(line);
    // A row's cells one apart, a column's a row apart.
    const std::size_t first = CellOf(line, 0);
    const std::size_t step = line < height_ ? 1 : width_;
    line_.resize(length);
    std::size_t open = 0;
    for (std::size_t i = 0, cell = first; i < length; ++i, cell += step) {
      line_[i] = !known[cell] ? solver::kUnknown : picture_[cell] ? solver::kBlack : solver::kWhite;
      open += !known[cell];
    }
    work_ += length;
    // A whole line tells nothing; its solve still goes on the record, as
    // given its cells.
    if (open > 0) solver_.Solve(clues_[line], line_);
    for (std::size_t i = 0, cell = first; open > 0 && i < length; ++i, cell += step) {
      if (known[cell] || line_[i] == solver::kUnknown) continue;
      known[cell] = 1;
      ++decided;
      if (record) record_cells_->push_back(static_cast<std::uint32_t>(cell));
      if (log != nullptr) log->push_back(static_cast<std::uint32_t>(cell));
      Enqueue(line < height_ ? height_ + i : i);
    }
    if (record) {
      record_lines_->push_back(static_cast<std::uint32_t>(line));
      record_ends_->push_back(static_cast<std::uint32_t>(record_cells_->size()));
    }
  }
  return decided;
}

std::size_t LineLogic::Run() {
  // What each line decides alone. A cell only one of its two lines decided
  // tells the other line something new.
  std::fill(base_alone_.begin(), base_alone_.end(), 0);
  for (std::size_t line = 0; line < width_ + height_; ++line) {
    const std::uint8_t mark = line < height_ ? 1 : 2;
    for (const std::uint32_t i : alone_[line])
      base_alone_[CellOf(line, i)] |= mark;
  }
  std::size_t decided = 0;
  for (std::size_t cell = 0; cell < base_alone_.size(); ++cell) {
    const std::uint8_t mark = base_alone_[cell];
    base_known_[cell] = mark != 0;
    if (mark == 0) continue;
    ++decided;
    if (mark == 1) Enqueue(height_ + cell % width_);
    if (mark == 2) Enqueue(cell / width_);
  }
  work_ += 2 * base_alone_.size();
  RecordOn(trace_lines_, trace_ends_, trace_cells_);
  decided += Propagate(base_known_, true);
  pending_ = false;
  base_decided_ = decided;
  base_fresh_ = true;
  bound_known_ = base_known_;
  work_ += base_known_.size();
  return decided;
}

std::size_t LineLogic::Apply(std::span<const std::size_t> cells) {
  if (!pending_ || !base_fresh_ ||
      !std::equal(cells.begin(), cells.end(), pending_flips_.begin(), pending_flips_.end())) {
    Try(cells);
  }
  // The flips for good, and the clues of their lines.
  for (const std::size_t cell : cells) {
    picture_[cell] ^= 1u;
    Log(cell);
    changed_[cell / width_] = 1;
    changed_[height_ + cell % width_] = 1;
  }
  for (std::size_t line = 0; line < width_ + height_; ++line) {
    if (!changed_[line]) continue;
    Settle(line);
    // What a changed line decided alone is no longer alone: the Try took
    // it away unless the crossing line decides it alone too, and decided
    // again by a solve when it could.
    const std::uint8_t mark = line < height_ ? 1 : 2;
    for (std::size_t i = 0; i < LineLength(line); ++i)
      base_alone_[CellOf(line, i)] &= static_cast<std::uint8_t>(~mark);
    changed_[line] = 0;
  }
  // The kept run: its solves the Try kept, in order, then the Try's own.
  std::size_t kept_cells = 0;
  std::size_t kept = 0;
  std::size_t begin = 0;
  for (std::size_t solve = 0; solve < trace_lines_.size(); ++solve) {
    const std::size_t end = trace_ends_[solve];
    if (!gone_[solve]) {
      trace_lines_[kept] = trace_lines_[solve];
      for (std::size_t k = begin; k < end; ++k)
        trace_cells_[kept_cells++] = trace_cells_[k];
      trace_ends_[kept] = static_cast<std::uint32_t>(kept_cells);
      ++kept;
    }
    begin = end;
  }
  trace_lines_.resize(kept);
  trace_ends_.resize(kept);
  trace_cells_.resize(kept_cells);
  trace_lines_.insert(trace_lines_.end(), pending_lines_.begin(), pending_lines_.end());
  for (const std::uint32_t end : pending_ends_)
    trace_ends_.push_back(static_cast<std::uint32_t>(kept_cells + end));
  trace_cells_.insert(trace_cells_.end(), pending_cells_.begin(), pending_cells_.end());
  work_ += begin + 2 * known_.size();
  base_known_.swap(known_);
  bound_known_ = base_known_;
  base_decided_ = pending_decided_;
  base_fresh_ = true;
  pending_ = false;
  return base_decided_;
}

std::size_t LineLogic::Bound(std::size_t cell) {
  if (!base_fresh_) Run();
  const std::size_t row = cell / width_;
  const std::size_t column = height_ + cell % width_;
  picture_[cell] ^= 1u;
  Settle(row);
  Settle(column);
  // What each changed line decides alone joins the kept cells.
  bound_log_.clear();
  for (const std::size_t line : {row, column}) {
    for (const std::uint32_t i : alone_[line]) {
      const std::size_t at = CellOf(line, i);
      if (bound_known_[at]) continue;
      bound_known_[at] = 1;
      bound_log_.push_back(static_cast<std::uint32_t>(at));
      Enqueue(line < height_ ? height_ + i : i);
    }
  }
  Enqueue(row);
  Enqueue(column);
  Propagate(bound_known_, false, &bound_log_);
  const std::size_t decided = base_decided_ + bound_log_.size();
  for (const std::uint32_t at : bound_log_)
    bound_known_[at] = 0;
  work_ += bound_log_.size();
  picture_[cell] ^= 1u;
  Settle(row);
  Settle(column);
  return decided;
}

std::size_t LineLogic::Try(std::span<const std::size_t> cells) {
  if (!base_fresh_) Run();
  for (const std::size_t cell : cells) {
    picture_[cell] ^= 1u;
    changed_[cell / width_] = 1;
    changed_[height_ + cell % width_] = 1;
  }
  for (std::size_t line = 0; line < width_ + height_; ++line) {
    if (changed_[line]) Settle(line);
  }
  std::copy(base_known_.begin(), base_known_.end(), known_.begin());
  std::fill(untrusted_.begin(), untrusted_.end(), 0);
  work_ += 2 * known_.size() + width_ + height_;
  std::size_t decided = base_decided_;
  const auto take_away = [&](std::size_t cell) {
    known_[cell] = 0;
    --decided;
    ++untrusted_[cell / width_];
    ++untrusted_[height_ + cell % width_];
  };
  // From nothing: a cell stays when a line that decided it alone is
  // unchanged. Only cells of changed lines can lose all their lines.
  for (std::size_t line = 0; line < width_ + height_; ++line) {
    last_untrusted_[line] = changed_[line];
    if (!changed_[line]) continue;
    for (std::size_t i = 0; i < LineLength(line); ++i) {
      const std::size_t cell = CellOf(line, i);
      const std::uint8_t mark = base_alone_[cell];
      if (mark == 0 || !known_[cell]) continue;
      const bool row_gone = !(mark & 1) || changed_[cell / width_];
      const bool column_gone = !(mark & 2) || changed_[height_ + cell % width_];
      if (row_gone && column_gone) take_away(cell);
    }
  }
  // Then each solve of the run in order: taken away, with what it decided,
  // when its line changed or it was given a cell taken away.
  std::size_t begin = 0;
  gone_.resize(trace_lines_.size());
  for (std::size_t solve = 0; solve < trace_lines_.size(); ++solve) {
    const std::size_t line = trace_lines_[solve];
    const std::size_t end = trace_ends_[solve];
    const bool gone = changed_[line] || untrusted_[line] > 0;
    gone_[solve] = gone;
    last_untrusted_[line] = gone;
    if (gone) {
      for (std::size_t k = begin; k < end; ++k)
        take_away(trace_cells_[k]);
    }
    begin = end;
  }
  work_ += trace_lines_.size() + trace_cells_.size();
  for (std::size_t line = 0; line < width_ + height_; ++line) {
    if (last_untrusted_[line]) Enqueue(line);
  }
  RecordOn(pending_lines_, pending_ends_, pending_cells_);
  decided += Propagate(known_, true);
  work_ += pending_cells_.size();
  pending_ = true;
  pending_flips_.assign(cells.begin(), cells.end());
  pending_decided_ = decided;
  FlipSettled(cells);
  return decided;
}

void LineLogic::KeepOpen() {
  if (!pending_ || pending_decided_ == picture_.size()) return;
  constexpr std::size_t kOpenPoints = 4;
  if (open_points_.size() < kOpenPoints) open_points_.emplace_back();
  OpenPoint& point = open_points_[next_open_point_ % open_points_.size()];
  ++next_open_point_;
  point.known = known_;
  point.flips = pending_flips_;
  point.logged = flip_log_.size();
  point.decided = pending_decided_;
  work_ += known_.size();
}

bool LineLogic::ProvenOpen(std::span<const std::size_t> cells) {
  // Solving more lines than a quarter of the picture's is not worth it.
  const std::size_t most_lines = (width_ + height_) / 4 + 2;
  for (std::size_t k = 0; k < open_points_.size(); ++k) {
    // The latest first.
    OpenPoint& point =
        open_points_[(next_open_point_ + open_points_.size() - 1 - k) % open_points_.size()];
    if (point.logged > flip_log_.size()) continue;
    // The cells where the picture tried then and the one asked about now
    // differ: flipped an odd number of times in between.
    differing_.clear();
    const auto toggle = [&](std::size_t cell) {
      if (differs_[cell] == 0) differing_.push_back(static_cast<std::uint32_t>(cell));
      differs_[cell] ^= 1u;
    };
    for (const std::size_t cell : point.flips)
      toggle(cell);
    for (std::size_t at = point.logged; at < flip_log_.size(); ++at)
      toggle(flip_log_[at]);
    for (const std::size_t cell : cells)
      toggle(cell);
    work_ += differing_.size() + 1;
    check_lines_.clear();
    for (const std::uint32_t cell : differing_) {
      if (differs_[cell] == 0) continue;
      for (const std::size_t line : {cell / width_, height_ + cell % width_}) {
        if (check_line_[line]) continue;
        check_line_[line] = 1;
        check_lines_.push_back(static_cast<std::uint32_t>(line));
      }
    }
    bool proven = check_lines_.size() <= most_lines;
    if (proven) {
      // Line logic on the new picture from the kept cells, with the lines
      // where the pictures differ queued: the kept cells keep their colour
      // in the new picture only where it does not differ, so those that
      // differ go; the rest fits the new clues, so what line logic reaches
      // from it is at least what it reaches from nothing.
      FlipSettled(cells);
      std::vector<std::uint8_t>& known = point.known;
      bound_log_.clear();
      for (const std::uint32_t cell : differing_) {
        if (differs_[cell] != 0 && known[cell]) {
          known[cell] = 0;
          bound_log_.push_back(cell);
        }
      }
      const std::size_t taken = bound_log_.size();
      std::size_t decided = point.decided - taken;
      for (const std::uint32_t line : check_lines_)
        Enqueue(line);
      solve_budget_ = most_lines;
      decided += Propagate(known, false, &bound_log_);
      proven = solve_budget_ > 0 && decided < picture_.size();
      solve_budget_ = std::numeric_limits<std::size_t>::max();
      // The kept cells as they were, backwards: a cell taken away may have
      // been decided again.
      for (std::size_t k = bound_log_.size(); k-- > 0;)
        known[bound_log_[k]] = k < taken ? 1 : 0;
      work_ += bound_log_.size();
      FlipSettled(cells);
    }
    for (const std::uint32_t cell : differing_)
      differs_[cell] = 0;
    for (const std::uint32_t line : check_lines_)
      check_line_[line] = 0;
    if (proven) return true;
  }
  return false;
}

}  // namespace nuvrel::fixer
