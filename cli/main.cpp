// The command-line tool's entry: the arguments handed to RunCluesCommand.
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return nuvrel::RunCluesCommand(args);
}
