// The running program's folder and running another program in this one's
// place, on Windows: there is no exec, so the other program is started with
// the same standard handles, waited for, and its exit status becomes ours.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/process.h"

namespace nuvrel {

namespace {

// One argument as the C run-time of the started program splits it back:
// quoted, with backslashes doubled before a quote and at the end.
void AppendQuoted(std::string& line, const std::string& arg) {
  line += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

}  // namespace

std::string ProgramFolder() {
  std::string path(MAX_PATH, '\0');
  const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

void RunInstead(std::span<const std::string> paths, const std::string& name,
                std::span<const std::string> args) {
  std::string line;
  AppendQuoted(line, name);
  for (const std::string& arg : args) {
    line += ' ';
    AppendQuoted(line, arg);
  }
  std::string tried = "(none)";
  DWORD error = ERROR_FILE_NOT_FOUND;
  for (const std::string& path : paths) {
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (::CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process)) {
      ::CloseHandle(process.hThread);
      ::WaitForSingleObject(process.hProcess, INFINITE);
      DWORD status = 1;
      ::GetExitCodeProcess(process.hProcess, &status);
      ::CloseHandle(process.hProcess);
      ::ExitProcess(status);
    }
    tried = path;
    error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) break;
  }
  throw EOSError("Cannot run \"" + tried + "\". " + SysErrorMessage(static_cast<int>(error)));
}

}  // namespace nuvrel
