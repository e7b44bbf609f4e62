// Whether standard error is a terminal, on POSIX: isatty(3).
#include <unistd.h>

#include "platform/stdstreams.h"

namespace nuvrel {

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace nuvrel
