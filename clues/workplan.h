// How the generator shares out its work: the threads the tool's thread
// policy grants it, and how the text is cut into pieces for them. Every
// such decision of the generator is in PlanWork.
#pragma once

#include <cstddef>

#include "clues/cluetext.h"
#include "picture/blackmask.h"

namespace nuvrel {

// What becomes of the text's pieces: kept whole until the text is done
// (the memo), or handed out in order while it is built, from a few buffers
// used over and over (a file).
enum class PieceUse { kKept, kHandedOut };

struct WorkPlan {
  // 1 or 2.
  unsigned threads = 1;
  // Column strips of 64 in a piece (the first piece also carries the
  // header), and rows in a piece.
  std::size_t strips_per_piece = 1;
  std::size_t rows_per_piece = 1;
  // Handed out: buffers the pieces are built in, and bands of 64 rows of a
  // 1-bit file a thread reads at a time.
  std::size_t buffers = 1;
  std::size_t bands_a_take = 1;
};

WorkPlan PlanWork(const BlackMask& mask, const ClueTextOptions& options, PieceUse use);

}  // namespace nuvrel
