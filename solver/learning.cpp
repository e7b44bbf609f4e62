// Conflict-driven clause learning over the grid's cells. Clauses (the ones
// learnt and the ones that rule pictures out) are watched by two literals;
// the rows and columns are propagated by the exact line solver, each to its
// fixed point, after the clauses. A cell the line solver fixes records only
// its line: when a conflict's analysis needs the reason, the line's cells
// known before it are cut down to a small set that still forces it (the
// line solver tells, with the cell set the other way, whether the set is
// infeasible). A cell's set is kept after the search backs out of it: when
// the same line forces the cell again and the set still holds, earlier on
// the trail, it serves again without asking the line solver (about half of
// the reasons asked for on the hardest puzzles). A dead end in a line is
// explained the same way. The analysis
// is the usual first unique implication point; decisions follow cell
// activity with saved phases, restarts follow the Luby sequence, and half
// of the learnt clauses of most literal blocks go at each clean-up.
#include "solver/learning.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "solver/linebits.h"
#include "solver/linesolver.h"

namespace nuvrel::solver {

namespace {

// A clause's activity is a float kept in its 32-bit header word. Copied
// bit for bit (std::bit_cast is missing from some standard libraries this
// builds with, the WebAssembly one among them).
float FloatOfBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
std::uint32_t BitsOfFloat(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A literal: cell * 2, and 1 for black.
using Lit = std::uint32_t;
constexpr Lit MakeLit(std::size_t cell, bool black) {
  return static_cast<Lit>(cell * 2 + (black ? 1 : 0));
}
constexpr std::size_t CellOf(Lit lit) {
  return lit >> 1;
}
constexpr Lit Not(Lit lit) {
  return lit ^ 1;
}

constexpr std::uint32_t kNoReason = 0xFFFFFFFFu;
constexpr std::uint32_t kLineReason = 0x80000000u;
constexpr double kClauseDecay = 0.999;
// Learnt clauses over this many decision levels or fewer, and units, are
// offered to a search beside: the ones that are kept at every clean-up.
constexpr std::uint32_t kSharedLbd = 2;
// Words a search offers at most, beyond which it offers no more: the
// exchange stays a small part of the two searches' memory.
constexpr std::size_t kSharedWords = std::size_t{1} << 22;

// Clauses lie one after another in one array of words: a header (the
// literal count; the literal block distance and the learnt and deleted
// flags; the activity) and then the literals, so that a look at a clause is
// one read of memory near its header. A clause is known by its header's
// place in the array.
constexpr std::uint32_t kHeader = 3;
constexpr std::uint32_t kLearnt = 1u << 30;
constexpr std::uint32_t kDeleted = 1u << 31;
constexpr std::uint32_t kLbdBits = kLearnt - 1;
// Clauses are known by 31-bit places.
constexpr std::size_t kMaxArena = std::size_t{1} << 30;

struct Watcher {
  std::uint32_t clause;
  Lit blocker;
};

// 1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, ...
std::uint64_t Luby(std::uint64_t i) {
  std::uint64_t size = 1;
  std::uint64_t power = 0;
  while (size < i + 1) {
    ++power;
    size = 2 * size + 1;
  }
  while (size - 1 != i) {
    size = (size - 1) / 2;
    --power;
    i %= size;
  }
  return std::uint64_t{1} << power;
}

}  // namespace

class LearningSearch::Impl {
 public:
  Impl(std::size_t width, std::size_t height, const std::vector<std::vector<std::uint32_t>>& clues,
       std::span<const std::uint8_t> root, const LearningStyle& style);
  void Forbid(std::span<const std::uint8_t> picture);
  void Lean(std::span<const std::uint8_t> picture);
  Status Next(const std::function<bool(std::uint64_t)>& tick);
  void Share(ClauseExchange* exchange, int who) {
    exchange_ = exchange;
    who_ = who;
  }
  std::uint64_t Open() const { return count_ - (levels_.empty() ? trail_.size() : levels_[0]); }

  std::vector<std::uint8_t> solution_;
  std::uint64_t decisions_ = 0;
  std::uint64_t conflicts_ = 0;

 private:
  struct Conflict {
    std::uint32_t clause = kNoReason;  // a clause all of whose literals are false
    std::uint32_t line = kNoReason;    // or a line that no placement fits
    bool Any() const { return clause != kNoReason || line != kNoReason; }
  };

  std::size_t LineLength(std::size_t line) const { return line < height_ ? width_ : height_; }
  std::size_t CellAt(std::size_t line, std::size_t i) const {
    return line < height_ ? line * width_ + i : i * width_ + (line - height_);
  }
  const std::uint8_t* LineCells(std::size_t line) const {
    return line < height_ ? cells_.data() + line * width_
                          : columns_.data() + (line - height_) * height_;
  }
  // 1 true, 0 false, 2 not yet known.
  int Value(Lit lit) const {
    const std::uint8_t cell = cells_[CellOf(lit)];
    if (cell == kUnknown) return 2;
    return (cell == kBlack) == ((lit & 1) != 0) ? 1 : 0;
  }
  std::uint32_t Level() const { return static_cast<std::uint32_t>(levels_.size()); }

  void Assign(Lit lit, std::uint32_t reason, std::size_t from_line);
  void Backtrack(std::uint32_t level);
  void EnqueueLine(std::size_t line);
  void ClearQueue();
  Conflict Propagate();
  // Runs the line solver on a line and assigns what it fixes; false when
  // no placement fits.
  bool SolveLine(std::size_t line);
  void Watch(std::uint32_t clause);
  std::uint32_t AddClause(std::vector<Lit> lits, bool learnt, std::uint32_t lbd);
  // True literals that force `lit` (true), or that make the conflict.
  const std::vector<Lit>& ReasonOf(Lit lit);
  // True when `lits`, the reason a line gave `cell` when it last took its
  // value, are all still true and were set before it: the line forces it
  // again from them, so they are its reason again without asking the line.
  bool StillExplains(std::size_t cell, const std::vector<Lit>& lits) const;
  void ConflictLiterals(const Conflict& conflict, std::vector<Lit>& out);
  // The line's cells known before trail position `before`, cut down to a
  // set that still leaves no placement once cell `flipped` (a position in
  // the line, or SIZE_MAX) takes the other value.
  void Explain(std::size_t line, std::size_t before, std::size_t flipped, std::vector<Lit>& out);
  // The same on a line the masks take.
  void ExplainBits(std::size_t line, std::size_t before, std::size_t flipped,
                   std::vector<Lit>& out);
  bool Infeasible(std::size_t line, const std::vector<std::uint8_t>& cells);
  // Drops runs of candidates while the rest still leaves no placement,
  // halving the run each pass: few tests when few cells matter. `set(i,
  // keep)` puts candidate i's cell back or takes it out of the line.
  template <typename Set, typename Test>
  void Minimize(Set set, Test infeasible);
  std::uint32_t Analyze(const Conflict& conflict, std::vector<Lit>& learnt);
  // True when `lit`'s reason follows from the cells marked seen (the learnt
  // clause's) and facts, through reasons at the levels in `levels` only.
  bool Redundant(Lit lit, std::uint32_t levels);
  void Bump(std::size_t cell);
  void BumpClause(std::uint32_t clause);
  Lit* LitsOf(std::uint32_t clause) { return arena_.data() + clause + kHeader; }
  std::uint32_t SizeOf(std::uint32_t clause) const { return arena_[clause]; }
  bool Learnt(std::uint32_t clause) const { return (arena_[clause + 1] & kLearnt) != 0; }
  std::uint32_t LbdOf(std::uint32_t clause) const { return arena_[clause + 1] & kLbdBits; }
  float ActivityOf(std::uint32_t clause) const { return FloatOfBits(arena_[clause + 2]); }
  void SetActivity(std::uint32_t clause, float a) { arena_[clause + 2] = BitsOfFloat(a); }
  void ReduceLearnt();
  // Adds the clauses the other search offered since the last look; at the
  // root level only.
  void TakeShared();
  std::size_t PickCell();

  // The heap of open cells by activity.
  bool Above(std::size_t a, std::size_t b) const { return activity_[a] > activity_[b]; }
  void HeapInsert(std::size_t cell);
  void HeapUp(std::size_t at);
  void HeapDown(std::size_t at);
  std::size_t HeapPop();

  std::size_t width_;
  std::size_t height_;
  std::size_t count_;
  const std::vector<std::vector<std::uint32_t>>& clues_;
  std::vector<std::uint8_t> cells_;    // row-major
  std::vector<std::uint8_t> columns_;  // column-major copy
  std::vector<LineBits> bits_;         // each line's cells, for lines the masks take
  std::vector<std::uint32_t> open_;    // the cells the root left open
  std::vector<std::uint32_t> level_;
  std::vector<std::uint32_t> position_;
  std::vector<std::uint32_t> reason_;
  std::vector<std::uint8_t> phase_;
  std::vector<Lit> trail_;
  std::vector<std::size_t> levels_;  // where each level starts on the trail
  std::size_t head_ = 0;             // the next trail literal for the clauses

  std::vector<std::uint32_t> arena_;
  std::vector<std::uint32_t> learnt_;          // the learnt clauses
  std::vector<std::vector<Watcher>> watches_;  // by the literal watched
  std::size_t learnt_limit_;                   // learnt clauses before a clean-up
  std::size_t arena_limit_;                    // words of clauses before a clean-up
  double clause_increment_ = 1;

  std::vector<std::uint32_t> queue_;  // a ring of the lines to solve again
  std::vector<std::uint8_t> queued_;
  std::size_t queue_head_ = 0;
  std::size_t queue_count_ = 0;

  std::vector<double> activity_;
  double increment_ = 1;
  std::vector<std::uint32_t> heap_;
  std::vector<std::uint32_t> heap_index_;  // UINT32_MAX when not in the heap

  std::vector<std::vector<Lit>> explained_;  // a line reason, once asked
  std::vector<std::uint8_t> has_explanation_;
  // For each cell, the line and value (line * 2, 1 for black) its kept
  // line reason was made for, or kNoReason: such a reason outlives the
  // cell's assignment and serves again when it still holds.
  std::vector<std::uint32_t> explained_line_;
  std::vector<Lit> scratch_;
  std::vector<Lit> stack_;
  std::vector<std::uint32_t> cleared_;
  std::vector<std::uint8_t> seen_;
  std::vector<std::uint8_t> line_;
  std::vector<std::uint8_t> trial_;
  std::vector<std::uint32_t> candidates_;
  std::vector<std::uint32_t> level_seen_;
  std::uint32_t level_stamp_ = 0;
  LineSolver line_solver_;
  std::uint64_t work_ = 0;

  ClauseExchange* exchange_ = nullptr;
  int who_ = 0;
  std::size_t taken_ = 0;  // where the next look at the exchange starts
  std::vector<std::uint32_t> incoming_;

  std::uint64_t restart_index_ = 0;
  const LearningStyle style_;
  std::uint64_t conflicts_to_restart_;
  bool exhausted_ = false;
};

LearningSearch::Impl::Impl(std::size_t width, std::size_t height,
                           const std::vector<std::vector<std::uint32_t>>& clues,
                           std::span<const std::uint8_t> root, const LearningStyle& style)
    : width_(width),
      height_(height),
      count_(width * height),
      clues_(clues),
      cells_(width * height, kUnknown),
      columns_(width * height, kUnknown),
      bits_(width + height),
      level_(width * height, 0),
      position_(width * height, 0),
      reason_(width * height, kNoReason),
      phase_(width * height, kWhite),
      watches_(2 * width * height),
      learnt_limit_(std::max<std::size_t>(2000, width * height / 2)),
      arena_limit_(std::max<std::size_t>(std::size_t{1} << 24, 16 * width * height)),
      queue_(std::max<std::size_t>(width + height, 1)),
      queued_(width + height, 0),
      activity_(width * height, 0),
      heap_index_(width * height, UINT32_MAX),
      explained_(width * height),
      has_explanation_(width * height, 0),
      explained_line_(width * height, kNoReason),
      seen_(width * height, 0),
      level_seen_(width * height + 1, 0),
      style_(style),
      conflicts_to_restart_(style.restart_unit) {
  trail_.reserve(count_);
  for (std::size_t cell = 0; cell < count_; ++cell) {
    if (root[cell] == kUnknown) {
      open_.push_back(static_cast<std::uint32_t>(cell));
      HeapInsert(cell);
    } else {
      Assign(MakeLit(cell, root[cell] == kBlack), kNoReason, SIZE_MAX);
    }
  }
  // Every line is solved once before the first choice, whatever the root.
  for (std::size_t line = 0; line < width + height; ++line)
    EnqueueLine(line);
  head_ = trail_.size();
}

void LearningSearch::Impl::ClearQueue() {
  while (queue_count_ > 0) {
    queued_[queue_[queue_head_]] = 0;
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queue_count_;
  }
}

void LearningSearch::Impl::EnqueueLine(std::size_t line) {
  if (queued_[line]) return;
  queued_[line] = 1;
  queue_[(queue_head_ + queue_count_) % queue_.size()] = static_cast<std::uint32_t>(line);
  ++queue_count_;
}

void LearningSearch::Impl::Assign(Lit lit, std::uint32_t reason, std::size_t from_line) {
  const std::size_t cell = CellOf(lit);
  const std::uint8_t value = (lit & 1) ? kBlack : kWhite;
  cells_[cell] = value;
  const std::size_t x = cell % width_;
  const std::size_t y = cell / width_;
  columns_[x * height_ + y] = value;
  if (width_ <= kBitLineMax) bits_[y].Set(x, value);
  if (height_ <= kBitLineMax) bits_[height_ + x].Set(y, value);
  level_[cell] = Level();
  position_[cell] = static_cast<std::uint32_t>(trail_.size());
  reason_[cell] = reason;
  trail_.push_back(lit);
  if (y != from_line) EnqueueLine(y);
  if (height_ + x != from_line) EnqueueLine(height_ + x);
}

void LearningSearch::Impl::Backtrack(std::uint32_t level) {
  if (Level() <= level) return;
  const std::size_t keep = levels_[level];
  while (trail_.size() > keep) {
    const std::size_t cell = CellOf(trail_.back());
    trail_.pop_back();
    phase_[cell] = cells_[cell];
    cells_[cell] = kUnknown;
    const std::size_t x = cell % width_;
    const std::size_t y = cell / width_;
    columns_[x * height_ + y] = kUnknown;
    if (width_ <= kBitLineMax) bits_[y].Clear(x);
    if (height_ <= kBitLineMax) bits_[height_ + x].Clear(y);
    reason_[cell] = kNoReason;
    has_explanation_[cell] = 0;
    HeapInsert(cell);
  }
  levels_.resize(level);
  head_ = std::min(head_, trail_.size());
  ClearQueue();
}

void LearningSearch::Impl::Watch(std::uint32_t clause) {
  const Lit* lits = LitsOf(clause);
  watches_[lits[0]].push_back({clause, lits[1]});
  watches_[lits[1]].push_back({clause, lits[0]});
}

std::uint32_t LearningSearch::Impl::AddClause(std::vector<Lit> lits, bool learnt,
                                              std::uint32_t lbd) {
  if (arena_.size() + kHeader + lits.size() > kMaxArena) throw std::bad_alloc();
  const auto clause = static_cast<std::uint32_t>(arena_.size());
  arena_.push_back(static_cast<std::uint32_t>(lits.size()));
  arena_.push_back(std::min(lbd, kLbdBits) | (learnt ? kLearnt : 0));
  arena_.push_back(BitsOfFloat(0.0f));
  arena_.insert(arena_.end(), lits.begin(), lits.end());
  if (learnt) learnt_.push_back(clause);
  Watch(clause);
  return clause;
}

LearningSearch::Impl::Conflict LearningSearch::Impl::Propagate() {
  for (;;) {
    while (head_ < trail_.size()) {
      const Lit falsified = Not(trail_[head_++]);
      std::vector<Watcher>& watchers = watches_[falsified];
      std::size_t kept = 0;
      std::size_t i = 0;
      work_ += watchers.size();
      for (; i < watchers.size(); ++i) {
        const Watcher watcher = watchers[i];
        if (Value(watcher.blocker) == 1) {
          watchers[kept++] = watcher;
          continue;
        }
        Lit* lits = LitsOf(watcher.clause);
        const std::uint32_t size = SizeOf(watcher.clause);
        if (lits[0] == falsified) std::swap(lits[0], lits[1]);
        const Lit other = lits[0];
        if (other != watcher.blocker && Value(other) == 1) {
          watchers[kept++] = {watcher.clause, other};
          continue;
        }
        bool moved = false;
        for (std::uint32_t k = 2; k < size; ++k) {
          if (Value(lits[k]) != 0) {
            std::swap(lits[1], lits[k]);
            watches_[lits[1]].push_back({watcher.clause, other});
            moved = true;
            break;
          }
        }
        if (moved) continue;
        watchers[kept++] = {watcher.clause, other};
        if (Value(other) == 0) {
          for (++i; i < watchers.size(); ++i)
            watchers[kept++] = watchers[i];
          watchers.resize(kept);
          head_ = trail_.size();
          Conflict conflict;
          conflict.clause = watcher.clause;
          return conflict;
        }
        Assign(other, watcher.clause, SIZE_MAX);
      }
      watchers.resize(kept);
    }
    if (queue_count_ == 0) return {};
    const std::size_t line = queue_[queue_head_];
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queue_count_;
    queued_[line] = 0;
    if (!SolveLine(line)) {
      ClearQueue();
      Conflict conflict;
      conflict.line = static_cast<std::uint32_t>(line);
      return conflict;
    }
  }
}

bool LearningSearch::Impl::SolveLine(std::size_t line) {
  const std::size_t length = LineLength(line);
  const std::uint32_t reason = kLineReason | static_cast<std::uint32_t>(line);
  if (length <= kBitLineMax) {
    LineBits known = bits_[line];
    work_ += length + clues_[line].size();
    if (!BitsSolve(clues_[line], length, known)) return false;
    const LineBits was = bits_[line];
    for (std::size_t w = 0; w * 64 < length; ++w) {
      for (int black = 0; black < 2; ++black) {
        std::uint64_t fresh =
            black ? known.black[w] & ~was.black[w] : known.white[w] & ~was.white[w];
        for (; fresh != 0; fresh &= fresh - 1) {
          const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(fresh));
          Assign(MakeLit(CellAt(line, i), black != 0), reason, line);
        }
      }
    }
    return true;
  }
  const std::uint8_t* known = LineCells(line);
  line_.assign(known, known + length);
  const std::uint64_t before = line_solver_.Work();
  const bool fits = line_solver_.Solve(clues_[line], line_);
  work_ += line_solver_.Work() - before + length;
  if (!fits) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (known[i] == kUnknown && line_[i] != kUnknown) {
      Assign(MakeLit(CellAt(line, i), line_[i] == kBlack), reason, line);
    }
  }
  return true;
}

bool LearningSearch::Impl::Infeasible(std::size_t line, const std::vector<std::uint8_t>& cells) {
  trial_ = cells;
  const std::uint64_t before = line_solver_.Work();
  const bool fits = line_solver_.Solve(clues_[line], trial_);
  work_ += line_solver_.Work() - before;
  return !fits;
}

void LearningSearch::Impl::Explain(std::size_t line, std::size_t before, std::size_t flipped,
                                   std::vector<Lit>& out) {
  out.clear();
  const std::size_t length = LineLength(line);
  const std::uint8_t* known = LineCells(line);
  // Cells fixed at the root are always true and stay in; the others may
  // go, the later ones first, so that a set from earlier choices wins.
  if (length <= kBitLineMax) {
    ExplainBits(line, before, flipped, out);
    return;
  }
  candidates_.clear();
  line_.assign(length, kUnknown);
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t cell = CellAt(line, i);
    if (known[i] == kUnknown || i == flipped || position_[cell] >= before) continue;
    if (level_[cell] > 0) candidates_.push_back(static_cast<std::uint32_t>(i));
    line_[i] = known[i];
  }
  if (flipped != SIZE_MAX) line_[flipped] = known[flipped] == kBlack ? kWhite : kBlack;
  std::sort(candidates_.begin(), candidates_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return position_[CellAt(line, a)] > position_[CellAt(line, b)];
  });
  Minimize([&](std::uint32_t i, bool keep) { line_[i] = keep ? known[i] : std::uint8_t{kUnknown}; },
           [&] { return Infeasible(line, line_); });
  for (const std::uint32_t i : candidates_)
    out.push_back(MakeLit(CellAt(line, i), known[i] == kBlack));
}

// Two sweeps of the masks' reason: the first may take out only the later
// half of the cells (by trail position), the second any, so that cells
// from earlier choices stay where the later ones can go. A sweep costs a
// few passes over the line, less than one test of the line's fit for each
// run of cells dropped.
void LearningSearch::Impl::ExplainBits(std::size_t line, std::size_t before, std::size_t flipped,
                                       std::vector<Lit>& out) {
  const std::size_t length = LineLength(line);
  const std::uint8_t* known = LineCells(line);
  LineBits bits;
  std::uint64_t loose[kLineWords] = {};
  candidates_.clear();
  for (std::size_t w = 0; w * 64 < length; ++w) {
    for (std::uint64_t set = bits_[line].white[w] | bits_[line].black[w]; set != 0;
         set &= set - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(set));
      const std::size_t cell = CellAt(line, i);
      if (i == flipped || position_[cell] >= before) continue;
      bits.Set(i, known[i]);
      if (level_[cell] == 0) continue;
      loose[w] |= std::uint64_t{1} << (i % 64);
      candidates_.push_back(position_[cell]);
    }
  }
  if (flipped != SIZE_MAX) bits.Set(flipped, known[flipped] == kBlack ? kWhite : kBlack);
  work_ += 2 * length;
  if (candidates_.size() > 2) {
    const auto middle = candidates_.begin() + static_cast<std::ptrdiff_t>(candidates_.size() / 2);
    std::nth_element(candidates_.begin(), middle, candidates_.end());
    std::uint64_t late[kLineWords] = {};
    for (std::size_t w = 0; w * 64 < length; ++w) {
      for (std::uint64_t set = loose[w]; set != 0; set &= set - 1) {
        const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(set));
        if (position_[CellAt(line, i)] >= *middle) late[w] |= std::uint64_t{1} << (i % 64);
      }
    }
    work_ += 2 * length;
    BitsReason(clues_[line], length, bits, late);
  }
  BitsReason(clues_[line], length, bits, loose);
  for (std::size_t w = 0; w * 64 < length; ++w) {
    for (std::uint64_t set = (bits.white[w] | bits.black[w]) & loose[w]; set != 0; set &= set - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(set));
      out.push_back(MakeLit(CellAt(line, i), known[i] == kBlack));
    }
  }
}

template <typename Set, typename Test>
void LearningSearch::Impl::Minimize(Set set, Test infeasible) {
  std::size_t run = candidates_.size();
  while (run > 0) {
    std::size_t at = 0;
    std::size_t kept = 0;
    while (at < candidates_.size()) {
      const std::size_t end = std::min(candidates_.size(), at + run);
      for (std::size_t k = at; k < end; ++k)
        set(candidates_[k], false);
      if (!infeasible()) {
        for (std::size_t k = at; k < end; ++k) {
          set(candidates_[k], true);
          candidates_[kept++] = candidates_[k];
        }
      }
      at = end;
    }
    candidates_.resize(kept);
    if (run == 1) break;
    run = (run + 1) / 2;
  }
}

const std::vector<Lit>& LearningSearch::Impl::ReasonOf(Lit lit) {
  const std::size_t cell = CellOf(lit);
  const std::uint32_t reason = reason_[cell];
  std::vector<Lit>& out = explained_[cell];
  if (has_explanation_[cell]) return out;
  if (reason & kLineReason) {
    const std::size_t line = reason & ~kLineReason;
    const auto made_for = static_cast<std::uint32_t>(line * 2 + (lit & 1));
    if (explained_line_[cell] != made_for || !StillExplains(cell, out)) {
      const std::size_t at = line < height_ ? cell % width_ : cell / width_;
      Explain(line, position_[cell], at, out);
      explained_line_[cell] = made_for;
    }
  } else {
    out.clear();
    const Lit* lits = LitsOf(reason);
    for (std::uint32_t k = 0; k < SizeOf(reason); ++k) {
      if (lits[k] != lit) out.push_back(Not(lits[k]));
    }
    BumpClause(reason);
    explained_line_[cell] = kNoReason;
  }
  has_explanation_[cell] = 1;
  return out;
}

bool LearningSearch::Impl::StillExplains(std::size_t cell, const std::vector<Lit>& lits) const {
  for (const Lit lit : lits) {
    if (Value(lit) != 1 || position_[CellOf(lit)] >= position_[cell]) return false;
  }
  return true;
}

void LearningSearch::Impl::ConflictLiterals(const Conflict& conflict, std::vector<Lit>& out) {
  out.clear();
  if (conflict.clause != kNoReason) {
    const Lit* lits = LitsOf(conflict.clause);
    for (std::uint32_t k = 0; k < SizeOf(conflict.clause); ++k)
      out.push_back(Not(lits[k]));
    BumpClause(conflict.clause);
  } else {
    Explain(conflict.line, trail_.size(), SIZE_MAX, out);
  }
}

void LearningSearch::Impl::Bump(std::size_t cell) {
  activity_[cell] += increment_;
  if (activity_[cell] > 1e100) {
    for (double& a : activity_)
      a *= 1e-100;
    increment_ *= 1e-100;
  }
  if (heap_index_[cell] != UINT32_MAX) HeapUp(heap_index_[cell]);
}

void LearningSearch::Impl::BumpClause(std::uint32_t clause) {
  if (!Learnt(clause)) return;
  SetActivity(clause, ActivityOf(clause) + static_cast<float>(clause_increment_));
  if (ActivityOf(clause) > 1e20f) {
    for (const std::uint32_t c : learnt_)
      SetActivity(c, ActivityOf(c) * 1e-20f);
    clause_increment_ *= 1e-20;
  }
}

bool LearningSearch::Impl::Redundant(Lit lit, std::uint32_t levels) {
  stack_.assign(1, lit);
  const std::size_t top = cleared_.size();
  while (!stack_.empty()) {
    const Lit p = stack_.back();
    stack_.pop_back();
    const std::vector<Lit>& antecedents = ReasonOf(p);
    for (std::size_t k = 0; k < antecedents.size(); ++k) {
      const Lit a = antecedents[k];
      const std::size_t cell = CellOf(a);
      if (seen_[cell] || level_[cell] == 0) continue;
      if (reason_[cell] != kNoReason && (levels & (1u << (level_[cell] & 31))) != 0) {
        seen_[cell] = 1;
        stack_.push_back(a);
        cleared_.push_back(static_cast<std::uint32_t>(cell));
      } else {
        for (std::size_t j = top; j < cleared_.size(); ++j)
          seen_[cleared_[j]] = 0;
        cleared_.resize(top);
        return false;
      }
    }
  }
  return true;
}

// The first unique implication point: the learnt clause's first literal is
// the one to assert after going back to the returned level.
std::uint32_t LearningSearch::Impl::Analyze(const Conflict& conflict, std::vector<Lit>& learnt) {
  learnt.assign(1, 0);
  std::size_t pending = 0;
  std::size_t index = trail_.size();
  ConflictLiterals(conflict, scratch_);
  const std::vector<Lit>* antecedents = &scratch_;
  Lit uip = 0;
  for (;;) {
    for (const Lit lit : *antecedents) {
      const std::size_t cell = CellOf(lit);
      if (seen_[cell] || level_[cell] == 0) continue;
      seen_[cell] = 1;
      Bump(cell);
      if (level_[cell] >= Level()) {
        ++pending;
      } else {
        learnt.push_back(Not(lit));
      }
    }
    do {
      --index;
    } while (!seen_[CellOf(trail_[index])]);
    uip = trail_[index];
    seen_[CellOf(uip)] = 0;
    if (--pending == 0) break;
    antecedents = &ReasonOf(uip);
  }
  learnt[0] = Not(uip);
  // A literal whose reason follows from the clause's other literals (or
  // from facts) is left out; a level no other literal has cannot be reached
  // that way, which the set of levels (a bit each, modulo 32) tells quickly.
  std::uint32_t levels = 0;
  for (std::size_t k = 1; k < learnt.size(); ++k)
    levels |= 1u << (level_[CellOf(learnt[k])] & 31);
  cleared_.clear();
  std::size_t kept = 1;
  for (std::size_t k = 1; k < learnt.size(); ++k) {
    const std::size_t cell = CellOf(learnt[k]);
    if (reason_[cell] == kNoReason || !Redundant(Not(learnt[k]), levels)) {
      learnt[kept++] = learnt[k];
    } else {
      cleared_.push_back(static_cast<std::uint32_t>(cell));
    }
  }
  learnt.resize(kept);
  for (std::size_t k = 1; k < learnt.size(); ++k)
    seen_[CellOf(learnt[k])] = 0;
  for (const std::uint32_t cell : cleared_)
    seen_[cell] = 0;
  std::uint32_t back = 0;
  for (std::size_t k = 1; k < learnt.size(); ++k) {
    if (level_[CellOf(learnt[k])] > back) {
      back = level_[CellOf(learnt[k])];
      std::swap(learnt[1], learnt[k]);
    }
  }
  increment_ /= style_.activity_decay;
  clause_increment_ /= kClauseDecay;
  return back;
}

// Drops the worse half of the learnt clauses (most literal blocks, then
// least active) that are no cell's reason now, keeping those of two blocks
// or fewer unless the clauses fill their room, and packs the array again:
// the watches are made anew and the reasons moved with their clauses.
void LearningSearch::Impl::ReduceLearnt() {
  const std::uint32_t keep_lbd = arena_.size() >= arena_limit_ ? 0 : 2;
  const auto is_reason = [&](std::uint32_t clause) {
    const std::size_t cell = CellOf(LitsOf(clause)[0]);
    return reason_[cell] == clause && Value(LitsOf(clause)[0]) == 1;
  };
  std::vector<std::uint32_t> doomed;
  for (const std::uint32_t clause : learnt_) {
    if (LbdOf(clause) > keep_lbd && !is_reason(clause)) doomed.push_back(clause);
  }
  std::sort(doomed.begin(), doomed.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (LbdOf(a) != LbdOf(b)) return LbdOf(a) > LbdOf(b);
    return ActivityOf(a) < ActivityOf(b);
  });
  doomed.resize(doomed.size() / 2);
  for (const std::uint32_t clause : doomed)
    arena_[clause + 1] |= kDeleted;

  std::vector<std::uint32_t> packed;
  packed.reserve(arena_.size());
  learnt_.clear();
  for (std::size_t clause = 0; clause < arena_.size();) {
    const std::size_t end = clause + kHeader + arena_[clause];
    if ((arena_[clause + 1] & kDeleted) == 0) {
      const auto moved = static_cast<std::uint32_t>(packed.size());
      const auto old = static_cast<std::uint32_t>(clause);
      if (is_reason(old)) reason_[CellOf(LitsOf(old)[0])] = moved;
      if (Learnt(old)) learnt_.push_back(moved);
      packed.insert(packed.end(), arena_.begin() + static_cast<std::ptrdiff_t>(clause),
                    arena_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    clause = end;
  }
  arena_ = std::move(packed);
  for (std::vector<Watcher>& watchers : watches_)
    watchers.clear();
  for (std::size_t clause = 0; clause < arena_.size(); clause += kHeader + arena_[clause]) {
    Watch(static_cast<std::uint32_t>(clause));
  }
  learnt_limit_ += learnt_limit_ / 10;
}

void LearningSearch::Impl::TakeShared() {
  incoming_.clear();
  exchange_->Take(who_, taken_, incoming_);
  std::vector<Lit> open;
  for (std::size_t at = 0; at < incoming_.size();) {
    const std::uint32_t size = incoming_[at++];
    open.clear();
    bool satisfied = false;
    for (std::uint32_t k = 0; k < size; ++k) {
      const Lit lit = incoming_[at + k];
      const int value = Value(lit);
      if (value == 1) satisfied = true;
      if (value == 2) open.push_back(lit);
    }
    at += size;
    if (satisfied) continue;
    if (open.empty()) {
      exhausted_ = true;  // what both share has no solution left
      return;
    }
    if (open.size() == 1) {
      Assign(open[0], kNoReason, SIZE_MAX);
    } else {
      AddClause(open, true, kSharedLbd);
    }
  }
}

void LearningSearch::Impl::HeapInsert(std::size_t cell) {
  if (heap_index_[cell] != UINT32_MAX) return;
  heap_index_[cell] = static_cast<std::uint32_t>(heap_.size());
  heap_.push_back(static_cast<std::uint32_t>(cell));
  HeapUp(heap_.size() - 1);
}

void LearningSearch::Impl::HeapUp(std::size_t at) {
  const std::uint32_t cell = heap_[at];
  while (at > 0) {
    const std::size_t parent = (at - 1) / 2;
    if (!Above(cell, heap_[parent])) break;
    heap_[at] = heap_[parent];
    heap_index_[heap_[at]] = static_cast<std::uint32_t>(at);
    at = parent;
  }
  heap_[at] = cell;
  heap_index_[cell] = static_cast<std::uint32_t>(at);
}

void LearningSearch::Impl::HeapDown(std::size_t at) {
  const std::uint32_t cell = heap_[at];
  for (;;) {
    std::size_t child = 2 * at + 1;
    if (child >= heap_.size()) break;
    if (child + 1 < heap_.size() && Above(heap_[child + 1], heap_[child])) ++child;
    if (!Above(heap_[child], cell)) break;
    heap_[at] = heap_[child];
    heap_index_[heap_[at]] = static_cast<std::uint32_t>(at);
    at = child;
  }
  heap_[at] = cell;
  heap_index_[cell] = static_cast<std::uint32_t>(at);
}

std::size_t LearningSearch::Impl::HeapPop() {
  const std::uint32_t top = heap_[0];
  heap_index_[top] = UINT32_MAX;
  const std::uint32_t last = heap_.back();
  heap_.pop_back();
  if (!heap_.empty()) {
    heap_[0] = last;
    heap_index_[last] = 0;
    HeapDown(0);
  }
  return top;
}

std::size_t LearningSearch::Impl::PickCell() {
  while (!heap_.empty()) {
    const std::size_t cell = HeapPop();
    if (cells_[cell] == kUnknown) return cell;
  }
  return SIZE_MAX;
}

void LearningSearch::Impl::Forbid(std::span<const std::uint8_t> picture) {
  Backtrack(0);
  std::vector<Lit> lits;
  for (const std::uint32_t cell : open_) {
    const Lit lit = MakeLit(cell, picture[cell] == 0);
    const int value = Value(lit);
    if (value == 1) return;  // fixed since: the picture is already ruled out
    if (value == 2) lits.push_back(lit);
  }
  if (lits.empty()) {
    exhausted_ = true;
  } else if (lits.size() == 1) {
    Assign(lits[0], kNoReason, SIZE_MAX);
  } else {
    AddClause(std::move(lits), false, 0);
  }
}

void LearningSearch::Impl::Lean(std::span<const std::uint8_t> picture) {
  for (const std::uint32_t cell : open_)
    phase_[cell] = picture[cell] ? kBlack : kWhite;
}

LearningSearch::Status LearningSearch::Impl::Next(const std::function<bool(std::uint64_t)>& tick) {
  if (exhausted_) return Status::kExhausted;
  std::vector<Lit> learnt;
  for (;;) {
    const Conflict conflict = Propagate();
    if (conflict.Any()) {
      ++conflicts_;
      if (Level() == 0) {
        exhausted_ = true;
        return Status::kExhausted;
      }
      const std::uint32_t back = Analyze(conflict, learnt);
      Backtrack(back);
      if (learnt.size() == 1) {
        Assign(learnt[0], kNoReason, SIZE_MAX);
        if (exchange_ != nullptr) exchange_->Offer(who_, learnt);
      } else {
        ++level_stamp_;
        std::uint32_t lbd = 0;
        for (const Lit lit : learnt) {
          std::uint32_t& stamp = level_seen_[level_[CellOf(lit)]];
          if (stamp != level_stamp_) {
            stamp = level_stamp_;
            ++lbd;
          }
        }
        const std::uint32_t index = AddClause(learnt, true, lbd);
        Assign(learnt[0], index, SIZE_MAX);
        if (exchange_ != nullptr && lbd <= kSharedLbd) exchange_->Offer(who_, learnt);
      }
      if (--conflicts_to_restart_ == 0) {
        conflicts_to_restart_ = style_.restart_unit * Luby(++restart_index_);
        Backtrack(0);
        if (exchange_ != nullptr) TakeShared();
        if (exhausted_) return Status::kExhausted;
      }
      if (learnt_.size() >= learnt_limit_ || arena_.size() >= arena_limit_) ReduceLearnt();
    }
    const std::uint64_t work = work_;
    work_ = 0;
    if (tick(work + 1)) return Status::kStopped;
    if (conflict.Any()) continue;
    const std::size_t cell = PickCell();
    if (cell == SIZE_MAX) {
      solution_.resize(count_);
      for (std::size_t c = 0; c < count_; ++c)
        solution_[c] = cells_[c] == kBlack;
      return Status::kSolution;
    }
    ++decisions_;
    levels_.push_back(trail_.size());
    Assign(MakeLit(cell, phase_[cell] == kBlack), kNoReason, SIZE_MAX);
  }
}

void ClauseExchange::Offer(int from, std::span<const std::uint32_t> literals) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::uint32_t>& offered = offered_[from];
  if (closed_ || offered.size() + literals.size() + 1 > kSharedWords) return;
  offered.push_back(static_cast<std::uint32_t>(literals.size()));
  offered.insert(offered.end(), literals.begin(), literals.end());
}

void ClauseExchange::Take(int to, std::size_t& cursor, std::vector<std::uint32_t>& out) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<std::uint32_t>& offered = offered_[1 - to];
  out.insert(out.end(), offered.begin() + static_cast<std::ptrdiff_t>(cursor), offered.end());
  cursor = offered.size();
}

void ClauseExchange::Close() {
  const std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
}

LearningSearch::LearningSearch(std::size_t width, std::size_t height,
                               const std::vector<std::vector<std::uint32_t>>& clues,
                               std::span<const std::uint8_t> root, const LearningStyle& style)
    : impl_(std::make_unique<Impl>(width, height, clues, root, style)) {}

LearningSearch::~LearningSearch() = default;

void LearningSearch::Forbid(std::span<const std::uint8_t> picture) {
  impl_->Forbid(picture);
}

void LearningSearch::Share(ClauseExchange* exchange, int who) {
  impl_->Share(exchange, who);
}

void LearningSearch::Lean(std::span<const std::uint8_t> picture) {
  impl_->Lean(picture);
}

LearningSearch::Status LearningSearch::Next(const std::function<bool(std::uint64_t)>& tick) {
  return impl_->Next(tick);
}

const std::vector<std::uint8_t>& LearningSearch::Solution() const {
  return impl_->solution_;
}

std::uint64_t LearningSearch::Decisions() const {
  return impl_->decisions_;
}

std::uint64_t LearningSearch::Conflicts() const {
  return impl_->conflicts_;
}

std::uint64_t LearningSearch::Open() const {
  return impl_->Open();
}

}  // namespace nuvrel::solver
