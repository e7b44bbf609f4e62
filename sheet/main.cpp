// nuvrel-sheet: the sheet command, run by nuvrel-clues in its place.
#include <string>
#include <vector>

#include "sheet/sheetcommand.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return nuvrel::RunSheetCommand(args);
}
