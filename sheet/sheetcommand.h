// nuvrel-clues --format pdf|svg: the picture's puzzle as a sheet to print
// rather than as a clue file. The tool itself only recognises the command
// (IsSheetCommand, kSheetUsage: this header alone, nothing to link) and runs
// the program nuvrel-sheet in its place, which links this library and runs
// RunSheetCommand: so the tool needs neither cairo nor the font libraries,
// and stays linked statically.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace nuvrel {

// What --help adds for the sheets.
inline constexpr char kSheetUsage[] =
    "\n"
    "Usage: nuvrel-clues --format pdf|svg [--solution] [--title TEXT]\n"
    "                    [--page a4|letter] [--] INPUT OUTPUT\n"
    "Writes a puzzle sheet to print instead: the empty grid with the clues of\n"
    "the columns above it and of the rows left of it, as a PDF page or an SVG\n"
    "drawing (OUTPUT - writes it to standard output).\n"
    "\n"
    "  --solution     fill the black cells: the answer sheet\n"
    "  --title TEXT   the title above the puzzle (default: INPUT's file name\n"
    "                 without its extension; empty for none)\n"
    "  --page SIZE    a4 (default) or letter; a puzzle whose cells would come\n"
    "                 out smaller than 4 mm gets a larger page, to print tiled\n";

// True when the arguments ask for a sheet: --format pdf or --format svg
// before any "--".
inline bool IsSheetCommand(std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    if (args[i] == "--format=pdf" || args[i] == "--format=svg") return true;
    if (args[i] == "--format" && i + 1 < args.size() &&
        (args[i + 1] == "pdf" || args[i + 1] == "svg")) {
      return true;
    }
  }
  return false;
}

// Runs the sheet command on the arguments after the program name and returns
// the exit status: 0, 1 when the picture cannot be read or the sheet cannot
// be written (the reason on standard error, and the output left as it was
// unless its write fell short), 2 on wrong usage.
int RunSheetCommand(std::span<const std::string> args);

}  // namespace nuvrel
