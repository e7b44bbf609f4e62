// nuvrel-clues --format pdf|svg: the picture's puzzle as a sheet to print
// rather than as a clue file. A file of its own so that the clue file's
// command line stays as it is.
#pragma once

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
bool IsSheetCommand(std::span<const std::string> args);

// Runs the sheet command on the arguments after the program name and returns
// the exit status: 0, 1 when the picture cannot be read or the sheet cannot
// be written (the reason on standard error, and the output left as it was
// unless its write fell short), 2 on wrong usage.
int RunSheetCommand(std::span<const std::string> args);

}  // namespace nuvrel
