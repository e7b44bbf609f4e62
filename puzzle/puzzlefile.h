// Puzzle files in and out: the clue file the window writes, the .non format,
// the puzzleset XML and the .nin format, told apart by their content. A file
// of its own because --check reads all of them and --format writes them, and
// the tests read back what was written.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "solver/solver.h"

namespace nuvrel {

enum class PuzzleFormat { kText, kNon, kXml, kNin };

// A puzzle as a file holds it: its clues and, when the file has it, the
// picture it was made from (row-major, 1 black), else empty.
struct PuzzleFile {
  solver::Puzzle puzzle;
  std::vector<std::uint8_t> goal;
};

// What is wrong with a puzzle file, and on which line (from 1; 0 when the
// fault is the file as a whole).
class PuzzleFileError : public std::runtime_error {
 public:
  PuzzleFileError(std::size_t line, const std::string& what)
      : std::runtime_error(what), line_(line) {}
  std::size_t Line() const { return line_; }

 private:
  std::size_t line_;
};

// The format of a file that is not a BMP picture, by its content: XML starts
// with '<', a .non file with a word, the clue file with "W H" ended by CR LF
// and a .nin file with "W H" ended by LF alone. Throws PuzzleFileError when
// it is none of them.
PuzzleFormat SniffPuzzleFormat(std::string_view bytes);

// Reads a puzzle file of any of the formats. Throws PuzzleFileError. Memory
// grows with the lines the file holds, never with the size it announces.
PuzzleFile ReadPuzzleFile(std::string_view bytes);

// Writes the puzzle in the format; the goal, when not empty, goes into the
// formats that carry one (.non and XML). The text format is the clue file
// byte for byte.
std::string WritePuzzleFile(const PuzzleFile& file, PuzzleFormat format);

}  // namespace nuvrel
