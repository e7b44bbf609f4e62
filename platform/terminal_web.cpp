// Whether standard error is a terminal, in WebAssembly. Under Node the
// streams are the process's own (emscripten's C library writes to the real
// descriptors), and standard error is a terminal when Node says so. In the
// page the core's loader is given byte sinks for both streams, and the page
// says whether the check's progress line is wanted
// (Module.stderrIsTerminal), which it reads from standard error as it is
// written.
#include <emscripten.h>

#include "platform/stdstreams.h"

namespace nuvrel {

namespace {

// clang-format off
EM_JS(int, StandardErrorIsTerminalJs, (), {
  if (Module["stderrIsTerminal"] !== undefined) return Module["stderrIsTerminal"] ? 1 : 0;
  if (typeof process !== "undefined" && process.stderr) return process.stderr.isTTY ? 1 : 0;
  return 0;
});
// clang-format on

}  // namespace

bool StandardErrorIsTerminal() {
  return StandardErrorIsTerminalJs() == 1;
}

}  // namespace nuvrel
