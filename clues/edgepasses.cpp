// The passes over a picture kept as its rows' edges: the rows straight from
// their edges, the columns from a sweep down the rows that visits only where
// a row differs from the one above it, so a drawing costs time and memory in
// proportion to its runs and edges, not to its pixels. No instructions of
// any one processor: one build serves every kernel.
#include <algorithm>
#include <span>
#include <utility>

#include "clues/numbertext.h"
#include "clues/passes.h"
#include "picture/edgerows.h"
#include "platform/pages.h"

namespace nuvrel {

namespace {

// The column runs of a picture kept as its rows' edges, found by sweeping
// down the rows: only the columns where a row differs from the one above it
// are visited, so a drawing costs time and memory in proportion to its runs
// and edges, not to its pixels.
class EdgeColumns {
 public:
  explicit EdgeColumns(const BlackMask& mask) : width_(static_cast<std::size_t>(mask.Width())) {
    const std::int32_t height = mask.Height();
    const std::span<const std::uint32_t> none;
    const auto above = [&](std::int32_t y) { return y == 0 ? none : mask.RowEdges(y - 1); };
    const auto below = [&](std::int32_t y) { return y == height ? none : mask.RowEdges(y); };
    const auto nothing = [](std::uint32_t, std::uint32_t) {};
    // First how many runs each column has: one starts in every column of a
    // stretch black below white, counted by a difference at its two ends
    // and summed across afterwards (in wrapping arithmetic: only the sums
    // count).
    first_ = PageArray<std::uint32_t>(width_ + 1);
    for (std::int32_t y = 0; y < height; ++y) {
      ForEachChange(
          above(y), below(y),
          [this](std::uint32_t a, std::uint32_t b) {
            ++first_[a];
            --first_[b];
          },
          nothing);
    }
    std::uint32_t runs = 0;
    std::uint32_t total = 0;
    for (std::size_t x = 0; x <= width_; ++x) {
      runs += first_[x];
      first_[x] = total;
      total += runs;
    }
    // Then each run's length, where it ends, in its column's place.
    lengths_ = PageArray<std::uint32_t>(total);
    PageArray<std::uint32_t> next(width_);
    std::copy(first_.Data(), first_.Data() + width_, next.Data());
    PageArray<std::uint32_t> top(width_);
    for (std::int32_t y = 0; y <= height; ++y) {
      const auto row = static_cast<std::uint32_t>(y);
      ForEachChange(
          above(y), below(y),
          [&top, row](std::uint32_t a, std::uint32_t b) {
            std::fill(top.Data() + a, top.Data() + b, row);
          },
          [&](std::uint32_t a, std::uint32_t b) {
            for (std::uint32_t x = a; x < b; ++x)
              lengths_[next[x]++] = row - top[x];
          });
    }
  }

  // The most the lines of the columns of strips [first, last) take.
  std::uint64_t Room(std::size_t first, std::size_t last) const {
    const auto [from, to] = Columns(first, last);
    return RoomForRuns(first_[to] - first_[from]) + std::uint64_t{to - from} * RoomForRuns(0);
  }

  // Writes the lines of the columns of strips [first, last).
  void Scan(std::size_t first, std::size_t last, TextBuffer& text) const {
    const auto [from, to] = Columns(first, last);
    for (std::size_t x = from; x < to; ++x) {
      char* out = text.Room(BlockBytes(RoomForRuns(first_[x + 1] - first_[x])));
      for (std::uint32_t i = first_[x]; i < first_[x + 1]; ++i)
        out = PutRun(out, lengths_[i]);
      text.SetEnd(EndLine(0, out));
    }
  }

 private:
  // The columns of strips [first, last) of 64.
  std::pair<std::size_t, std::size_t> Columns(std::size_t first, std::size_t last) const {
    return {std::min(width_, first * 64), std::min(width_, last * 64)};
  }

  std::size_t width_;
  // Column x's runs, top to bottom, are lengths_[first_[x]] up to
  // lengths_[first_[x + 1]].
  PageArray<std::uint32_t> first_;
  PageArray<std::uint32_t> lengths_;
};

// The most the lines of rows [first, last) take.
std::uint64_t EdgeRowRoom(const BlackMask& mask, std::size_t first, std::size_t last) {
  std::uint64_t edges = 0;
  for (std::size_t y = first; y < last; ++y)
    edges += mask.RowEdges(static_cast<std::int32_t>(y)).size();
  return RoomForRuns(edges / 2) + std::uint64_t{last - first} * RoomForRuns(0);
}

void ScanEdgeRows(const BlackMask& mask, std::size_t first, std::size_t last, TextBuffer& text) {
  for (std::size_t y = first; y < last; ++y) {
    const std::span<const std::uint32_t> edges = mask.RowEdges(static_cast<std::int32_t>(y));
    char* out = text.Room(BlockBytes(RoomForRuns(edges.size() / 2)));
    for (std::size_t i = 0; i < edges.size(); i += 2)
      out = PutRun(out, edges[i + 1] - edges[i]);
    text.SetEnd(EndLine(0, out));
  }
}

class EdgeWorker : public PassWorker {
 public:
  EdgeWorker(const BlackMask& mask, const EdgeColumns& columns) : mask_(mask), columns_(columns) {}
  void Columns(std::size_t first, std::size_t last, TextBuffer& text) override {
    columns_.Scan(first, last, text);
  }
  void Rows(std::size_t first, std::size_t last, TextBuffer& text) override {
    ScanEdgeRows(mask_, first, last, text);
  }

 private:
  const BlackMask& mask_;
  const EdgeColumns& columns_;
};

// The column runs are found when the passes are made; each piece of the
// text takes the room its runs take.
class EdgePasses : public PicturePasses {
 public:
  explicit EdgePasses(const BlackMask& mask) : PicturePasses(mask), columns_(mask) {}
  std::unique_ptr<PassWorker> NewWorker(unsigned /*thread*/) override {
    return std::make_unique<EdgeWorker>(Mask(), columns_);
  }
  std::uint64_t ColumnRoom(std::size_t first, std::size_t last) const override {
    return columns_.Room(first, last);
  }
  std::uint64_t RowRoom(std::size_t first, std::size_t last) const override {
    return EdgeRowRoom(Mask(), first, last);
  }

 private:
  EdgeColumns columns_;
};

}  // namespace

std::unique_ptr<PicturePasses> MakeEdgePasses(const BlackMask& mask) {
  return std::make_unique<EdgePasses>(mask);
}

}  // namespace nuvrel
