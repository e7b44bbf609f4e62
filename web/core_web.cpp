// The entry the page's worker calls: the command-line tool's arguments in,
// its exit status out, with its files in the module's own file system and
// its standard streams handed to the worker as they are written. The tool
// is run as is, so that the page has its bytes, messages and reports.
#include <emscripten.h>

#include <string>
#include <vector>

#include "cli/cli.h"

extern "C" EMSCRIPTEN_KEEPALIVE int nuvrel_run(int argc, const char* const* argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i)
    args.emplace_back(argv[i]);
  return nuvrel::RunCluesCommand(args);
}
