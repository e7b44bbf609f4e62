// The generator's entry: a bitmap's clue text as one string. The bitmap
// hands its picture to the engine, which works on the picture alone.
#include "clues/cluetext.h"

namespace nuvrel {

std::string BuildClueText(const TBitmap& bitmap) {
  std::vector<TextBuffer> pieces = BuildClueTextPieces(bitmap.Mask());
  return JoinText(pieces);
}

}  // namespace nuvrel
