// The standard streams in WebAssembly. Under Node they are the process's
// own (written through emscripten's C library, which writes to the real
// descriptors), and standard error is a terminal when Node says so. In the
// page the core's loader is given byte sinks for both streams, and the
// page says whether the check's progress line is wanted
// (Module.stderrIsTerminal), which it reads from standard error as it is
// written.
#include <emscripten.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exceptions.h"
#include "platform/stdstreams.h"

namespace nuvrel {

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size != 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// clang-format off
EM_JS(int, StandardErrorIsTerminalJs, (), {
  if (Module["stderrIsTerminal"] !== undefined) return Module["stderrIsTerminal"] ? 1 : 0;
  if (typeof process !== "undefined" && process.stderr) return process.stderr.isTTY ? 1 : 0;
  return 0;
});
// clang-format on

}  // namespace

void WriteStandardOutput(std::span<const char> data) {
  if (!WriteAll(STDOUT_FILENO, data.data(), data.size())) throw EWriteError(kStreamWriteError);
}

void WriteStandardError(std::string_view text) {
  WriteAll(STDERR_FILENO, text.data(), text.size());
}

bool StandardErrorIsTerminal() {
  return StandardErrorIsTerminalJs() == 1;
}

}  // namespace nuvrel
