// The sheet command handed from nuvrel-clues to nuvrel-sheet, the program
// that draws sheets (see sheet/sheetcommand.h).
#pragma once

#include <span>
#include <string>

namespace nuvrel {

// Runs nuvrel-sheet with the arguments in place of this process: the one
// beside this program's file (in the build folder) or in
// ../libexec/nuvrel/ from it (installed). Returns only when neither can be
// run, with exit status 1 and the reason on standard error.
int LaunchSheetCommand(std::span<const std::string> args);

}  // namespace nuvrel
