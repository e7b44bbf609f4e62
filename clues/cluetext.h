// The clue text of a picture: a header line "W H", then one line for each
// column from left to right listing its black runs from top to bottom, then
// one line for each row from top to bottom listing its runs from left to
// right. Every run length is written in decimal followed by one space; every
// line ends with CR LF; a line without black pixels is CR LF alone.
#pragma once

#include <string>

#include "platform/bitmap.h"

namespace nuvrel {

// Builds the clue text of a loaded bitmap, which it only reads. Throws
// EOutOfMemory when the text cannot be held.
std::string BuildClueText(const TBitmap& bitmap);

}  // namespace nuvrel
