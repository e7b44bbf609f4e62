// The engine: the text built in pieces on one or two threads through the
// picture's passes, either kept whole (BuildClueTextPieces) or handed out in
// order from a few buffers used over and over (ClueTextStream). Both cut the
// text with one planner (PlanPieces) by the sizes PlanWork gives.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "clues/cluetext.h"
#include "clues/numbertext.h"
#include "clues/passes.h"
#include "clues/workplan.h"
#include "platform/exceptions.h"
#include "platform/threadpolicy.h"

namespace nuvrel {

namespace {

// One piece of the text: the header and a range of column strips, a range
// of column strips, or a range of rows.
struct Piece {
  bool header = false;
  bool rows = false;
  std::size_t first = 0;  // strips or rows
  std::size_t last = 0;
  std::uint64_t estimate = 0;  // bytes it can take at most
};

// The pieces in order: the header with the first strips of columns (even
// with no columns), the other strips, then the rows.
std::vector<Piece> PlanPieces(const PicturePasses& passes, std::size_t strips_each,
                              std::size_t rows_each) {
  const BlackMask& mask = passes.Mask();
  const auto height = static_cast<std::size_t>(mask.Height());
  const std::size_t strips = mask.WordsPerRow();
  std::vector<Piece> pieces;
  std::size_t s = 0;
  do {
    Piece piece;
    piece.header = pieces.empty();
    piece.first = s;
    piece.last = std::min(strips, s + strips_each);
    piece.estimate = (piece.header ? kHeaderRoom : 0) + passes.ColumnRoom(piece.first, piece.last);
    pieces.push_back(piece);
    s = piece.last;
  } while (s < strips);
  for (std::size_t y = 0; y < height; y += rows_each) {
    Piece piece;
    piece.rows = true;
    piece.first = y;
    piece.last = std::min(height, y + rows_each);
    piece.estimate = passes.RowRoom(piece.first, piece.last);
    pieces.push_back(piece);
  }
  return pieces;
}

void PutHeader(const BlackMask& mask, TextBuffer& text) {
  char* out = text.Room(kHeaderRoom);
  text.SetEnd(PutHeader(static_cast<std::uint64_t>(mask.Width()),
                        static_cast<std::uint64_t>(mask.Height()), out));
}

// Writes a piece's header and lines; a piece of rows of a picture read in
// bands is written whole bands at a time.
void BuildPiece(const BlackMask& mask, const Piece& piece, bool in_bands, PassWorker& worker,
                TextBuffer& text) {
  if (piece.header) PutHeader(mask, text);
  if (!piece.rows) {
    worker.Columns(piece.first, piece.last, text);
  } else if (in_bands) {
    worker.Bands(piece.first / 64, (piece.last + 63) / 64, &text);
  } else {
    worker.Rows(piece.first, piece.last, text);
  }
}

// The first failure of work shared between threads; a lack of memory the
// standard library reports becomes EOutOfMemory.
class FirstFailure {
 public:
  // Keeps the exception being handled, unless one came first.
  void Keep() {
    std::exception_ptr caught = std::current_exception();
    try {
      std::rethrow_exception(caught);
    } catch (const std::bad_alloc&) {
      caught = std::make_exception_ptr(EOutOfMemory(kOutOfMemory));
    } catch (...) {
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (!failure_) failure_ = caught;
    failed_ = true;
  }
  bool Failed() const { return failed_; }
  void Rethrow() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex lock_;
  std::atomic<bool> failed_{false};
  std::exception_ptr failure_;
};

}  // namespace

std::vector<TextBuffer> BuildClueTextPieces(const BlackMask& mask, const ClueTextOptions& options) {
  try {
    const std::unique_ptr<PicturePasses> passes = MakePasses(mask);
    const WorkPlan work = PlanWork(mask, options, PieceUse::kKept);
    // A picture read in bands has its row pieces start on whole bands.
    const bool in_bands = passes->ReadBandsFirst();
    const std::size_t row_unit = in_bands ? 64 : 1;
    const std::size_t rows_each = (work.rows_per_piece + row_unit - 1) / row_unit * row_unit;
    const std::vector<Piece> plan = PlanPieces(*passes, work.strips_per_piece, rows_each);
    std::vector<TextBuffer> texts(plan.size());
    // The pieces in the order they are taken: a picture read in bands has
    // its bands (the row pieces) read before any column is written.
    std::vector<std::size_t> order(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i)
      order[i] = i;
    std::size_t row_pieces_left = 0;
    if (in_bands) {
      std::stable_partition(order.begin(), order.end(),
                            [&plan](std::size_t i) { return plan[i].rows; });
      row_pieces_left = static_cast<std::size_t>(
          std::count_if(plan.begin(), plan.end(), [](const Piece& p) { return p.rows; }));
    }

    // Each thread takes the next piece not yet taken until none is left or
    // one of them has failed; the first failure is the one reported. A
    // column piece of a picture read in bands waits until every row piece
    // is done.
    std::atomic<std::size_t> next{0};
    FirstFailure failure;
    std::mutex lock;
    std::condition_variable rows_done;
    threads::ShareOnThreads(plan.size() > 1 ? work.threads : 1, [&](unsigned thread) {
      try {
        const std::unique_ptr<PassWorker> worker = passes->NewWorker(thread);
        for (std::size_t k = next++; k < order.size() && !failure.Failed(); k = next++) {
          const std::size_t i = order[k];
          if (in_bands && !plan[i].rows) {
            std::unique_lock<std::mutex> hold(lock);
            rows_done.wait(hold, [&] { return row_pieces_left == 0 || failure.Failed(); });
            if (failure.Failed()) break;
          }
          texts[i] = TextBuffer(plan[i].estimate);
          BuildPiece(mask, plan[i], in_bands, *worker, texts[i]);
          texts[i].Trim();
          if (in_bands && plan[i].rows) {
            std::lock_guard<std::mutex> hold(lock);
            if (--row_pieces_left == 0) rows_done.notify_all();
          }
        }
      } catch (...) {
        failure.Keep();
        std::lock_guard<std::mutex> hold(lock);
        rows_done.notify_all();
      }
    });
    failure.Rethrow();
    return texts;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  }
}

// ---- Handing the text out as it is built ------------------------------------

namespace {

// A buffer first reserves at most this much, and grows for a part that
// needs more (a column of a very tall picture).
constexpr std::uint64_t kFirstReserve = std::uint64_t{16} << 20;
// Buffers whose parts may take this much are given large pages throughout.
constexpr std::uint64_t kLargeBuffersFrom = std::uint64_t{1} << 20;
// Rows read in bands keep their text, rather than being read a second time,
// when it takes at most this part of their bytes: reading them again costs
// about a sixth of what keeping their text costs, a byte for a byte (fresh
// pages, and a write that no longer overlaps any building).
constexpr std::uint64_t kKeptRowTextShare = 6;
// Kept row text is given room for its estimate and half again, and this.
constexpr std::uint64_t kRowTextSlack = std::uint64_t{1} << 20;

}  // namespace

// The parts in order: the header with the first strips of columns, the
// other strips, then the rows a few at a time.
struct ClueTextStream::Plan {
  explicit Plan(const BlackMask& m) : mask(m) {}

  const BlackMask& mask;
  std::unique_ptr<PicturePasses> passes;
  WorkPlan work;
  std::vector<Piece> pieces;
  std::size_t parts = 0;
  std::vector<TextBuffer> buffers;
  // One a thread.
  std::vector<std::unique_ptr<PassWorker>> workers;
  // When a picture read in bands has row lines short next to its rows (a
  // drawing's), they are written as the bands are read for the column
  // words, and kept rather than read a second time: each thread appends the
  // text of its takes of bands to a buffer of its own (large pages past its
  // first 64 KiB), and where each take's text lies is noted, to hand them
  // out in order at the end.
  bool rows_kept = false;
  struct RowSlice {
    unsigned thread = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  TextBuffer row_texts[2];
  std::vector<RowSlice> row_slices;

  void Build(std::size_t part, unsigned thread, TextBuffer& text) {
    text.Clear();
    BuildPiece(mask, pieces[part], false, *workers[thread], text);
  }

  // A picture read in bands has them read once, for the column words of
  // their blocks, before any column is written.
  void ReadBands() {
    const std::size_t bands = (static_cast<std::size_t>(mask.Height()) + 63) / 64;
    const std::size_t take = work.bands_a_take;
    std::atomic<std::size_t> next{0};
    FirstFailure failure;
    threads::ShareOnThreads(work.threads, [&](unsigned thread) {
      try {
        for (std::size_t b = next.fetch_add(take); b < bands && !failure.Failed();
             b = next.fetch_add(take)) {
          TextBuffer* text = rows_kept ? &row_texts[thread] : nullptr;
          const std::size_t offset = text != nullptr ? text->Size() : 0;
          workers[thread]->Bands(b, std::min(bands, b + take), text);
          if (text != nullptr) row_slices[b / take] = {thread, offset, text->Size() - offset};
        }
      } catch (...) {
        failure.Keep();
      }
    });
    failure.Rethrow();
  }
};

ClueTextStream::ClueTextStream(const BlackMask& mask, const ClueTextOptions& options)
    : plan_(std::make_unique<Plan>(mask)) {
  Plan& plan = *plan_;
  try {
    const auto height = static_cast<std::uint64_t>(mask.Height());
    plan.passes = MakePasses(mask);
    plan.work = PlanWork(mask, options, PieceUse::kHandedOut);
    plan.pieces = PlanPieces(*plan.passes, plan.work.strips_per_piece, plan.work.rows_per_piece);
    plan.parts = plan.pieces.size();
    // Every buffer has room for the largest part, a column part counted
    // with the header.
    std::uint64_t most = 0;
    for (const Piece& piece : plan.pieces) {
      most = std::max<std::uint64_t>(
          most, piece.estimate + (piece.rows || piece.header ? 0 : kHeaderRoom));
    }
    const auto reserve = static_cast<std::size_t>(std::min(most, kFirstReserve));
    plan.buffers.reserve(plan.work.buffers);
    // Buffers that may hold a MiB or more are filled over and over: large
    // pages throughout, so that their first filling costs a trap into the
    // system for 2 MiB rather than for every 4 KiB.
    const auto pages =
        reserve >= kLargeBuffersFrom ? TextBuffer::Pages::kLarge : TextBuffer::Pages::kSmallFirst;
    for (std::size_t i = 0; i < plan.work.buffers; ++i)
      plan.buffers.emplace_back(reserve, pages);
    for (unsigned t = 0; t < plan.work.threads; ++t)
      plan.workers.push_back(plan.passes->NewWorker(t));
    if (plan.passes->ReadBandsFirst()) {
      const std::uint64_t row_bytes_in_file =
          static_cast<std::uint64_t>(mask.WordsPerRow()) * 8 * height;
      const std::uint64_t row_text = plan.passes->RowTextEstimate(*plan.workers[0]);
      if (row_text <= row_bytes_in_file / kKeptRowTextShare) {
        plan.rows_kept = true;
        // Each thread's share, with room for the estimate to fall short.
        const std::uint64_t room = row_text + row_text / 2 + kRowTextSlack;
        for (TextBuffer& text : plan.row_texts)
          text = TextBuffer(room, TextBuffer::Pages::kLarge);
        const std::size_t take_rows = 64 * plan.work.bands_a_take;
        plan.row_slices.resize((height + take_rows - 1) / take_rows);
        plan.parts = static_cast<std::size_t>(std::count_if(
            plan.pieces.begin(), plan.pieces.end(), [](const Piece& p) { return !p.rows; }));
      }
    }
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  }
}

ClueTextStream::~ClueTextStream() = default;

void ClueTextStream::WriteTo(const std::function<void(std::string_view)>& write) {
  Plan& plan = *plan_;
  if (plan.passes->ReadBandsFirst()) plan.ReadBands();
  // Each thread takes a free buffer and the next part to build, builds it,
  // and then, unless another thread is at it, hands out every part that is
  // ready in order, freeing their buffers. A buffer is always taken before
  // its part, so the part due next is either being handed out or being built
  // by a thread that holds a buffer: nothing waits in a circle.
  std::mutex lock;
  std::condition_variable freed;
  std::vector<TextBuffer*> free;
  for (TextBuffer& buffer : plan.buffers)
    free.push_back(&buffer);
  std::vector<TextBuffer*> ready(plan.parts, nullptr);
  std::size_t next = 0;
  std::size_t next_out = 0;
  bool handing_out = false;
  FirstFailure failure;
  threads::ShareOnThreads(plan.parts > 1 ? plan.work.threads : 1, [&](unsigned thread) {
    try {
      std::unique_lock<std::mutex> hold(lock);
      for (;;) {
        freed.wait(hold, [&] { return !free.empty() || failure.Failed() || next == plan.parts; });
        if (failure.Failed() || next == plan.parts) break;
        TextBuffer* text = free.back();
        free.pop_back();
        const std::size_t part = next++;
        hold.unlock();
        plan.Build(part, thread, *text);
        hold.lock();
        ready[part] = text;
        if (handing_out) continue;
        handing_out = true;
        while (next_out < plan.parts && ready[next_out] != nullptr && !failure.Failed()) {
          TextBuffer* done = std::exchange(ready[next_out], nullptr);
          hold.unlock();
          write(done->View());
          hold.lock();
          free.push_back(done);
          ++next_out;
          freed.notify_all();
        }
        handing_out = false;
      }
    } catch (...) {
      failure.Keep();
      std::lock_guard<std::mutex> hold(lock);
      freed.notify_all();
    }
  });
  failure.Rethrow();
  for (const Plan::RowSlice& slice : plan.row_slices)
    write(plan.row_texts[slice.thread].View().substr(slice.offset, slice.size));
}

}  // namespace nuvrel
