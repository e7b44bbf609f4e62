// nuvrel-clues: its arguments, its usage text and exit statuses, and the
// line a failure writes to standard error; the work is the press's.
#include "cli/cli.h"

#include <vector>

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
    "Reads the black-and-white BMP picture INPUT and writes the clues of its\n"
    "nonogram to OUTPUT, replacing any file of that name; OUTPUT - writes them\n"
    "to standard output. The clue file holds a line with the width and the\n"
    "height, then the runs of black pixels of every column and of every row.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the picture cannot be read or the clue\n"
    "file cannot be written (the reason is on standard error), 2 on wrong usage.\n";

}  // namespace

int RunCluesCommand(std::span<const std::string> args) {
  if (IsSheetCommand(args)) return LaunchSheetCommand(args);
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
