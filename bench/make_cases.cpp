// nuvrel-bench-cases FOLDER [NAME...]: writes the benchmark's pictures and
// their clue texts into FOLDER (all of them without names); --list prints
// the names.
#include <cstdio>
#include <exception>
#include <string>

#include "bench/cases.h"

int main(int argc, char** argv) {
  using nuvrel::bench::Cases;
  if (argc >= 2 && std::string(argv[1]) == "--list") {
    for (const auto& c : Cases())
      std::printf("%s %d %d %s\n", c.name, c.width, c.height, c.description);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: nuvrel-bench-cases FOLDER [NAME...] | --list\n");
    return 2;
  }
  try {
    if (argc == 2) {
      for (const auto& c : Cases())
        nuvrel::bench::MakeCase(c.name, argv[1]);
    }
    for (int i = 2; i < argc; ++i) {
      if (!nuvrel::bench::MakeCase(argv[i], argv[1])) {
        std::fprintf(stderr, "unknown case %s\n", argv[i]);
        return 2;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
