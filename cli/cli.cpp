// nuvrel-clues: its arguments, its usage text and exit statuses, and the
// line a failure writes to standard error; the work is the press's.
#include "cli/cli.h"

#include <vector>

#include "cli/check.h"
#include "cli/fix.h"
#include "cli/sheetlauncher.h"
#include "clues/press.h"
#include "platform/exceptions.h"
#include "platform/stdstreams.h"
#include "sheet/sheetcommand.h"

namespace nuvrel {

namespace {

constexpr char kProgram[] = "nuvrel-clues";
constexpr char kVersion[] = "nuvrel-clues 0.2\n";
constexpr char kUsage[] =
    "Usage: nuvrel-clues [--] INPUT OUTPUT\n"
    "       nuvrel-clues --format FORMAT [--] INPUT OUTPUT\n"
    "       nuvrel-clues --check [--time-limit SECONDS] [--mark OUT.bmp] [--quiet] [--] INPUT\n"
    "       nuvrel-clues --fix OUT.bmp [--keep-black | --keep-white] [--fewest]\n"
    "                    [--time-limit SECONDS] [--mark MARK.bmp] [--quiet] [--] INPUT\n"
    "Reads the black-and-white BMP picture INPUT and writes the clues of its\n"
    "nonogram to OUTPUT, replacing any file of that name; OUTPUT - writes them\n"
    "to standard output. The clue file holds a line with the width and the\n"
    "height, then the runs of black pixels of every column and of every row.\n"
    "\n"
    "  --format FORMAT       write the puzzle in FORMAT: text (the clue file, the\n"
    "                        default), non, xml (puzzleset) or nin; INPUT may also\n"
    "                        be a puzzle file of any of these formats; pdf and svg\n"
    "                        draw a sheet to print (see below)\n"
    "  --check               tell whether the puzzle of INPUT (a picture or a\n"
    "                        puzzle file) has exactly one solution; the first\n"
    "                        line of the report is unique line-solvable, unique\n"
    "                        needs-search, multiple, none or unknown; for a unique\n"
    "                        one a difficulty line gives the rounds of line logic\n"
    "                        it takes, and whether probing or search was needed\n"
    "  --fix OUT.bmp         write to OUT.bmp (1 bit a pixel) a picture near the\n"
    "                        picture INPUT whose puzzle line logic alone solves,\n"
    "                        keeping the drawing's look: no stroke broken, no\n"
    "                        shapes joined, no hole filled or opened, no dot\n"
    "                        away from the ink, thin lines thickened rather than\n"
    "                        erased; among such fixes the fewest changes, else\n"
    "                        the one nearest the look; the report's first line\n"
    "                        is fixed, unchanged or not fixed (only when the\n"
    "                        time ran out), then the verdicts of INPUT and\n"
    "                        OUT.bmp, the look (\"black shapes: 9 -> 9\",\n"
    "                        \"white regions: 4 -> 4\", \"lone cells added: 0\")\n"
    "                        and each cell changed (\"change: ROW COLUMN\n"
    "                        black|white\", counted from 1)\n"
    "  --keep-black          with --fix: only turn white cells black\n"
    "  --keep-white          with --fix: only turn black cells white\n"
    "  --fewest              with --fix: the fewest changes found, whatever the\n"
    "                        look\n"
    "  --time-limit SECONDS  give up a check with unknown after SECONDS (60); a\n"
    "                        fix takes the quick fix of whole lines after half\n"
    "                        of them, and says not fixed only if that too runs\n"
    "                        out\n"
    "  --mark OUT.bmp        draw the check's solution into OUT.bmp: cells line\n"
    "                        logic leaves open in blue, cells where a second\n"
    "                        solution differs in red; with --fix, the fixed\n"
    "                        picture with the cells made black in dark green,\n"
    "                        those made white in light green\n"
    "  --quiet               no progress line on standard error while a long\n"
    "                        check or fix runs\n"
    "  --help                show this text and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Exit status: 0 on success (for --check: unique), 1 when INPUT cannot be\n"
    "read or OUTPUT cannot be written (the reason is on standard error), 2 on\n"
    "wrong usage; --check: 3 multiple, 4 none, 5 unknown; --fix: 6 not fixed.\n";

}  // namespace

int RunCluesCommand(std::span<const std::string> args) {
  // Sheets are drawn by another program; the check, the fix and the other
  // exports parse their own options.
  if (IsSheetCommand(args)) return LaunchSheetCommand(args);
  if (HasOption(args, "--check")) return RunCheckCommand(args);
  if (HasOption(args, "--fix")) return RunFixCommand(args);
  if (HasOption(args, "--format")) return RunFormatCommand(args);
  // Options come before "--"; after it every argument is a name, so that a
  // picture called "-x" can still be named.
  std::vector<std::string> names;
  bool help = false;
  bool version = false;
  bool bad_option = false;
  bool options_done = false;
  for (const std::string& arg : args) {
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      names.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else {
      bad_option = true;
    }
  }
  if (help && !bad_option && names.empty()) {
    WriteStandardOutput(std::string(kUsage) + kSheetUsage);
    return kExitSuccess;
  }
  if (version && !help && !bad_option && names.empty()) {
    WriteStandardOutput(std::string_view(kVersion));
    return kExitSuccess;
  }
  if (help || version || bad_option || names.size() != 2) {
    WriteStandardError(kUsage);
    return kExitUsage;
  }
  const std::string& input = names[0];
  const std::string& output = names[1];
  try {
    RunPress(input, output, *CommandLineSink(output));
    return kExitSuccess;
  } catch (const Exception& e) {
    std::string line = kProgram;
    line += ": ";
    line += ErrorBoxText(e.Message());
    line += '\n';
    WriteStandardError(line);
    return kExitFailure;
  }
}

}  // namespace nuvrel
