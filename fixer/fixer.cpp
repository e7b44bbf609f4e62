// The fixer's search. Greedy first: from the picture, each step flips the
// allowed cell, in or next to the part line logic leaves open, after which
// line logic decides the most cells (on a tie, the one that brings an open
// line nearest to deciding cells from its clue alone, then at the edge of a
// shape and inside the open part, so that the drawing keeps its look),
// until line logic decides every cell. Each cell changes at most once. A cell's count is
// kept from the step it was worked out in and only worked out again when it
// comes to the top: a flip seldom makes another cell's flip tell more, so the
// old count bounds the new one, and most cells are not looked at again. On
// large pictures a cell enters with a bound on its count that costs what
// its flip tells rather than a try of the whole picture, and is tried in
// full only when the bound comes to the top.
// Then pruning: each change is undone when the picture stays solved without
// it (from 64 changes on, in runs that double while they succeed). Then
// polishing, for a fixed amount of work: pairs of the fix's changes
// are traded for one other cell; the greedy steps are taken again from each
// of the first flips that told most, for half of what is left; and smaller
// sets among the cells that told most are tried exhaustively.
//
// Keeping the look (the default), the greedy steps take only flips that
// keep it (a cell whose flip leaves the shapes and regions as they are, no
// black cell away from the input's ink, no black cell taken from a line one
// cell thin); when those run out it goes on with any flip. Pruning and
// polishing then take no change that moves the fix further from the
// input's look. When the caller hurries the search, or no flip is left,
// whole lines of the open part are filled: each makes its line solved
// alone, so a fix comes within one step a line.
#include "fixer/fixer.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <queue>
#include <utility>

#include "fixer/linelogic.h"
#include "fixer/look.h"

namespace nuvrel::fixer {

namespace {

class Fixer {
 public:
  Fixer(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture,
        const Options& options);
  Result Run();

 private:
  // True when the options let the cell take the other colour than the
  // input's.
  bool Allowed(std::size_t cell) const {
    switch (options_.keep) {
      case Keep::kBlack:
        return input_[cell] == 0;
      case Keep::kWhite:
        return input_[cell] != 0;
      case Keep::kNeither:
        break;
    }
    return true;
  }
  bool Changed(std::size_t cell) const { return logic_.Picture()[cell] != input_[cell]; }
  // True when a 4-neighbour has the other colour: flipping the cell moves
  // an edge of a shape rather than making a speck or a hole.
  bool OnEdge(std::size_t cell) const;
  // How much nearer the flip of the cell brings the nearer of its lines
  // that line logic leaves open to deciding a cell from its clue alone:
  // the ties of the greedy steps, most of all those that decide nothing on
  // a picture left wholly open, go to flips that make a line tell more.
  std::int32_t Progress(std::size_t cell) const;
  bool Expired();
  // True when the flip of the cell keeps the look of the picture as it is:
  // the shapes and regions stay, a cell turned black beside the input's
  // ink, a black cell of the input turned white only from a thick part.
  bool KeepsLook(std::size_t cell) const { return KeepsLookIn(logic_.Picture(), cell); }
  bool KeepsLookIn(std::span<const std::uint8_t> picture, std::size_t cell) const;
  // True when the cells' flips in turn each keep the look; the picture and
  // the line logic's kept run stay as they are.
  bool KeepLookInTurn(std::span<const std::size_t> cells);
  // Flips the cells in turn when each flip keeps the look; true when all
  // did, else the picture is left as it was.
  bool FlipKeepingLook(std::span<const std::size_t> cells);
  // Keeping the look, true when the picture keeps it now: each change of
  // the prune and the polish is then made only when it keeps it, so that
  // the fix stays a deformation of the drawing that no count can miss
  // (a stroke broken in one place and a hole closed in another leave the
  // counts as they were). Where the look is already lost, the counts'
  // distance may only fall.
  bool Strict() const { return look_ && LookDistance() == 0; }
  // How far the picture now is from the input's look.
  std::size_t LookDistance() const;
  // Flips the cells (all different), keeping the list of changes: a cell
  // flipped back is no longer a change.
  void ToggleAll(std::span<const std::size_t> cells);
  // Fills whole lines that line logic leaves open, black or white, until
  // it solves the picture; false only when the time ran out. Both ways
  // when the options allow both, the fix nearer the look kept.
  bool WholeLines();
  // Fills whole lines with the colour until line logic solves the picture;
  // false only when the time ran out.
  bool FillLines(std::uint8_t colour);
  // Line logic on the picture with the cells flipped; the picture is left
  // as it was. Returns the cells decided. Counted.
  std::size_t Try(std::span<const std::size_t> cells);
  // True when line logic solves the picture with the cell flipped. What a
  // try that leaves cells open decided is kept (LineLogic::KeepOpen), and
  // the next ones are first checked against it: undoing a change of a fix
  // mostly takes the picture back to about what line logic decided on the
  // input, the same for most changes, which a few line solves confirm.
  bool Solves(std::span<const std::size_t> cells);
  // Greedy steps from the picture as it is, with only flips that keep the
  // look when `look`. False when no flip was left or the time ran out or
  // the caller hurried.
  bool Greedy(bool look);
  void Prune();
  void Polish();
  static std::size_t Combinations(std::size_t pool, std::size_t depth, std::size_t cap);
  // Tries every set of `depth` cells from the top of the ranking, as many
  // as `tries` allows, on the input picture (the fix taken away); on success
  // the set becomes the fix.
  // A set fixes only when the look's distance is at most `most_distance`.
  bool Exhaustive(std::size_t depth, std::size_t tries, std::size_t most_distance);
  // Trades two changes of the fix for one other cell, near what undoing them
  // leaves open, when that still fixes the picture. True on a trade.
  bool TradeTwoForOne();
  // Makes the fix the cells given, from the input.
  void SetChanges(const std::vector<std::size_t>& cells);
  // The greedy steps again from each of the best-ranked first flips, while
  // the budget lasts; the smallest fix is kept.
  void Restarts();
  bool PolishBudgetLeft() const { return !hurried_ && logic_.Work() < polish_end_; }
  // The polish takes a fix `a` for the kept one `b` when it is closer to
  // the look (keeping it), or as close with fewer changes.
  bool Better(std::size_t a_distance, std::size_t a_size, std::size_t b_distance,
              std::size_t b_size) const {
    if (look_ && a_distance != b_distance) return a_distance < b_distance;
    return a_size < b_size;
  }

  std::size_t width_;
  std::size_t height_;
  std::size_t cells_;
  std::vector<std::uint8_t> input_;
  const Options& options_;
  LineLogic logic_;
  std::uint64_t next_look_;
  std::uint64_t polish_end_ = 0;
  bool stopped_ = false;
  bool hurried_ = false;
  bool look_;
  std::uint64_t tries_ = 0;
  std::vector<std::size_t> changes_;  // in the order made
  // Cells ranked by what their flip alone told in the greedy's first step,
  // the most first: where the polish looks.
  std::vector<std::size_t> ranked_;
  // The first greedy steps' first step from the input: each candidate's
  // gain (input_known_ 2) or a bound on it (1).
  std::vector<std::int64_t> input_gain_;
  // The greedy steps give up when the work reaches this.
  std::uint64_t greedy_end_ = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint8_t> input_known_;
  // Work memory of KeepLookInTurn.
  std::vector<std::uint8_t> scratch_;
  // Work memory of ToggleAll: the cells it flips, marked.
  std::vector<std::uint8_t> toggled_;
};

Fixer::Fixer(std::size_t width, std::size_t height, std::span<const std::uint8_t> picture,
             const Options& options)
    : width_(width),
      height_(height),
      cells_(width * height),
      input_(picture.begin(), picture.end()),
      options_(options),
      logic_(width, height, picture),
      next_look_(options.work_between_looks),
      look_(!options.fewest),
      toggled_(width * height, 0) {
  for (std::uint8_t& cell : input_)
    cell = cell != 0;
}

bool Fixer::OnEdge(std::size_t cell) const {
  const std::vector<std::uint8_t>& picture = logic_.Picture();
  const std::size_t x = cell % width_;
  const std::size_t y = cell / width_;
  const std::uint8_t colour = picture[cell];
  return (x > 0 && picture[cell - 1] != colour) ||
         (x + 1 < width_ && picture[cell + 1] != colour) ||
         (y > 0 && picture[cell - width_] != colour) ||
         (y + 1 < height_ && picture[cell + width_] != colour);
}

std::int32_t Fixer::Progress(std::size_t cell) const {
  const std::vector<std::uint8_t>& picture = logic_.Picture();
  // A line's distance from deciding a cell alone: its slack (the cells
  // its blocks and the gaps between them leave over) less its longest
  // block, plus one; none for an empty line. With `flipped`, for the line
  // with that cell of it flipped.
  const auto distance = [&](std::size_t first, std::size_t step, std::size_t length,
                            std::size_t flipped) {
    std::int64_t sum = 0;
    std::int64_t blocks = 0;
    std::int64_t longest = 0;
    std::int64_t run = 0;
    for (std::size_t i = 0, at = first; i <= length; ++i, at += step) {
      const bool black = i < length && ((picture[at] != 0) != (at == flipped));
      if (black) {
        ++run;
        continue;
      }
      if (run > 0) {
        sum += run;
        ++blocks;
        longest = std::max(longest, run);
      }
      run = 0;
    }
    if (blocks == 0) return std::int64_t{0};
    const std::int64_t slack = static_cast<std::int64_t>(length) - sum - (blocks - 1);
    return std::max<std::int64_t>(0, slack - longest + 1);
  };
  const std::size_t x = cell % width_;
  const std::size_t y = cell / width_;
  std::int64_t best = -static_cast<std::int64_t>(width_ + height_);
  const std::size_t lines[2][3] = {{y * width_, 1, width_}, {x, width_, height_}};
  for (const auto& [first, step, length] : lines) {
    bool open = false;
    for (std::size_t i = 0, at = first; i < length && !open; ++i, at += step)
      open = !logic_.Known(at);
    if (!open) continue;
    best =
        std::max(best, distance(first, step, length, cells_) - distance(first, step, length, cell));
  }
  return static_cast<std::int32_t>(best);
}

bool Fixer::Expired() {
  if (stopped_) return true;
  const std::uint64_t work = logic_.Work();
  if (work < next_look_) return false;
  next_look_ = work + options_.work_between_looks;
  stopped_ = options_.expired && options_.expired();
  if (!hurried_ && options_.hurry) hurried_ = options_.hurry();
  return stopped_;
}

bool Fixer::KeepsLookIn(std::span<const std::uint8_t> picture, std::size_t cell) const {
  if (!KeepsTopology(width_, height_, picture, cell)) return false;
  // Turning a cell black away from the input's ink makes a lone dot.
  if (picture[cell] == 0) return input_[cell] != 0 || NextToInk(width_, height_, input_, cell);
  if (input_[cell] == 0) return true;
  // A black cell of the input goes only from a part of the input two cells
  // thick (one of the 2 x 2 squares holding it all black there): thin lines
  // are thickened, not thinned, shortened or moved.
  const std::size_t x = cell % width_;
  const std::size_t y = cell / width_;
  const auto black = [&](std::size_t cx, std::size_t cy) {
    return cx < width_ && cy < height_ && input_[cy * width_ + cx] != 0;
  };
  for (const int dy : {-1, 1}) {
    for (const int dx : {-1, 1}) {
      const std::size_t nx = x + static_cast<std::size_t>(dx);
      const std::size_t ny = y + static_cast<std::size_t>(dy);
      if (black(nx, y) && black(x, ny) && black(nx, ny)) return true;
    }
  }
  return false;
}

bool Fixer::KeepLookInTurn(std::span<const std::size_t> cells) {
  scratch_ = logic_.Picture();
  for (const std::size_t cell : cells) {
    if (!KeepsLookIn(scratch_, cell)) return false;
    scratch_[cell] ^= 1u;
  }
  return true;
}

bool Fixer::FlipKeepingLook(std::span<const std::size_t> cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!KeepsLook(cells[i])) {
      while (i > 0)
        logic_.Flip(cells[--i]);
      return false;
    }
    logic_.Flip(cells[i]);
  }
  return true;
}

std::size_t Fixer::LookDistance() const {
  return CompareLook(width_, height_, input_, logic_.Picture()).Distance();
}

void Fixer::ToggleAll(std::span<const std::size_t> cells) {
  logic_.Flip(cells);
  // A cell flipped back to the input's colour leaves the list; the others
  // join it at its end.
  for (const std::size_t cell : cells)
    toggled_[cell] = 1;
  std::erase_if(changes_, [&](std::size_t cell) { return toggled_[cell] != 0; });
  for (const std::size_t cell : cells) {
    toggled_[cell] = 0;
    if (Changed(cell)) changes_.push_back(cell);
  }
}

bool Fixer::WholeLines() {
  // Lines are made all of one colour: a full or an empty line is solved by
  // its clue alone and, as the filling only adds (or only takes away) black
  // cells, stays so; each line filled solves one more. Which colour costs
  // less depends on the drawing: emptying the lines of sparse line art
  // costs its few black cells a line, filling them a whole line (on the
  // 300 x 350 snowflake icon, 6860 changes and no lone cell against 14291
  // changes, 6912 of them lone cells), while a dense knot of strokes costs
  // less filled. Unless the options rule one out, both are filled, the
  // colour most cells have first, and the fix nearer the look kept (then
  // the one with fewer changes).
  if (options_.keep != Keep::kNeither) return FillLines(options_.keep == Keep::kWhite ? 0 : 1);
  const std::size_t black = static_cast<std::size_t>(
      std::count(logic_.Picture().begin(), logic_.Picture().end(), std::uint8_t{1}));
  const std::uint8_t first = black * 2 > cells_ ? 1 : 0;
  const std::vector<std::size_t> start = changes_;
  if (!FillLines(first)) return false;
  const std::vector<std::size_t> filled = changes_;
  const std::size_t filled_distance = look_ ? LookDistance() : 0;
  SetChanges(start);
  if (FillLines(static_cast<std::uint8_t>(first ^ 1u)) &&
      Better(look_ ? LookDistance() : 0, changes_.size(), filled_distance, filled.size())) {
    return true;
  }
  SetChanges(filled);
  return true;
}

bool Fixer::FillLines(std::uint8_t colour) {
  // The open lines that take fewest changes are filled in batches of an
  // eighth of the lines filled so far, each batch followed by a run of line
  // logic, until it solves the picture; the last batch is then cut back by
  // halves to the fewest of its lines that still solve it. A run after
  // every line was a run of the whole picture a line: on 300 x 350 line
  // art, more than the time the caller leaves. Lines that line logic
  // solves after a batch are not filled, so the batches stay small enough
  // to fill few more lines than one at a time would.
  const std::size_t lines = width_ + height_;
  const auto length_of = [&](std::size_t line) { return line < height_ ? width_ : height_; };
  const auto cell_of = [&](std::size_t line, std::size_t i) {
    return line < height_ ? line * width_ + i : i * width_ + (line - height_);
  };
  std::vector<std::pair<std::size_t, std::size_t>> open;  // cost, line
  // The cells the batch's lines turn, line after line, and where each
  // line's cells end; a cell where two of them cross goes with the first.
  std::vector<std::size_t> turned;
  std::vector<std::size_t> ends;
  std::vector<std::uint8_t> in_batch(lines, 0);
  // The batch's lines filled now: its first `filled`.
  std::size_t filled = 0;
  // Fills the batch's first `count` lines and leaves the others as they
  // were before it, flipping the cells between at once, so that a line
  // crossing many of them has its clue worked out once.
  const auto fill_first = [&](std::size_t count) {
    const std::size_t from = std::min(count, filled);
    const std::size_t to = std::max(count, filled);
    filled = count;
    const std::size_t begin = from == 0 ? 0 : ends[from - 1];
    const std::size_t end = to == 0 ? 0 : ends[to - 1];
    if (begin == end) return;
    ToggleAll(std::span<const std::size_t>(turned).subspan(begin, end - begin));
  };
  std::size_t batch_size = 1;
  std::size_t lines_filled = 0;
  for (;;) {
    ++tries_;
    if (logic_.Run() == cells_) break;
    if (Expired()) return false;
    open.clear();
    const std::vector<std::uint8_t>& picture = logic_.Picture();
    for (std::size_t line = 0; line < lines; ++line) {
      bool any_open = false;
      std::size_t cost = 0;
      for (std::size_t i = 0; i < length_of(line); ++i) {
        const std::size_t cell = cell_of(line, i);
        any_open = any_open || !logic_.Known(cell);
        cost += picture[cell] != colour;
      }
      if (any_open) open.emplace_back(cost, line);
    }
    const std::size_t take = std::min(batch_size, open.size());
    std::partial_sort(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(take), open.end());
    turned.clear();
    ends.clear();
    for (std::size_t k = 0; k < take; ++k) {
      const std::size_t line = open[k].second;
      for (std::size_t i = 0; i < length_of(line); ++i) {
        const std::size_t crossing = line < height_ ? height_ + i : i;
        if (picture[cell_of(line, i)] != colour && !in_batch[crossing])
          turned.push_back(cell_of(line, i));
      }
      ends.push_back(turned.size());
      in_batch[line] = 1;
    }
    for (std::size_t k = 0; k < take; ++k)
      in_batch[open[k].second] = 0;
    filled = 0;
    fill_first(take);
    lines_filled += take;
    batch_size = 1 + lines_filled / 8;
  }
  // The batch's first `solved` lines solve the picture and its first
  // `unsolved` do not (the run before the batch did not).
  std::size_t solved = ends.size();
  std::size_t unsolved = 0;
  while (solved - unsolved > 1 && !Expired()) {
    const std::size_t middle = unsolved + (solved - unsolved) / 2;
    fill_first(middle);
    ++tries_;
    if (logic_.Run() == cells_) {
      solved = middle;
    } else {
      unsolved = middle;
    }
  }
  fill_first(solved);
  return true;
}

std::size_t Fixer::Try(std::span<const std::size_t> cells) {
  ++tries_;
  return logic_.Try(cells);
}

bool Fixer::Solves(std::span<const std::size_t> cells) {
  if (logic_.ProvenOpen(cells)) return false;
  if (Try(cells) == cells_) return true;
  logic_.KeepOpen();
  return false;
}

bool Fixer::Greedy(bool look) {
  const bool rank = ranked_.empty();
  struct Entry {
    std::int64_t gain;  // cells decided after the flip, less before
    bool edge;
    bool open;
    std::uint32_t cell;
    std::uint64_t step;         // when the gain was worked out
    std::int32_t progress = 0;  // Progress of the cell, with the gain
  };
  const auto before = [](const Entry& a, const Entry& b) {
    // The priority queue's order: true when `a` comes out after `b`.
    if (a.gain != b.gain) return a.gain < b.gain;
    // On a tie a gain worked out in full before a bound (step 0): a gain
    // worked out in this step is exact and no bound as large hides a
    // larger gain.
    if ((a.step == 0) != (b.step == 0)) return a.step == 0;
    if (a.progress != b.progress) return a.progress < b.progress;
    if (a.edge != b.edge) return !a.edge;
    if (a.open != b.open) return !a.open;
    return a.cell > b.cell;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(before)> heap(before);
  std::vector<std::uint8_t> in_heap(cells_, 0);
  std::vector<std::uint8_t> open(cells_, 0);
  std::vector<std::uint8_t> region(cells_, 0);
  // From the input, the first step's gains and bounds of the first greedy
  // steps are kept: the polish ranks cells by them, and greedy steps taken
  // again from the input start from them.
  // Up to 64 x 64 cells every new candidate is tried in full when it
  // comes to the top, so the first step ranks them all by their gain;
  // above, a candidate enters with a bound on it, the try of nearly the
  // whole picture that every candidate of the first step would cost
  // growing with the square of the picture.
  const bool bounds = cells_ > 64 * 64;
  const bool from_input = changes_.empty();
  const bool record = from_input && input_known_.empty();
  if (record) {
    input_gain_.assign(cells_, 0);
    input_known_.assign(cells_, 0);
  }
  // Whether each cell's flip keeps the look, kept up to date: a flip
  // changes the answer only within its 3 x 3 neighbourhood, and asking it of
  // every cell at every step was most of the steps' own time on large line
  // art.
  std::vector<std::uint8_t> keeps;
  if (look) {
    keeps.resize(cells_);
    for (std::size_t cell = 0; cell < cells_; ++cell)
      keeps[cell] = KeepsLook(cell);
  }
  const auto candidate = [&](std::size_t cell) {
    return Allowed(cell) && !Changed(cell) && (!look || keeps[cell] != 0);
  };
  std::size_t decided = logic_.Run();
  ++tries_;
  for (std::uint64_t step = 0; decided < cells_; ++step) {
    // The candidates: unchanged allowed cells in the open part or next to
    // it; every unchanged allowed cell when there are none.
    for (std::size_t cell = 0; cell < cells_; ++cell)
      open[cell] = !logic_.Known(cell);
    std::fill(region.begin(), region.end(), 0);
    bool any = false;
    for (std::size_t cell = 0; cell < cells_; ++cell) {
      if (!candidate(cell)) continue;
      const std::size_t x = cell % width_;
      const std::size_t y = cell / width_;
      for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= y + 1 && ny < height_ && !region[cell]; ++ny) {
        for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= x + 1 && nx < width_; ++nx) {
          if (open[ny * width_ + nx]) {
            region[cell] = 1;
            break;
          }
        }
      }
      any = any || region[cell];
    }
    if (!any) {
      for (std::size_t cell = 0; cell < cells_; ++cell)
        region[cell] = candidate(cell);
    }
    // A new candidate enters with a bound on its gain, cheap to work out:
    // only the candidates whose bound reaches the top are tried in full.
    for (std::size_t cell = 0; cell < cells_; ++cell) {
      if (!region[cell] || in_heap[cell]) continue;
      in_heap[cell] = 1;
      if (!bounds) {
        heap.push({std::numeric_limits<std::int64_t>::max(), false, false,
                   static_cast<std::uint32_t>(cell), 0});
        if (step == 0 && record) input_known_[cell] = 1;
        continue;
      }
      if (step == 0 && from_input && !record && input_known_[cell] != 0) {
        heap.push({input_gain_[cell], OnEdge(cell), open[cell] != 0,
                   static_cast<std::uint32_t>(cell), input_known_[cell] == 2 ? 1u : 0u,
                   Progress(cell)});
        continue;
      }
      const auto bound =
          static_cast<std::int64_t>(logic_.Bound(cell)) - static_cast<std::int64_t>(decided);
      if (Expired() || hurried_ || logic_.Work() >= greedy_end_) return false;
      if (step == 0 && record) {
        input_gain_[cell] = bound;
        input_known_[cell] = 1;
      }
      heap.push({bound, OnEdge(cell), open[cell] != 0, static_cast<std::uint32_t>(cell), 0,
                 Progress(cell)});
    }
    std::optional<Entry> best;
    while (!heap.empty()) {
      const Entry top = heap.top();
      heap.pop();
      if (!region[top.cell]) {
        in_heap[top.cell] = 0;
        continue;
      }
      if (top.step == step + 1) {
        best = top;
        break;
      }
      const std::size_t cell = top.cell;
      const auto gain =
          static_cast<std::int64_t>(Try({&cell, 1})) - static_cast<std::int64_t>(decided);
      if (Expired() || hurried_ || logic_.Work() >= greedy_end_) return false;
      if (step == 0 && record) {
        input_gain_[cell] = gain;
        input_known_[cell] = 2;
      }
      heap.push({gain, OnEdge(cell), open[cell] != 0, top.cell, step + 1, Progress(cell)});
    }
    if (!best) return false;
    in_heap[best->cell] = 0;
    // The flip for good: from its try when that was the last one.
    const std::size_t flip = best->cell;
    changes_.push_back(flip);
    decided = logic_.Apply({&flip, 1});
    if (look) {
      const std::size_t x = flip % width_;
      const std::size_t y = flip / width_;
      for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= y + 1 && ny < height_; ++ny) {
        for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= x + 1 && nx < width_; ++nx)
          keeps[ny * width_ + nx] = KeepsLook(ny * width_ + nx);
      }
    }
  }
  if (!rank) return true;
  std::vector<std::pair<std::int64_t, std::size_t>> first_gains;
  for (std::size_t cell = 0; cell < input_known_.size(); ++cell) {
    if (input_known_[cell] != 0) first_gains.emplace_back(input_gain_[cell], cell);
  }
  std::stable_sort(first_gains.begin(), first_gains.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Then every other cell the options let change, in reading order.
  std::vector<std::uint8_t> ranked(cells_, 0);
  for (const auto& [gain, cell] : first_gains) {
    ranked_.push_back(cell);
    ranked[cell] = 1;
  }
  for (std::size_t cell = 0; cell < cells_; ++cell) {
    if (!ranked[cell] && Allowed(cell)) ranked_.push_back(cell);
  }
  return true;
}

void Fixer::Prune() {
  const bool strict = Strict();
  std::size_t distance = look_ && !strict ? LookDistance() : 0;
  // Changes are undone in runs that double while undoing goes on solving
  // the picture, and fall back to one at a time when a run does not: a fix
  // whose changes are mostly not needed (the look-keeping steps made many
  // that later ones made useless) is pruned in a few runs of line logic
  // rather than one a change.
  std::size_t run = 1;
  std::vector<std::size_t> batch;
  for (bool removed = true; removed;) {
    removed = false;
    for (std::size_t i = 0; i < changes_.size();) {
      // Up to 64 changes, one at a time.
      const std::size_t n = changes_.size() < 64 ? 1 : std::min(run, changes_.size() - i);
      batch.assign(changes_.begin() + static_cast<std::ptrdiff_t>(i),
                   changes_.begin() + static_cast<std::ptrdiff_t>(i + n));
      bool undone = false;
      if (n == 1) {
        const std::size_t cell = batch[0];
        if ((!strict || KeepsLook(cell)) && Solves({&cell, 1})) {
          logic_.Apply({&cell, 1});
          undone = true;
        }
      } else if (!strict || KeepLookInTurn(batch)) {
        // A run of changes undone from the kept run, and kept from its try
        // when it solves: a run that fails leaves the kept run as it was.
        undone = Solves(batch);
        if (undone) logic_.Apply(batch);
      }
      if (undone && look_ && !strict) {
        // Keeping the look, an undoing that moves the picture away from it
        // is undone again.
        const std::size_t after = LookDistance();
        if (after <= distance) {
          distance = after;
        } else {
          for (const std::size_t cell : batch)
            logic_.Flip(cell);
          undone = false;
        }
      }
      if (undone) {
        changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(i),
                       changes_.begin() + static_cast<std::ptrdiff_t>(i + n));
        removed = true;
        run *= 2;
      } else if (n > 1) {
        run = 1;
      } else {
        ++i;
      }
      if (Expired()) return;
    }
  }
}

std::size_t Fixer::Combinations(std::size_t pool, std::size_t depth, std::size_t cap) {
  // C(pool, depth), or cap when it is larger.
  std::uint64_t count = 1;
  for (std::size_t i = 0; i < depth; ++i) {
    count = count * (pool - i) / (i + 1);
    if (count > cap) return cap;
  }
  return static_cast<std::size_t>(count);
}

bool Fixer::Exhaustive(std::size_t depth, std::size_t tries, std::size_t most_distance) {
  // The largest pool, from the top of the ranking, whose sets of `depth`
  // cells number at most `tries`.
  std::size_t pool = depth;
  if (ranked_.size() < depth || Combinations(depth, depth, tries + 1) > tries) return false;
  while (pool < ranked_.size() && Combinations(pool + 1, depth, tries + 1) <= tries)
    ++pool;
  std::vector<std::size_t> index(depth);
  for (std::size_t i = 0; i < depth; ++i)
    index[i] = i;
  std::vector<std::size_t> set(depth);
  std::vector<std::size_t> best;
  std::size_t best_edges = 0;
  std::size_t best_distance = 0;
  for (;;) {
    for (std::size_t i = 0; i < depth; ++i)
      set[i] = ranked_[index[i]];
    if (Try(set) == cells_) {
      // Of the sets that fix the picture, the one nearest the look, then
      // with most cells at edges.
      std::size_t edges = 0;
      for (const std::size_t cell : set)
        edges += OnEdge(cell);
      std::size_t distance = 0;
      if (look_ && most_distance == 0) {
        // Each flip in turn keeping the look, as the fix in hand does.
        distance = FlipKeepingLook(set) ? 0 : 1;
        if (distance == 0) {
          for (const std::size_t cell : set)
            logic_.Flip(cell);
        }
      } else if (look_) {
        for (const std::size_t cell : set)
          logic_.Flip(cell);
        distance = LookDistance();
        for (const std::size_t cell : set)
          logic_.Flip(cell);
      }
      if (distance <= most_distance && (best.empty() || distance < best_distance ||
                                        (distance == best_distance && edges > best_edges))) {
        best = set;
        best_edges = edges;
        best_distance = distance;
      }
    }
    // Out of time: the best set found so far, if any.
    if (Expired()) break;
    // The next set in lexicographic order of the pool's indices.
    std::size_t i = depth;
    while (i > 0 && index[i - 1] == pool - depth + i - 1)
      --i;
    if (i == 0) break;
    ++index[i - 1];
    for (std::size_t j = i; j < depth; ++j)
      index[j] = index[j - 1] + 1;
  }
  if (best.empty()) return false;
  changes_ = best;
  for (const std::size_t cell : changes_)
    logic_.Flip(cell);
  return true;
}

bool Fixer::TradeTwoForOne() {
  const bool strict = Strict();
  const std::size_t distance = look_ && !strict ? LookDistance() : 0;
  std::vector<std::uint8_t> near(cells_);
  for (std::size_t a = 0; a < changes_.size(); ++a) {
    for (std::size_t b = a + 1; b < changes_.size(); ++b) {
      if (!PolishBudgetLeft() || Expired()) return false;
      const std::size_t pair[2] = {changes_[a], changes_[b]};
      if (strict) {
        if (!FlipKeepingLook(pair)) continue;
      } else {
        for (const std::size_t cell : pair)
          logic_.Flip(cell);
      }
      logic_.Run();
      ++tries_;
      // The cells line logic now leaves open, and their neighbours.
      std::fill(near.begin(), near.end(), 0);
      for (std::size_t cell = 0; cell < cells_; ++cell) {
        if (logic_.Known(cell)) continue;
        const std::size_t x = cell % width_;
        const std::size_t y = cell / width_;
        for (std::size_t ny = y > 0 ? y - 1 : 0; ny <= y + 1 && ny < height_; ++ny) {
          for (std::size_t nx = x > 0 ? x - 1 : 0; nx <= x + 1 && nx < width_; ++nx)
            near[ny * width_ + nx] = 1;
        }
      }
      for (std::size_t cell = 0; cell < cells_; ++cell) {
        if (!near[cell] || !Allowed(cell) || Changed(cell) || cell == pair[0] || cell == pair[1] ||
            (strict && !KeepsLook(cell))) {
          continue;
        }
        if (Solves({&cell, 1})) {
          logic_.Flip(cell);
          if (!look_ || strict || LookDistance() <= distance) {
            changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(b));
            changes_[a] = cell;
            return true;
          }
          logic_.Flip(cell);
        }
        if (Expired()) break;
      }
      for (const std::size_t cell : pair)
        logic_.Flip(cell);
    }
  }
  return false;
}

void Fixer::Polish() {
  while (changes_.size() >= 2 && TradeTwoForOne())
    Prune();
  Restarts();
  // Exhaustively, sets of fewer cells than the fix has, from the input, as
  // deep as the budget lets a pool of the best-ranked cells go.
  const std::uint64_t per_try =
      std::max<std::uint64_t>(logic_.Work() / std::max<std::uint64_t>(tries_, 1), 1);
  const std::size_t distance = look_ ? LookDistance() : 0;
  for (std::size_t depth = 1; depth < changes_.size(); ++depth) {
    if (!PolishBudgetLeft()) break;
    const std::uint64_t tries = (polish_end_ - logic_.Work()) / per_try / 2;
    // The fix is taken away for the search, and put back unless a smaller
    // one is found.
    for (const std::size_t cell : changes_)
      logic_.Flip(cell);
    const bool found = Exhaustive(
        depth, static_cast<std::size_t>(std::min<std::uint64_t>(tries, SIZE_MAX - 1)), distance);
    if (!found) {
      for (const std::size_t cell : changes_)
        logic_.Flip(cell);
    }
    if (found || stopped_) return;
  }
}

void Fixer::SetChanges(const std::vector<std::size_t>& cells) {
  logic_.Flip(changes_);
  changes_ = cells;
  logic_.Flip(changes_);
}

void Fixer::Restarts() {
  std::vector<std::size_t> best = changes_;
  std::size_t best_distance = look_ ? LookDistance() : 0;
  const std::uint64_t end =
      logic_.Work() + (polish_end_ - std::min(polish_end_, logic_.Work())) / 2;
  for (std::size_t i = 0; i < ranked_.size() && best.size() > 1; ++i) {
    if (logic_.Work() >= end || Expired()) break;
    SetChanges({});
    // Keeping the look, only from a first flip that keeps it.
    if (look_ && !KeepsLook(ranked_[i])) continue;
    SetChanges({ranked_[i]});
    if (!Greedy(look_)) {
      if (stopped_ || hurried_) break;
      continue;
    }
    Prune();
    while (changes_.size() >= 2 && TradeTwoForOne())
      Prune();
    const std::size_t distance = look_ ? LookDistance() : 0;
    if (Better(distance, changes_.size(), best_distance, best.size())) {
      best = changes_;
      best_distance = distance;
    }
  }
  SetChanges(best);
}

Result Fixer::Run() {
  Result result;
  if (logic_.Run() == cells_) {
    result.status = Status::kUnchanged;
    result.picture = input_;
    result.tries = 1;
    return result;
  }
  // Flips that keep the look first, then any flip, then whole lines.
  bool fixed = Greedy(look_);
  const std::uint64_t first_work = logic_.Work();
  if (!fixed && look_ && !stopped_ && !hurried_) {
    // Two ways on: any flip from the look-keeping flips made, and any flip
    // from the input, which often changes the look less; the fix nearer
    // the look is kept, then the one with fewer changes.
    fixed = Greedy(false);
    if (fixed && !stopped_ && !hurried_) {
      Prune();
      const std::vector<std::size_t> first = changes_;
      const std::size_t first_distance = LookDistance();
      SetChanges({});
      // The second way gets as much work as the look-keeping steps took:
      // on a large picture that line logic leaves mostly open, every
      // cell's flip from the input is a try of nearly the whole picture.
      greedy_end_ = logic_.Work() + first_work;
      bool second = Greedy(false);
      greedy_end_ = std::numeric_limits<std::uint64_t>::max();
      if (second && !stopped_) Prune();
      second = second && !stopped_ &&
               Better(LookDistance(), changes_.size(), first_distance, first.size());
      if (!second) SetChanges(first);
    }
  }
  if (!fixed && !stopped_) fixed = WholeLines();
  if (!fixed) {
    result.status = Status::kStopped;
    result.tries = tries_;
    return result;
  }
  Prune();
  if (!stopped_ && !hurried_) {
    polish_end_ = logic_.Work() + options_.polish_work;
    Polish();
  }
  result.status = Status::kFixed;
  result.polish_cut_short = stopped_;
  result.hurried = hurried_;
  result.picture = logic_.Picture();
  std::vector<std::size_t> cells = changes_;
  std::sort(cells.begin(), cells.end());
  for (const std::size_t cell : cells)
    result.changes.push_back({cell, result.picture[cell] != 0});
  result.tries = tries_;
  return result;
}

}  // namespace

Result Fix(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> picture,
           const Options& options) {
  if (width < 0 || height < 0) return Result{};
  const std::uint64_t cells =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (cells >= kMaxCells || picture.size() != cells) return Result{};
  return Fixer(static_cast<std::size_t>(width), static_cast<std::size_t>(height), picture, options)
      .Run();
}

}  // namespace nuvrel::fixer
