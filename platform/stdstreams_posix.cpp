// The standard streams on POSIX: write(2) on descriptors 1 and 2, a file of
// its own so that another system adds its own beside it. WebAssembly keeps
// these writes too (emscripten's C library serves them); whether standard
// error is a terminal is each system's own (terminal_*.cpp).
#include "platform/stdstreams.h"

#include <unistd.h>

#include <cerrno>

#include "platform/exceptions.h"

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

}  // namespace

void WriteStandardOutput(std::span<const char> data) {
  if (!WriteAll(STDOUT_FILENO, data.data(), data.size())) throw EWriteError(kStreamWriteError);
}

void WriteStandardError(std::string_view text) {
  WriteAll(STDERR_FILENO, text.data(), text.size());
}

}  // namespace nuvrel
