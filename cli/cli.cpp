#include "cli/cli.h"

#include "clues/startcommand.h"
#include "platform/exceptions.h"
#include "platform/memo.h"
#include "platform/stdio.h"

namespace nuvrel {

namespace {

constexpr char kProgram[] = "nuvrel-clues";
constexpr char kVersion[] = "nuvrel-clues 0.2\n";
constexpr char kUsage[] =
    "Usage: nuvrel-clues INPUT OUTPUT\n"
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
  if (args.size() == 1 && args[0] == "--help") {
    WriteStandardOutput(std::string_view(kUsage));
    return kExitSuccess;
  }
  if (args.size() == 1 && args[0] == "--version") {
    WriteStandardOutput(std::string_view(kVersion));
    return kExitSuccess;
  }
  if (args.size() != 2) {
    WriteStandardError(kUsage);
    return kExitUsage;
  }
  try {
    if (args[1] == "-") {
      WriteStandardOutput(LoadClueText(args[0]));
    } else {
      TMemo memo;
      RunStartCommand(args[0], args[1], memo);
    }
    return kExitSuccess;
  } catch (const Exception& e) {
    WriteStandardError(std::string(kProgram) + ": " + ErrorBoxText(e.Message()) + "\n");
    return kExitFailure;
  }
}

}  // namespace nuvrel
