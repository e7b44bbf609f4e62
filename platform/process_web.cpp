// Processes in WebAssembly: there is no other program to start, so the
// sheet command fails with the message a missing program gives.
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
  const std::string tried = paths.empty() ? "(none)" : paths.back();
  throw EOSError("Cannot run \"" + tried + "\". " + SysErrorMessage(ENOENT));
}

}  // namespace nuvrel
