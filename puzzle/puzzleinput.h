// The INPUT of --check and --format: a BMP picture or a puzzle file, told
// apart by content, read into clues (and the goal picture where there is
// one). Shared by both commands so that they read alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "puzzle/puzzlefile.h"

namespace nuvrel {

struct PuzzleInput {
  PuzzleFile file;
  bool from_picture = false;
  // For a picture, its clue text as the window writes it.
  std::string clue_text;
};

// A failure to read INPUT, as the one line the tool writes on standard
// error (without the program's name).
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when INPUT is read as a picture: empty, or starting with "BM".
// Throws InputError when it cannot be opened or read.
bool IsPictureInput(const std::string& name);

// Reads INPUT. A file that is empty or starts with "BM" is a picture, read as
// the window reads it; anything else a puzzle file. A picture's goal is read
// only when it has at most `max_goal_cells` cells; more is an InputError.
// Throws InputError with the reader's message.
PuzzleInput LoadPuzzleInput(const std::string& name, std::uint64_t max_goal_cells);

}  // namespace nuvrel
