// The running program's folder and execv, on POSIX systems.
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/process.h"

namespace nuvrel {

std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

void RunInstead(std::span<const std::string> paths, const std::string& name,
                std::span<const std::string> args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::string tried = "(none)";
  int error = ENOENT;
  for (const std::string& path : paths) {
    execv(path.c_str(), argv.data());
    tried = path;
    error = errno;
    if (error != ENOENT && error != ENOTDIR) break;
  }
  throw EOSError("Cannot run \"" + tried + "\". " + SysErrorMessage(error));
}

}  // namespace nuvrel
