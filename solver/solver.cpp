// The whole-puzzle check: propagation of the exact line solver over rows and
// columns with a queue of the lines that changed; a quick look, when a
// solution is known, for four cells that can trade colours; probing; and
// then a search: the one that learns from its dead ends (learning.h), asked
// for solutions until it has two or no more (side by side, two of them in
// different styles), or (for the benchmark, and for grids too large for its
// memory) a depth-first search, probing at its nodes, that stops at the
// second solution it meets in its one tree. Every
// assignment here goes on one trail, so undoing a probe or a search choice
// costs what it set and memory stays a small multiple of the grid.
#include "solver/solver.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>

#include "solver/learning.h"
#include "solver/linesolver.h"

namespace nuvrel::solver {

namespace {

// Line solver tables of this many cells are always allowed, whatever the
// grid's size.
constexpr std::uint64_t kTableCellsAlways = std::uint64_t{1} << 26;
// How far apart, in rows and in columns, the four cells of a trade may be.
constexpr std::int64_t kTradeReach = 8;
// The rows probed at a search node, from the first with an open cell: the
// whole grid at every node costs far more than it finds on large puzzles
// (bench/SOLVER.md).
constexpr std::size_t kProbeRows = 4;
// The search that learns keeps about a hundred bytes a cell (watch lists,
// reasons, activities) besides its clauses; larger grids are searched depth
// first, in a few bytes a cell. Grids this large that line logic and
// probing leave open are beyond either search in any case.
constexpr std::size_t kLearningCells = std::size_t{1} << 20;
// Up to this many cells two learning searches run side by side; larger
// grids keep the depth-first one beside the learning one, so that memory
// stays about a hundred bytes a cell.
constexpr std::size_t kTwoLearningCells = kLearningCells / 2;

bool SameBlocks(std::span<const std::uint32_t> clue, const std::vector<std::uint32_t>& blocks) {
  std::size_t b = 0;
  for (const std::uint32_t length : clue) {
    if (length == 0) continue;
    if (b == blocks.size() || blocks[b] != length) return false;
    ++b;
  }
  return b == blocks.size();
}

// The solutions a search has found: the first (the goal, when one is
// given), and a second that differs from it.
struct Solutions {
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> second;
};

// A search's clock: the work done is counted, and the caller's clock is
// looked at (and the progress told) once a fixed amount has been done since
// the last look. Once it says stop, it stays stopped; it also stops when a
// search beside this one has decided.
class Looks {
 public:
  Looks(const Options& options, std::function<Progress()> progress,
        const std::atomic<bool>* decided_beside = nullptr, bool tells = true)
      : options_(options),
        progress_(std::move(progress)),
        decided_beside_(decided_beside),
        next_(options.work_between_looks),
        tells_(tells) {}

  bool Tick(std::uint64_t work) {
    work_ += work;
    if (stopped_) return true;
    if (work_ < next_) return false;
    next_ = work_ + options_.work_between_looks;
    if (decided_beside_ != nullptr && decided_beside_->load(std::memory_order_relaxed)) {
      stopped_ = true;
      return true;
    }
    if (options_.progress && progress_ && tells_) options_.progress(progress_());
    if (options_.expired && options_.expired()) stopped_ = true;
    return stopped_;
  }
  bool Stopped() const { return stopped_; }
  // While another search runs beside this one: stop when it decides, and
  // leave the progress to it.
  void Beside(const std::atomic<bool>* decided) {
    decided_beside_ = decided;
    tells_ = decided == nullptr;
  }

 private:
  const Options& options_;
  const std::function<Progress()> progress_;
  const std::atomic<bool>* decided_beside_;
  std::uint64_t work_ = 0;
  std::uint64_t next_;
  bool tells_;
  bool stopped_ = false;
};

using TickFunction = std::function<bool(std::uint64_t)>;

class Engine {
 public:
  Engine(const Puzzle& puzzle, const Options& options);
  Result Run();

 private:
  enum class Outcome { kOk, kContradiction, kStopped };

  std::size_t LineLength(std::size_t line) const { return line < height_ ? width_ : height_; }
  std::size_t CellOf(std::size_t line, std::size_t i) const {
    return line < height_ ? line * width_ + i : i * width_ + (line - height_);
  }
  void Enqueue(std::size_t line);
  void ClearQueue();
  void Set(std::size_t cell, std::uint8_t value, std::size_t solved_line);
  void Undo(std::size_t mark);
  bool Tick(std::uint64_t work) { return looks_.Tick(work); }
  Outcome Propagate();
  bool Found();
  // A solution of a search, one byte a cell, added to what it found: true
  // once that makes two.
  bool Accept(std::vector<std::uint8_t> picture, Solutions& found, const TickFunction& tick) const;
  bool FindTrade(const std::vector<std::uint8_t>& picture, std::span<const std::uint8_t> open,
                 Solutions& found, const TickFunction& tick) const;
  // A cell to branch on and the value to try first.
  struct Branch {
    std::size_t cell = SIZE_MAX;
    std::uint8_t value = kUnknown;
  };
  Outcome Probe(Branch* best, std::size_t from, std::size_t to);
  Outcome Search(const Branch& root_branch);
  // The learning search's solutions into `found`, its clock its own (that
  // tells the progress when `tells`), stopped also when `decided_beside` is
  // set. `exchange`, shared with a search beside, is closed before the
  // search rules out a solution of its own.
  Outcome Learn(LearningSearch& search, Solutions& found, const std::atomic<bool>* decided_beside,
                bool tells = true, ClauseExchange* exchange = nullptr) const;
  // Two searches on the caller's two threads, the first to decide stopping
  // the other: the learning one, and beside it the learning one in another
  // style, or on grids too large for two of them the depth-first one.
  Outcome SideBySide(const Branch& best);
  // The result, with the solutions found.
  Result Finish();
  std::uint8_t Preferred(std::size_t cell) const;
  // The first open cell at or after `from` in reading order.
  std::size_t FirstOpen(std::size_t from) const;

  const Options& options_;
  std::size_t width_;
  std::size_t height_;
  std::size_t cells_count_;
  std::vector<std::vector<std::uint32_t>> clues_;  // rows, then columns
  std::vector<std::uint8_t> goal_;                 // 0 or 1 a cell, or empty
  std::vector<std::uint8_t> cells_;                // row-major
  std::vector<std::uint8_t> columns_;              // the same, column-major
  std::vector<std::uint32_t> trail_;
  std::vector<std::uint32_t> unknown_;  // unknown cells of each line
  std::size_t unknown_total_ = 0;
  std::vector<std::uint32_t> queue_;  // a ring of the lines to solve again
  std::vector<std::uint8_t> queued_;
  std::size_t queue_head_ = 0;
  std::size_t queue_count_ = 0;
  std::vector<std::uint8_t> line_;
  std::vector<std::uint8_t> seen_;  // a probe's first way, for Probe
  LineSolver line_solver_;
  Progress::Stage stage_ = Progress::Stage::kLineLogic;
  std::size_t probing_open_ = 0;
  Looks looks_;
  Solutions found_;  // by line logic, probing and the depth-first search
  TickFunction tick_;
  std::uint64_t rounds_ = 0;  // that decided cells, of every propagation so far
  Result result_;
};

Engine::Engine(const Puzzle& puzzle, const Options& options)
    : options_(options),
      width_(static_cast<std::size_t>(std::max(puzzle.width, 0))),
      height_(static_cast<std::size_t>(std::max(puzzle.height, 0))),
      cells_count_(width_ * height_),
      looks_(options,
             [this] {
               Progress progress;
               progress.stage = stage_;
               // While a cell is probed, the cells open before the probe.
               progress.open = stage_ == Progress::Stage::kProbing ? probing_open_ : unknown_total_;
               progress.solutions = !goal_.empty() || !found_.first.empty() ? 1 : 0;
               return progress;
             }),
      tick_([this](std::uint64_t work) { return Tick(work); }) {
  // Lengths of 0 say nothing and are dropped.
  clues_.reserve(height_ + width_);
  const auto add = [&](const std::vector<std::uint32_t>& clue) {
    std::vector<std::uint32_t>& kept = clues_.emplace_back();
    for (const std::uint32_t length : clue) {
      if (length != 0) kept.push_back(length);
    }
  };
  for (const auto& row : puzzle.rows)
    add(row);
  for (const auto& column : puzzle.columns)
    add(column);
  if (options.goal.size() == cells_count_ && Fits(puzzle, options.goal)) {
    goal_.resize(cells_count_);
    for (std::size_t c = 0; c < cells_count_; ++c)
      goal_[c] = options.goal[c] != 0;
  }
}

void Engine::Enqueue(std::size_t line) {
  if (queued_[line]) return;
  queued_[line] = 1;
  queue_[(queue_head_ + queue_count_) % queue_.size()] = static_cast<std::uint32_t>(line);
  ++queue_count_;
}

void Engine::ClearQueue() {
  while (queue_count_ > 0) {
    queued_[queue_[queue_head_]] = 0;
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queue_count_;
  }
}

void Engine::Set(std::size_t cell, std::uint8_t value, std::size_t solved_line) {
  cells_[cell] = value;
  columns_[(cell % width_) * height_ + cell / width_] = value;
  trail_.push_back(static_cast<std::uint32_t>(cell));
  const std::size_t row = cell / width_;
  const std::size_t column = height_ + cell % width_;
  --unknown_[row];
  --unknown_[column];
  --unknown_total_;
  if (row != solved_line) Enqueue(row);
  if (column != solved_line) Enqueue(column);
}

void Engine::Undo(std::size_t mark) {
  while (trail_.size() > mark) {
    const std::size_t cell = trail_.back();
    trail_.pop_back();
    cells_[cell] = kUnknown;
    columns_[(cell % width_) * height_ + cell / width_] = kUnknown;
    ++unknown_[cell / width_];
    ++unknown_[height_ + cell % width_];
    ++unknown_total_;
  }
}

Engine::Outcome Engine::Propagate() {
  // Rounds: the lines waiting when one starts; counted when they decided.
  std::size_t round_left = 0;
  std::size_t unknown_at_round = unknown_total_;
  while (queue_count_ > 0) {
    if (round_left == 0) {
      if (unknown_total_ < unknown_at_round) ++rounds_;
      unknown_at_round = unknown_total_;
      round_left = queue_count_;
    }
    --round_left;
    const std::size_t line = queue_[queue_head_];
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queue_count_;
    queued_[line] = 0;
    const std::size_t length = LineLength(line);
    // Rows are read from the cells, columns from their transposed copy:
    // both lie in a row of memory.
    const std::uint8_t* known = line < height_ ? cells_.data() + line * width_
                                               : columns_.data() + (line - height_) * height_;
    line_.assign(known, known + length);
    const std::uint64_t before = line_solver_.Work();
    if (!line_solver_.Solve(clues_[line], line_)) {
      ClearQueue();
      return Outcome::kContradiction;
    }
    for (std::size_t i = 0; i < length; ++i) {
      if (known[i] == kUnknown && line_[i] != kUnknown) Set(CellOf(line, i), line_[i], line);
    }
    if (Tick(line_solver_.Work() - before + length)) {
      ClearQueue();
      return Outcome::kStopped;
    }
  }
  if (unknown_total_ < unknown_at_round) ++rounds_;
  return Outcome::kOk;
}

// Called with every cell known and every line settled: a solution. Returns
// true once it makes two.
bool Engine::Found() {
  std::vector<std::uint8_t> picture(cells_count_);
  for (std::size_t c = 0; c < cells_count_; ++c)
    picture[c] = cells_[c] == kBlack;
  return Accept(std::move(picture), found_, tick_);
}

bool Engine::Accept(std::vector<std::uint8_t> picture, Solutions& found,
                    const TickFunction& tick) const {
  const std::vector<std::uint8_t>& known = goal_.empty() ? found.first : goal_;
  if (known.empty()) {
    // The first solution of clues without a goal: a trade of four of its
    // cells is a second one at once; otherwise the search goes on for one
    // that differs.
    found.first = std::move(picture);
    return FindTrade(found.first, result_.line_state, found, tick);
  }
  if (found.first.empty()) found.first = known;
  if (picture == known) return false;
  found.second = std::move(picture);
  return true;
}

std::uint8_t Engine::Preferred(std::size_t cell) const {
  // Against the goal, or the first solution found, first: a solution that
  // differs from it is the one sought.
  if (!goal_.empty()) return goal_[cell] ? kWhite : kBlack;
  if (!found_.first.empty()) return found_.first[cell] ? kWhite : kBlack;
  return kBlack;
}

std::size_t Engine::FirstOpen(std::size_t from) const {
  while (cells_[from] != kUnknown)
    ++from;
  return from;
}

// With a solution known (the goal, or the first found), four cells that are
// open in `open` (line logic's state), at the corners of a small rectangle,
// black on one diagonal and white on the other, whose colours can be traded
// without changing the runs of their two rows and two columns: a second
// solution at once, without search. Noise pictures are full of them.
bool Engine::FindTrade(const std::vector<std::uint8_t>& picture,
                       std::span<const std::uint8_t> open_state, Solutions& found,
                       const TickFunction& tick) const {
  if (open_state.size() != cells_count_) return false;
  const auto g = [&](std::int64_t x, std::int64_t y) {
    return picture[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
  };
  const auto open = [&](std::int64_t x, std::int64_t y) {
    return open_state[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] ==
           kUnknown;
  };
  // True when trading the colours of positions a < b (which differ) of a line
  // keeps its runs: the runs between the nearest white cells (or ends) that
  // enclose both positions are compared before and after.
  const auto keeps_runs = [](auto&& at, std::int64_t length, std::int64_t a, std::int64_t b) {
    std::int64_t lo = a - 1;
    while (lo >= 0 && at(lo))
      --lo;
    std::int64_t hi = b + 1;
    while (hi < length && at(hi))
      ++hi;
    std::int64_t run_old = 0;
    std::int64_t run_new = 0;
    std::vector<std::int64_t> old_runs;
    std::vector<std::int64_t> new_runs;
    for (std::int64_t i = lo + 1; i <= hi; ++i) {
      const bool in = i < hi;
      const bool old_black = in && at(i);
      const bool new_black = in && (i == a ? at(b) : i == b ? at(a) : at(i));
      if (old_black) {
        ++run_old;
      } else if (run_old > 0) {
        old_runs.push_back(run_old);
        run_old = 0;
      }
      if (new_black) {
        ++run_new;
      } else if (run_new > 0) {
        new_runs.push_back(run_new);
        run_new = 0;
      }
    }
    return old_runs == new_runs;
  };
  const auto w = static_cast<std::int64_t>(width_);
  const auto h = static_cast<std::int64_t>(height_);
  for (std::int64_t y1 = 0; y1 < h; ++y1) {
    if (tick(width_)) return false;
    for (std::int64_t x1 = 0; x1 < w; ++x1) {
      if (!open(x1, y1)) continue;
      for (std::int64_t y2 = y1 + 1; y2 < h && y2 <= y1 + kTradeReach; ++y2) {
        if (!open(x1, y2) || g(x1, y1) == g(x1, y2)) continue;
        for (std::int64_t x2 = x1 + 1; x2 < w && x2 <= x1 + kTradeReach; ++x2) {
          if (!open(x2, y1) || !open(x2, y2)) continue;
          if (g(x2, y1) != g(x1, y2) || g(x2, y2) != g(x1, y1)) continue;
          const auto row1 = [&](std::int64_t x) { return g(x, y1) != 0; };
          const auto row2 = [&](std::int64_t x) { return g(x, y2) != 0; };
          const auto column1 = [&](std::int64_t y) { return g(x1, y) != 0; };
          const auto column2 = [&](std::int64_t y) { return g(x2, y) != 0; };
          if (!keeps_runs(row1, w, x1, x2) || !keeps_runs(row2, w, x1, x2) ||
              !keeps_runs(column1, h, y1, y2) || !keeps_runs(column2, h, y1, y2)) {
            continue;
          }
          found.first = picture;
          found.second = picture;
          for (const auto& [x, y] : {std::pair{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}}) {
            std::uint8_t& cell =
                found.second[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
            cell = !cell;
          }
          return true;
        }
      }
    }
  }
  return false;
}

// Sets each open cell one way and then the other and propagates: a way that
// contradicts fixes the cell the other way, and what both ways agree on is
// fixed too. Rounds until a round fixes nothing. A probe that completes the
// grid is a solution, and may be the second. In the last round, which fixes
// nothing, every open cell is probed in the final state: `best` receives the
// one whose two ways fix the most cells together (the product of the two
// counts, so that a cell where both ways tell much wins over one where only
// one does), the cell on which a search branches best.
Engine::Outcome Engine::Probe(Branch* best, std::size_t from, std::size_t to) {
  seen_.resize(cells_count_, kUnknown);
  std::vector<std::uint32_t> seen_cells;
  std::vector<std::uint64_t> agreed;  // cell * 2 + 1 for black
  const auto forget = [&] {
    for (const std::uint32_t c : seen_cells)
      seen_[c] = kUnknown;
    seen_cells.clear();
  };
  bool changed = true;
  while (changed && unknown_total_ > 0) {
    changed = false;
    std::uint64_t best_score = 0;
    *best = Branch{};
    for (std::size_t cell = from; cell < to; ++cell) {
      if (cells_[cell] != kUnknown) continue;
      probing_open_ = unknown_total_;
      const std::uint8_t first = Preferred(cell);
      const std::uint8_t values[2] = {first, first == kBlack ? kWhite : kBlack};
      bool fails[2] = {false, false};
      std::uint64_t fixed[2] = {0, 0};
      agreed.clear();
      for (int k = 0; k < 2; ++k) {
        const std::size_t mark = trail_.size();
        ++result_.probes;
        Set(cell, values[k], SIZE_MAX);
        const Outcome outcome = Propagate();
        if (outcome == Outcome::kStopped) {
          Undo(mark);
          forget();
          return outcome;
        }
        fails[k] = outcome == Outcome::kContradiction;
        if (!fails[k]) {
          fixed[k] = trail_.size() - mark;
          if (unknown_total_ == 0 && Found()) {
            Undo(mark);
            forget();
            return Outcome::kOk;
          }
          for (std::size_t t = mark + 1; t < trail_.size(); ++t) {
            const std::uint32_t c = trail_[t];
            if (k == 0) {
              seen_[c] = cells_[c];
              seen_cells.push_back(c);
            } else if (seen_[c] == cells_[c]) {
              agreed.push_back(std::uint64_t{c} * 2 + (cells_[c] == kBlack ? 1 : 0));
            }
          }
        }
        Undo(mark);
      }
      forget();
      if (Tick(1)) return Outcome::kStopped;
      if (fails[0] && fails[1]) return Outcome::kContradiction;
      if (fails[0] || fails[1]) {
        Set(cell, fails[0] ? values[1] : values[0], SIZE_MAX);
      } else if (!agreed.empty()) {
        for (const std::uint64_t packed : agreed) {
          const auto c = static_cast<std::size_t>(packed / 2);
          if (cells_[c] == kUnknown) Set(c, packed % 2 ? kBlack : kWhite, SIZE_MAX);
        }
      } else {
        const std::uint64_t score = fixed[0] * fixed[1];
        if (score > best_score) {
          best_score = score;
          // Against a known solution first; without one, the way that fixes
          // fewer cells, which leaves more room for a solution.
          const bool known = !goal_.empty() || !found_.first.empty();
          *best = {cell, known || fixed[0] <= fixed[1] ? values[0] : values[1]};
        }
        continue;
      }
      changed = true;
      const Outcome outcome = Propagate();
      if (outcome != Outcome::kOk) return outcome;
      if (unknown_total_ == 0) {
        Found();
        return Outcome::kOk;
      }
    }
  }
  return Outcome::kOk;
}

// Depth-first search over the open cells, each choice followed by
// propagation and, when probing is on, by probing at the new node (a way of
// a cell that contradicts fixes the cell, so dead ends show early); the cell
// chosen is the one probing found most telling. Every solution under the
// root is met once in the tree, so the search stops at the second solution
// found, or when the choices run out with at most one.
Engine::Outcome Engine::Search(const Branch& root_branch) {
  struct Choice {
    std::size_t mark;
    std::size_t cell;
    std::uint8_t other;
    bool flipped;
  };
  std::vector<Choice> choices;
  Branch branch = root_branch;
  bool probed = branch.cell != SIZE_MAX;  // the root was probed by the caller
  for (;;) {
    bool dead_end = false;
    if (options_.probing && !probed && unknown_total_ > 0) {
      // The rows from the first open one on: where the next choices fall.
      const std::size_t from = FirstOpen(0) / width_ * width_;
      const Outcome outcome =
          Probe(&branch, from, std::min(cells_count_, from + kProbeRows * width_));
      if (!found_.second.empty()) return Outcome::kOk;
      if (outcome == Outcome::kStopped) return outcome;
      dead_end = outcome == Outcome::kContradiction;
    }
    probed = false;
    if (dead_end) {
      // Backtracked below.
    } else if (unknown_total_ == 0) {
      if (Found()) return Outcome::kOk;
      if (looks_.Stopped()) return Outcome::kStopped;
      dead_end = true;
    } else {
      if (!options_.probing || branch.cell >= cells_count_ || cells_[branch.cell] != kUnknown) {
        // Without probing, the first open cell in reading order: the rows
        // above it are then settled, so each column's line solver sees a
        // settled start and a wrong choice shows within a few rows.
        branch.cell = FirstOpen(choices.empty() || options_.probing ? 0 : choices.back().cell);
        branch.value = Preferred(branch.cell);
      }
      const std::uint8_t value = branch.value;
      choices.push_back({trail_.size(), branch.cell, value == kBlack ? kWhite : kBlack, false});
      ++result_.search_steps;
      Set(branch.cell, value, SIZE_MAX);
      const Outcome outcome = Propagate();
      if (outcome == Outcome::kStopped) return outcome;
      dead_end = outcome == Outcome::kContradiction;
      if (Tick(unknown_.size())) return Outcome::kStopped;
    }
    while (dead_end) {
      if (choices.empty()) return Outcome::kContradiction;  // no more solutions
      Choice& choice = choices.back();
      Undo(choice.mark);
      if (choice.flipped) {
        choices.pop_back();
        continue;
      }
      choice.flipped = true;
      ++result_.search_steps;
      Set(choice.cell, choice.other, SIZE_MAX);
      const Outcome outcome = Propagate();
      if (outcome == Outcome::kStopped) return outcome;
      dead_end = outcome == Outcome::kContradiction;
    }
  }
}
// The search with learning, from the cells line logic and probing fixed:
// solutions one at a time, each ruled out before the next is sought, until
// two are known or none is left. Reads the engine; what it finds goes into
// `found`, so that it can run beside the depth-first search.
Engine::Outcome Engine::Learn(LearningSearch& search, Solutions& found,
                              const std::atomic<bool>* decided_beside, bool tells,
                              ClauseExchange* exchange) const {
  Looks looks(
      options_,
      [&] {
        Progress progress;
        progress.stage = Progress::Stage::kSearch;
        progress.open = search.Open();
        progress.solutions = !goal_.empty() || !found.first.empty() ? 1 : 0;
        progress.dead_ends = search.Conflicts();
        return progress;
      },
      decided_beside, tells);
  const TickFunction tick = [&looks](std::uint64_t work) { return looks.Tick(work); };
  for (;;) {
    const std::vector<std::uint8_t>& known = goal_.empty() ? found.first : goal_;
    if (!known.empty()) {
      if (goal_.empty() && exchange != nullptr) exchange->Close();
      search.Forbid(known);
      search.Lean(known);
    }
    const LearningSearch::Status status = search.Next(tick);
    if (status == LearningSearch::Status::kStopped) return Outcome::kStopped;
    if (status == LearningSearch::Status::kExhausted) return Outcome::kContradiction;
    if (Accept(search.Solution(), found, tick)) return Outcome::kOk;
    if (looks.Stopped()) return Outcome::kStopped;
  }
}

Engine::Outcome Engine::SideBySide(const Branch& best) {
  std::atomic<bool> decided{false};
  // Which search decided first: 0 the one beside, 1 the learning one.
  std::atomic<int> first{-1};
  LearningSearch search(width_, height_, clues_, cells_);
  // Beside it, the same search in another style where two fit in memory:
  // the two seldom get stuck on the same puzzle. Above that, the
  // depth-first search, in a few bytes a cell.
  std::optional<LearningSearch> other;
  // Two learning searches hand each other their short learnt clauses
  // (bench/SOLVER.md).
  ClauseExchange exchange;
  if (cells_count_ <= kTwoLearningCells) {
    other.emplace(width_, height_, clues_, cells_, kSecondStyle);
    search.Share(&exchange, 1);
    other->Share(&exchange, 0);
  }
  Solutions learnt = found_;
  Solutions learnt_beside = found_;
  looks_.Beside(&decided);
  Outcome outcomes[2] = {Outcome::kStopped, Outcome::kStopped};
  std::exception_ptr failed[2];
  // Runs search `who`: the first to decide, or to fail, stops the other.
  const auto run = [&](int who, const auto& searching) {
    try {
      outcomes[who] = searching();
      if (outcomes[who] == Outcome::kStopped) return;
      int none = -1;
      first.compare_exchange_strong(none, who);
    } catch (...) {
      failed[who] = std::current_exception();
    }
    decided.store(true, std::memory_order_relaxed);
  };
  options_.side_by_side(
      [&] {
        run(0, [&] {
          return other ? Learn(*other, learnt_beside, &decided, false, &exchange) : Search(best);
        });
      },
      [&] { run(1, [&] { return Learn(search, learnt, &decided, true, &exchange); }); });
  looks_.Beside(nullptr);
  for (const std::exception_ptr& failure : failed) {
    if (failure) std::rethrow_exception(failure);
  }
  result_.conflicts = search.Conflicts();
  const int winner = first.load();
  if (winner == 1) {
    found_ = std::move(learnt);
    result_.search_steps = search.Decisions();
  } else if (winner == 0 && other) {
    found_ = std::move(learnt_beside);
    result_.search_steps = other->Decisions();
    result_.conflicts = other->Conflicts();
  }
  return winner < 0 ? Outcome::kStopped : outcomes[winner];
}

Result Engine::Run() {
  // The line solver's tables take (clues + 1) x (slack + 1) bytes for a
  // line; a puzzle whose longest table would pass a small multiple of the
  // grid is not taken on (one very long line with many short clues).
  std::uint64_t largest_table = 0;
  for (std::size_t line = 0; line < height_ + width_; ++line) {
    std::uint64_t total = 0;
    for (const std::uint32_t length : clues_[line])
      total += std::uint64_t{length} + 1;
    const std::uint64_t room = std::uint64_t{LineLength(line)} + 1;
    if (total > room) continue;  // contradicts; no table is made
    largest_table = std::max(largest_table, (clues_[line].size() + 1) * (room - total + 1));
  }
  if (largest_table > std::max<std::uint64_t>(kTableCellsAlways, 8 * std::uint64_t{cells_count_})) {
    return Finish();
  }
  cells_.assign(cells_count_, kUnknown);
  columns_.assign(cells_count_, kUnknown);
  trail_.reserve(cells_count_);
  unknown_.resize(height_ + width_);
  for (std::size_t line = 0; line < height_ + width_; ++line) {
    unknown_[line] = static_cast<std::uint32_t>(LineLength(line));
  }
  unknown_total_ = cells_count_;
  queue_.resize(std::max<std::size_t>(height_ + width_, 1));
  queued_.assign(height_ + width_, 0);
  // Lines without open cells that their clue fits need no look; a grid with
  // no cells still has lines to check when it has no rows or no columns.
  for (std::size_t line = 0; line < height_ + width_; ++line)
    Enqueue(line);

  Outcome outcome = Propagate();
  result_.line_decided = cells_count_ - unknown_total_;
  result_.line_rounds = rounds_;
  if (outcome == Outcome::kStopped) {
    result_.line_state = cells_;
    return Finish();
  }
  if (outcome == Outcome::kContradiction) {
    result_.line_decided = 0;
    result_.line_rounds = 0;
    result_.verdict = Verdict::kNone;
    return Finish();
  }
  result_.line_state = cells_;
  if (unknown_total_ == 0) {
    Found();
    result_.verdict = Verdict::kUniqueLineSolvable;
    return Finish();
  }
  if (!goal_.empty()) {
    if (FindTrade(goal_, cells_, found_, tick_)) {
      result_.verdict = Verdict::kMultiple;
      return Finish();
    }
    if (looks_.Stopped()) return Finish();
  }
  Branch best;
  if (options_.probing) {
    stage_ = Progress::Stage::kProbing;
    outcome = Probe(&best, 0, cells_count_);
    if (!found_.second.empty()) {
      result_.verdict = Verdict::kMultiple;
      return Finish();
    }
    if (outcome == Outcome::kStopped) return Finish();
    if (outcome == Outcome::kContradiction) {
      result_.verdict = Verdict::kNone;
      return Finish();
    }
    if (unknown_total_ == 0) {
      if (found_.first.empty()) found_.first = goal_;
      result_.verdict = Verdict::kUniqueNeedsSearch;
      return Finish();
    }
  }
  stage_ = Progress::Stage::kSearch;
  if (!options_.learning || cells_count_ > kLearningCells) {
    outcome = Search(best);
  } else if (options_.side_by_side) {
    outcome = SideBySide(best);
  } else {
    LearningSearch search(width_, height_, clues_, cells_);
    outcome = Learn(search, found_, nullptr);
    result_.search_steps = search.Decisions();
    result_.conflicts = search.Conflicts();
  }
  if (!found_.second.empty()) {
    result_.verdict = Verdict::kMultiple;
  } else if (outcome == Outcome::kStopped) {
    result_.verdict = Verdict::kUnknown;
  } else if (!goal_.empty()) {
    found_.first = goal_;
    result_.verdict = Verdict::kUniqueNeedsSearch;
  } else {
    result_.verdict = found_.first.empty() ? Verdict::kNone : Verdict::kUniqueNeedsSearch;
  }
  return Finish();
}

Result Engine::Finish() {
  result_.first = std::move(found_.first);
  result_.second = std::move(found_.second);
  return std::move(result_);
}

}  // namespace

std::vector<std::uint32_t> BlocksOf(std::span<const std::uint8_t> line) {
  std::vector<std::uint32_t> blocks;
  std::uint32_t run = 0;
  for (const std::uint8_t cell : line) {
    if (cell != 0) {
      ++run;
    } else if (run > 0) {
      blocks.push_back(run);
      run = 0;
    }
  }
  if (run > 0) blocks.push_back(run);
  return blocks;
}

bool Fits(const Puzzle& puzzle, std::span<const std::uint8_t> picture) {
  if (puzzle.width < 0 || puzzle.height < 0) return false;
  const auto width = static_cast<std::size_t>(puzzle.width);
  const auto height = static_cast<std::size_t>(puzzle.height);
  if (puzzle.columns.size() != width || puzzle.rows.size() != height ||
      picture.size() != width * height) {
    return false;
  }
  std::vector<std::uint8_t> line;
  for (std::size_t y = 0; y < height; ++y) {
    if (!SameBlocks(puzzle.rows[y], BlocksOf(picture.subspan(y * width, width)))) return false;
  }
  line.resize(height);
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t y = 0; y < height; ++y)
      line[y] = picture[y * width + x];
    if (!SameBlocks(puzzle.columns[x], BlocksOf(line))) return false;
  }
  return true;
}

Result Solve(const Puzzle& puzzle, const Options& options) {
  if (puzzle.width < 0 || puzzle.height < 0 ||
      puzzle.columns.size() != static_cast<std::size_t>(puzzle.width) ||
      puzzle.rows.size() != static_cast<std::size_t>(puzzle.height)) {
    Result result;
    result.verdict = Verdict::kNone;
    return result;
  }
  // The trail keeps cells as 32-bit numbers.
  if (static_cast<std::uint64_t>(puzzle.width) * static_cast<std::uint64_t>(puzzle.height) >=
      kMaxCells) {
    return Result{};
  }
  return Engine(puzzle, options).Run();
}

Puzzle PuzzleOf(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> picture) {
  Puzzle puzzle{width, height, {}, {}};
  const auto w = static_cast<std::size_t>(std::max(width, 0));
  const auto h = static_cast<std::size_t>(std::max(height, 0));
  std::vector<std::uint8_t> line(h);
  for (std::size_t x = 0; x < w; ++x) {
    for (std::size_t y = 0; y < h; ++y)
      line[y] = picture[y * w + x];
    puzzle.columns.push_back(BlocksOf(line));
  }
  for (std::size_t y = 0; y < h; ++y)
    puzzle.rows.push_back(BlocksOf(picture.subspan(y * w, w)));
  return puzzle;
}

}  // namespace nuvrel::solver
