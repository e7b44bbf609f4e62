// Whether standard error is a terminal, on Windows: a console answers
// GetConsoleMode, a file or a pipe does not.
#include <windows.h>

#include "platform/stdstreams.h"

namespace nuvrel {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace nuvrel
