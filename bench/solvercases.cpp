// nuvrel-bench-solver-cases FOLDER: writes the solver benchmark's puzzles
// into FOLDER, every one made by the drawing code below from a fixed seed,
// so that they can be kept and remade anywhere:
//   draw-N.bmp    N x N drawings (a frame, filled discs and bars), pictures
//                 that line logic alone settles;
//   noise-N.bmp   N x N noise, each pixel black with chance 1/2;
//   clues-noise-N.nin  the same noise as clues alone, without the picture
//                 (and noise of 60, 70 and 80 as clues alone);
//   hard-S-K.nin  small S x S puzzles with one solution that the solver
//                 works hard for, the K-th hardest of three pictures
//                 hill-climbed for the solver's effort.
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
#include "puzzle/puzzlefile.h"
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

// The solver's verdict and work on a picture's clues given alone.
struct Effort {
  bool unique = false;
  std::uint64_t effort = 0;
};

// A climb's flips, and the work (looks at the clock, about 4 ms of work
// each) after which a puzzle counts as too hard: the climb keeps puzzles just
// under it, and the whole set is made in minutes.
constexpr int kClimbSteps = 400;
constexpr int kClimbLooks = 30;

// The climb is against the depth-first search, with or without probing,
// which these puzzles were first made for and are kept for.
Effort EffortOf(const Picture& picture, int size, bool probing) {
  nuvrel::solver::Options options;
  options.probing = probing;
  options.learning = false;
  int looks = 0;
  options.expired = [&] { return ++looks > (probing ? kClimbLooks : 2000); };
  const nuvrel::solver::Result result =
      nuvrel::solver::Solve(FileOf(picture, size).puzzle, options);
  Effort effort;
  effort.unique = result.verdict == nuvrel::solver::Verdict::kUniqueNeedsSearch ||
                  result.verdict == nuvrel::solver::Verdict::kUniqueLineSolvable;
  effort.effort = result.probes + 16 * result.search_steps;
  return effort;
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
  for (const int size : {25, 50, 60, 70, 80, 100, 250, 500, 1000}) {
    const Picture noise = Noise(size, 2);
    if (size <= 50 || size >= 100) {
      SaveBmp(folder + "/noise-" + std::to_string(size) + ".bmp", noise, size);
    }
    if (size <= 100) {
      Save(folder + "/clues-noise-" + std::to_string(size) + ".nin",
           nuvrel::WritePuzzleFile(FileOf(noise, size), nuvrel::PuzzleFormat::kNin));
    }
  }
  // Hard small puzzles, made by hill-climbing: from random pictures of a
  // few densities, one cell at a time is flipped, and the flip is kept when
  // the clues still have one solution and the solver works at least as hard
  // on them as before (probes, and search steps counted 16 times). Each
  // puzzle kept is checked once more by the plain search without probing,
  // a different way through the solver.
  for (const int size : {20, 25, 30}) {
    struct Found {
      std::uint64_t effort;
      Picture picture;
    };
    std::vector<Found> found;
    std::mt19937 random(3000 + static_cast<unsigned>(size));
    for (const unsigned black_in_8 : {4u, 4u, 5u}) {
      Picture picture = Noise(size, static_cast<unsigned>(random()), black_in_8);
      std::uint64_t effort = 0;
      bool unique = false;
      for (int step = 0; step < kClimbSteps; ++step) {
        const auto cell = static_cast<std::size_t>(random() % picture.size());
        picture[cell] ^= 1u;
        const Effort now = EffortOf(picture, size, true);
        if (now.unique && (!unique || now.effort >= effort)) {
          unique = true;
          effort = now.effort;
        } else if (unique || (now.unique == unique && random() % 2)) {
          picture[cell] ^= 1u;  // back; before uniqueness, half the flips stay
        }
      }
      if (unique) found.push_back({effort, picture});
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.effort > b.effort; });
    for (std::size_t k = 0; k < std::min<std::size_t>(found.size(), 2); ++k) {
      const Effort plain = EffortOf(found[k].picture, size, false);
      const std::string name = "hard-" + std::to_string(size) + "-" + std::to_string(k + 1);
      Save(folder + "/" + name + ".nin",
           nuvrel::WritePuzzleFile(FileOf(found[k].picture, size), nuvrel::PuzzleFormat::kNin));
      std::printf(
          "%s: effort %llu, black %zu of %zu; without probing: %s\n", name.c_str(),
          static_cast<unsigned long long>(found[k].effort),
          static_cast<std::size_t>(std::count(found[k].picture.begin(), found[k].picture.end(), 1)),
          found[k].picture.size(), plain.unique ? "one solution" : "not shown unique");
      std::fflush(stdout);
    }
  }
  return 0;
}
