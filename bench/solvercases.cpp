// nuvrel-bench-solver-cases FOLDER: writes the solver benchmark's puzzles
// into FOLDER, every one made by the drawing code below from a fixed seed,
// so that they can be kept and remade anywhere:
//   draw-N.bmp    N x N drawings (a frame, filled discs and bars), pictures
//                 that line logic alone settles;
//   noise-N.bmp   N x N noise, each pixel black with chance 1/2;
//   clues-noise-N.nin  the same noise as clues alone, without the picture;
//   hard-S-K.nin  small S x S puzzles with one solution that line logic
//                 alone does not settle, the K-th hardest (most probes and
//                 search steps) of a few hundred random dense pictures.
// A program of its own beside the tool's benchmark because it draws with the
// solver's and the tool's code (the BMP writer, the .nin writer).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cli/bmpwriter.h"
#include "cli/puzzlefile.h"
#include "solver/solver.h"

namespace {

using Picture = std::vector<std::uint8_t>;

void Save(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void SaveBmp(const std::string& name, const Picture& picture, int size) {
  std::vector<std::uint8_t> rgb(picture.size() * 3);
  for (std::size_t c = 0; c < picture.size(); ++c) {
    const std::uint8_t v = picture[c] ? 0 : 255;
    rgb[c * 3] = rgb[c * 3 + 1] = rgb[c * 3 + 2] = v;
  }
  Save(name, nuvrel::EncodeBmp24(size, size, rgb));
}

nuvrel::PuzzleFile FileOf(const Picture& picture, int size) {
  nuvrel::PuzzleFile file;
  file.puzzle.width = file.puzzle.height = size;
  for (int y = 0; y < size; ++y) {
    file.puzzle.rows.push_back(nuvrel::solver::BlocksOf(
        std::span(picture).subspan(static_cast<std::size_t>(y) * size, size)));
  }
  for (int x = 0; x < size; ++x) {
    Picture column;
    for (int y = 0; y < size; ++y)
      column.push_back(picture[static_cast<std::size_t>(y) * size + x]);
    file.puzzle.columns.push_back(nuvrel::solver::BlocksOf(column));
  }
  return file;
}

Picture Drawing(int size, unsigned seed) {
  std::mt19937 random(seed);
  Picture picture(static_cast<std::size_t>(size) * size, 0);
  const auto set = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < size && y < size)
      picture[static_cast<std::size_t>(y) * size + x] = 1;
  };
  const int frame = std::max(1, size / 100);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (x < frame || y < frame || x >= size - frame || y >= size - frame) set(x, y);
    }
  }
  for (int disc = 0; disc < 12; ++disc) {
    const int r = size / 20 + static_cast<int>(random() % static_cast<unsigned>(size / 8 + 1));
    const int cx = static_cast<int>(random() % static_cast<unsigned>(size));
    const int cy = static_cast<int>(random() % static_cast<unsigned>(size));
    for (int y = cy - r; y <= cy + r; ++y) {
      for (int x = cx - r; x <= cx + r; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y);
      }
    }
  }
  for (int bar = 0; bar < 8; ++bar) {
    const int y0 = static_cast<int>(random() % static_cast<unsigned>(size));
    const int h = 1 + static_cast<int>(random() % static_cast<unsigned>(size / 40 + 1));
    const int x0 = static_cast<int>(random() % static_cast<unsigned>(size));
    const int w = size / 4 + static_cast<int>(random() % static_cast<unsigned>(size / 2 + 1));
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x)
        set(x, y);
    }
  }
  return picture;
}

Picture Noise(int size, unsigned seed, unsigned black_in_8 = 4) {
  std::mt19937 random(seed);
  Picture picture(static_cast<std::size_t>(size) * size);
  for (std::uint8_t& cell : picture)
    cell = (random() & 7u) < black_in_8;
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nuvrel-bench-solver-cases FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const int size : {100, 250, 500, 1000, 2000, 4000}) {
    SaveBmp(folder + "/draw-" + std::to_string(size) + ".bmp", Drawing(size, 1), size);
  }
  for (const int size : {25, 50, 100, 250, 500, 1000}) {
    const Picture noise = Noise(size, 2);
    SaveBmp(folder + "/noise-" + std::to_string(size) + ".bmp", noise, size);
    if (size <= 100) {
      Save(folder + "/clues-noise-" + std::to_string(size) + ".nin",
           nuvrel::WritePuzzleFile(FileOf(noise, size), nuvrel::PuzzleFormat::kNin));
    }
  }
  // Dense random pictures (5 black in 8) often have one solution that needs
  // search; the hardest few by the solver's own effort are kept.
  for (const int size : {20, 25, 30}) {
    struct Found {
      std::uint64_t effort;
      Picture picture;
    };
    std::vector<Found> found;
    for (unsigned seed = 0; seed < 300; ++seed) {
      const Picture picture = Noise(size, 1000 + seed, 5);
      const nuvrel::PuzzleFile file = FileOf(picture, size);
      nuvrel::solver::Options options;
      int looks = 0;
      options.expired = [&] { return ++looks > 200; };  // about a second
      const nuvrel::solver::Result result = nuvrel::solver::Solve(file.puzzle, options);
      if (result.verdict != nuvrel::solver::Verdict::kUniqueNeedsSearch) continue;
      found.push_back({result.probes + result.search_steps, picture});
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.effort > b.effort; });
    for (std::size_t k = 0; k < std::min<std::size_t>(found.size(), 3); ++k) {
      Save(folder + "/hard-" + std::to_string(size) + "-" + std::to_string(k + 1) + ".nin",
           nuvrel::WritePuzzleFile(FileOf(found[k].picture, size), nuvrel::PuzzleFormat::kNin));
    }
    std::printf("%d x %d: %zu of 300 dense pictures need search and have one solution\n", size,
                size, found.size());
  }
  return 0;
}
