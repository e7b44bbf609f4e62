// Finding nuvrel-sheet and running it in the tool's place.
#include "cli/sheetlauncher.h"

#include "cli/cli.h"
#include "platform/exceptions.h"
#include "platform/process.h"
#include "platform/stdstreams.h"

namespace nuvrel {

int LaunchSheetCommand(std::span<const std::string> args) {
  const std::string folder = ProgramFolder();
  const std::string paths[] = {folder + "/nuvrel-sheet",
                               folder + "/../libexec/nuvrel/nuvrel-sheet"};
  try {
    RunInstead(paths, "nuvrel-clues", args);
  } catch (const Exception& e) {
    WriteStandardError("nuvrel-clues: " + ErrorBoxText(e.Message()) + '\n');
  }
  return kExitFailure;
}

}  // namespace nuvrel
