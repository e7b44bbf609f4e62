// The clue text of a picture: a header line "W H", then one line for each
// column from left to right listing its black runs from top to bottom, then
// one line for each row from top to bottom listing its runs from left to
// right. Every run length is written in decimal followed by one space; every
// line ends with CR LF; a line without black pixels is CR LF alone.
//
// The generator's files: numbertext.h (the numbers), wordscan.h (a word of a
// line), maskpasses.h, packedpasses.h and edgepasses.cpp (the passes over
// each form a picture is kept in), kernel_*.cpp (those passes built per
// instruction set), passes.* (the form and kernel chosen once a picture),
// workplan.* (threads and pieces), engine.cpp (building the pieces on the
// threads), press.* (a press of the start button, to a file, standard
// output or the memo).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/bitmap.h"
#include "picture/blackmask.h"
#include "platform/textbuffer.h"

namespace nuvrel {

// Builds the clue text of a loaded bitmap, which it only reads. Throws
// EOutOfMemory when the text cannot be held.
std::string BuildClueText(const TBitmap& bitmap);

// How the generator shares out its work; for tests and benchmarks.
struct ClueTextOptions {
  // Threads to build with: 0 picks by the picture's size and the machine.
  unsigned threads = 0;
  // Lines a piece of the text holds at most: 0 picks by the picture.
  std::size_t lines_per_piece = 0;
};

// The same text as BuildClueText, in pieces that follow one another: the
// header and the columns, then the rows, each cut into a few pieces so that
// two threads can write them at once. Throws EOutOfMemory.
std::vector<TextBuffer> BuildClueTextPieces(const BlackMask& mask,
                                            const ClueTextOptions& options = {});

// The same text again, handed out a part at a time while it is built, from a
// few buffers used over and over: the text is never held whole, so it costs
// no fresh memory, and handing out one part overlaps with building the next.
// The memory it works in is taken when it is made, so that a lack of it
// shows before the first part goes out; only a picture read from its file's
// rows takes more, for the column words of its blocks, before the first part.
// Such a picture reads its file until WriteTo returns, so the parts must not
// go to that file.
class ClueTextStream {
 public:
  // Throws EOutOfMemory.
  explicit ClueTextStream(const BlackMask& mask, const ClueTextOptions& options = {});
  ~ClueTextStream();
  ClueTextStream(const ClueTextStream&) = delete;
  ClueTextStream& operator=(const ClueTextStream&) = delete;

  // Builds the text and passes it to `write` in order, part after part; the
  // parts are called out one at a time, not always from this thread. Stops at
  // the first failure and throws it: EOutOfMemory, or whatever `write` threw.
  void WriteTo(const std::function<void(std::string_view)>& write);

 private:
  struct Plan;
  std::unique_ptr<Plan> plan_;
};

}  // namespace nuvrel
