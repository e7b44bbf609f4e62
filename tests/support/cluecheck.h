// What every clue text must satisfy, whatever the picture: used by the tests
// and by the fuzz target that feeds the generator arbitrary pictures.
#pragma once

#include <cstdint>
#include <string>

#include "clues/cluetext.h"

namespace nuvrel::test {

// Checks that `text` is a well-formed clue text of a width x height picture:
// 1 + width + height lines, each ended by CR LF; a header line "W H"; on the
// other lines only run lengths without leading zeros, each followed by one
// space, whose runs fit in the line; the same number of black pixels counted
// down the columns as along the rows. Returns "" when all of that holds,
// otherwise what is wrong. `black`, when given, receives the black pixels
// counted along the rows.
std::string CheckClueTextShape(const std::string& text, std::uint64_t width, std::uint64_t height,
                               std::uint64_t* black = nullptr);

// The clue text as ClueTextStream hands it out, its parts put together.
std::string StreamedClueText(const TBitmap& bitmap, const ClueTextOptions& options = {});

}  // namespace nuvrel::test
