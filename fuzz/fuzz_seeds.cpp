// Writes the fuzz seed corpus: a few small pictures in every layout the
// reader takes, into the folder named on the command line.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/bmpbuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const nuvrel::test::Grid grids[] = {
      {"#"},
      {"#..", "#.#"},
      {"##.#..###.", ".#.#.#.#.#", "..........", "##########", "#........#"},
  };
  int count = 0;
  for (const auto& named : nuvrel::test::StandardLayouts()) {
    for (std::size_t g = 0; g < std::size(grids); ++g) {
      const auto bytes = nuvrel::test::BuildBmp(grids[g], named.layout);
      const std::string name = std::string(argv[1]) + "/" + named.name + "_" + std::to_string(g);
      std::ofstream out(name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        return 1;
      }
      ++count;
    }
  }
  std::printf("wrote %d seeds\n", count);
  return 0;
}
