// Processes in WebAssembly: there is no other program to start, so the
// sheet command fails with the message a missing program gives, naming the
// program (it has no folder here).
#include <cerrno>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/process.h"

namespace nuvrel {

std::string ProgramFolder() {
  return {};
}

void RunInstead(std::span<const std::string> paths, const std::string&,
                std::span<const std::string>) {
  std::string program = paths.empty() ? "(none)" : paths.back();
  program.erase(0, program.rfind('/') + 1);
  throw EOSError("Cannot run \"" + program + "\". " + SysErrorMessage(ENOENT));
}

}  // namespace nuvrel
