// The clue text of a picture: a header line "W H", then one line for each
// column from left to right listing its black runs from top to bottom, then
// one line for each row from top to bottom listing its runs from left to
// right. Every run length is written in decimal followed by one space; every
// line ends with CR LF; a line without black pixels is CR LF alone.
#pragma once

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/memo.h"

namespace nuvrel {

// Builds the clue text of a loaded bitmap, which it only reads. Throws
// EOutOfMemory when the text cannot be held.
std::string BuildClueText(const TBitmap& bitmap);

// How BuildClueTextPieces shares out its work.
struct ClueTextOptions {
  // Threads to build with: 0 picks by the picture's size and the machine.
  unsigned threads = 0;
  // Lines a piece of the text holds at most: 0 picks by the picture.
  std::size_t lines_per_piece = 0;
};

// The same text as BuildClueText, in pieces that follow one another: the
// header and the columns, then the rows, each cut into a few pieces so that
// two threads can write them at once. Throws EOutOfMemory.
std::vector<TextBuffer> BuildClueTextPieces(const TBitmap& bitmap,
                                            const ClueTextOptions& options = {});

}  // namespace nuvrel
