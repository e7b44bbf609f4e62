// The sizes of the generator's pieces, with the constants they rest on; the
// number of threads and the pieces a pass is cut into for them come from
// the tool's thread policy (platform/threadpolicy.h).
#include "clues/workplan.h"

#include <algorithm>
#include <cstdint>

#include "clues/numbertext.h"
#include "platform/threadpolicy.h"

namespace nuvrel {

namespace {

// The most threads the generator uses: its passes split in two.
constexpr unsigned kMostThreads = 2;
// Strips of 64 columns in a piece handed out: the column pass's group.
constexpr std::size_t kStripsPerPart = 8;
// The most a handed-out piece of rows can take: enough rows that handing it
// out is worth a system call, few enough that it is still in the cache when
// it goes.
constexpr std::uint64_t kRowPartBytes = std::uint64_t{1} << 20;
// Rows are cut into at most about this many handed-out pieces: a wide
// drawing's rows take little text, and each piece costs a system call and
// two hand-overs.
constexpr std::uint64_t kMostRowParts = 64;
// Buffers beyond one a thread, for pieces built ahead of the one going out.
constexpr std::size_t kSpareBuffers = 4;
// Bands of a 1-bit file's rows a thread takes at a time.
constexpr std::size_t kBandsATake = 8;

std::size_t CeilDiv(std::size_t a, std::size_t b) {
  return (a + b - 1) / b;
}

}  // namespace

WorkPlan PlanWork(const BlackMask& mask, const ClueTextOptions& options, PieceUse use) {
  const auto width = static_cast<std::uint64_t>(mask.Width());
  const auto height = static_cast<std::uint64_t>(mask.Height());
  const std::size_t strips = mask.WordsPerRow();
  WorkPlan plan;
  if (options.threads != 0) {
    plan.threads = std::min(options.threads, kMostThreads);
  } else {
    plan.threads = threads::ClueThreadsFor(width, height);
  }
  if (use == PieceUse::kKept) {
    std::size_t column_pieces = threads::CluePiecesPerPass(plan.threads);
    std::size_t row_pieces = column_pieces;
    if (options.lines_per_piece != 0) {
      column_pieces = CeilDiv(static_cast<std::size_t>(width), options.lines_per_piece);
      row_pieces = CeilDiv(static_cast<std::size_t>(height), options.lines_per_piece);
    }
    plan.strips_per_piece =
        std::max<std::size_t>(1, CeilDiv(strips, std::max<std::size_t>(1, column_pieces)));
    plan.rows_per_piece = std::max<std::size_t>(
        1, CeilDiv(static_cast<std::size_t>(height), std::max<std::size_t>(1, row_pieces)));
    return plan;
  }
  plan.strips_per_piece = kStripsPerPart;
  if (options.lines_per_piece != 0)
    plan.strips_per_piece =
        std::clamp<std::size_t>(options.lines_per_piece / 64, 1, kStripsPerPart);
  const std::uint64_t rows = options.lines_per_piece != 0
                                 ? options.lines_per_piece
                                 : std::max({std::uint64_t{1}, kRowPartBytes / RoomForLine(width),
                                             height / kMostRowParts});
  plan.rows_per_piece =
      static_cast<std::size_t>(std::min(rows, std::max<std::uint64_t>(1, height)));
  const std::size_t pieces = std::max<std::size_t>(1, CeilDiv(strips, plan.strips_per_piece)) +
                             CeilDiv(static_cast<std::size_t>(height), plan.rows_per_piece);
  plan.buffers = std::min<std::size_t>(pieces, plan.threads + kSpareBuffers);
  plan.bands_a_take = kBandsATake;
  return plan;
}

}  // namespace nuvrel
