// nuvrel-bench-fixer-cases FOLDER: writes the fixer benchmark's pictures
// into FOLDER, every one drawn by the code below from fixed seeds, so that
// they can be remade anywhere and carry no one else's licence:
//   spoil-MOTIF-S-kK-R.bmp  an S x S drawing of the kind puzzle books print
//                           (a heart, a house, a tree, a star, a boat,
//                           blobs), that line logic alone solves,
//                           spoiled by flipping K random cells, drawn again
//                           until its puzzle has several solutions;
//   noise-N-R.bmp           N x N noise, each cell black with chance 1/2.
// and cases.txt, a line for each: its name, "spoil" and K, or "noise" and N,
// and the cells the plain way of fixing (random flips in the open part)
// changes on it, for comparison.
// A program of its own beside the solver's because it draws with the
// solver's and the tool's code (the verdicts, the BMP writer).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cli/bmpwriter.h"
#include "fixer/fixer.h"
#include "fixer/linelogic.h"
#include "solver/solver.h"

namespace {

using Picture = std::vector<std::uint8_t>;
using Point = std::pair<double, double>;

// A square of cells drawn on with shapes in units of its side (0 to 1): a
// cell is painted when its centre is inside.
class Canvas {
 public:
  explicit Canvas(int size) : size_(size), cells_(static_cast<std::size_t>(size) * size, 0) {}
  const Picture& Cells() const { return cells_; }

  template <typename Inside>
  void Paint(Inside inside, bool black = true) {
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (inside((x + 0.5) / size_, (y + 0.5) / size_)) {
          cells_[static_cast<std::size_t>(y) * size_ + x] = black;
        }
      }
    }
  }
  void Disc(double cx, double cy, double r, bool black = true) {
    Paint([&](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, black);
  }
  void Box(double x0, double y0, double x1, double y1, bool black = true) {
    Paint([&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, black);
  }
  void Polygon(const std::vector<Point>& corners, bool black = true) {
    Paint(
        [&](double x, double y) {
          bool inside = false;
          for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const auto [xi, yi] = corners[i];
            const auto [xj, yj] = corners[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
          }
          return inside;
        },
        black);
  }

 private:
  int size_;
  Picture cells_;
};

Picture Heart(int size) {
  Canvas canvas(size);
  canvas.Paint([](double x, double y) {
    const double u = (x - 0.5) * 2.6;
    const double v = (0.55 - y) * 2.6;
    const double a = u * u + v * v - 1;
    return a * a * a - u * u * v * v * v <= 0;
  });
  return canvas.Cells();
}

Picture House(int size) {
  Canvas canvas(size);
  canvas.Polygon({{0.08, 0.45}, {0.5, 0.08}, {0.92, 0.45}});
  canvas.Box(0.68, 0.12, 0.78, 0.35);
  canvas.Box(0.16, 0.45, 0.84, 0.92);
  canvas.Box(0.42, 0.62, 0.58, 0.92, false);
  canvas.Box(0.22, 0.52, 0.36, 0.66, false);
  canvas.Box(0.64, 0.52, 0.78, 0.66, false);
  canvas.Box(0.0, 0.92, 1.0, 0.97);
  return canvas.Cells();
}

Picture Tree(int size) {
  Canvas canvas(size);
  canvas.Polygon({{0.5, 0.04}, {0.75, 0.32}, {0.25, 0.32}});
  canvas.Polygon({{0.5, 0.2}, {0.82, 0.55}, {0.18, 0.55}});
  canvas.Polygon({{0.5, 0.4}, {0.9, 0.8}, {0.1, 0.8}});
  canvas.Box(0.42, 0.8, 0.58, 0.96);
  return canvas.Cells();
}

Picture Star(int size) {
  Canvas canvas(size);
  std::vector<Point> corners;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 0.2 : 0.48;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    corners.emplace_back(0.5 + r * std::cos(a), 0.53 + r * std::sin(a));
  }
  canvas.Polygon(corners);
  return canvas.Cells();
}

Picture Boat(int size) {
  Canvas canvas(size);
  canvas.Polygon({{0.05, 0.68}, {0.95, 0.68}, {0.8, 0.85}, {0.2, 0.85}});
  canvas.Box(0.48, 0.08, 0.53, 0.68);
  canvas.Polygon({{0.56, 0.1}, {0.88, 0.6}, {0.56, 0.6}});
  canvas.Polygon({{0.45, 0.18}, {0.45, 0.6}, {0.18, 0.6}});
  canvas.Paint([](double x, double y) { return y > 0.9 && y < 0.96 && std::sin(x * 25) > 0; });
  return canvas.Cells();
}

Picture Blobs(int size, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Canvas canvas(size);
  for (int i = 0; i < 4; ++i)
    canvas.Disc(unit(random), unit(random), 0.08 + 0.15 * unit(random));
  for (int i = 0; i < 3; ++i) {
    const double x = unit(random);
    const double y = unit(random);
    canvas.Box(x, y, x + 0.05 + 0.3 * unit(random), y + 0.05 + 0.2 * unit(random), i != 2);
  }
  return canvas.Cells();
}

nuvrel::solver::Verdict VerdictOf(const Picture& picture, int size) {
  nuvrel::solver::Options options;
  options.goal = picture;
  return nuvrel::solver::Solve(nuvrel::solver::PuzzleOf(size, size, picture), options).verdict;
}

// The plain way to fix a picture, for comparison: flip a cell of the part
// line logic leaves open, chosen at random, run line logic again, until it
// decides every cell. The cells that end up changed, the mean of a few
// seeds.
double RandomFlips(const Picture& picture, int size) {
  constexpr int kSeeds = 5;
  std::size_t total = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    nuvrel::fixer::LineLogic logic(static_cast<std::size_t>(size), static_cast<std::size_t>(size),
                                   picture);
    std::vector<std::size_t> open;
    while (logic.Run() < picture.size()) {
      open.clear();
      for (std::size_t cell = 0; cell < picture.size(); ++cell) {
        if (!logic.Known(cell)) open.push_back(cell);
      }
      logic.Flip(open[random() % open.size()]);
    }
    for (std::size_t cell = 0; cell < picture.size(); ++cell)
      total += logic.Picture()[cell] != picture[cell];
  }
  return static_cast<double>(total) / kSeeds;
}

void SaveBmp(const std::string& name, const Picture& picture, int size) {
  const std::string bytes = nuvrel::EncodeBmp1(size, size, picture);
  std::ofstream(name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nuvrel-bench-fixer-cases FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::ofstream list(folder + "/cases.txt");
  const std::vector<std::pair<std::string, std::function<Picture(int)>>> motifs = {
      {"heart", Heart},
      {"house", House},
      {"tree", Tree},
      {"star", Star},
      {"boat", Boat},
      {"blobs1", [](int size) { return Blobs(size, 1); }},
      {"blobs2", [](int size) { return Blobs(size, 2); }},
  };
  constexpr int kSpoiledEach = 3;
  constexpr int kTriesToSpoil = 300;
  std::mt19937 random(20);
  int drawings = 0;
  int spoiled = 0;
  for (const auto& [motif, draw] : motifs) {
    for (const int size : {15, 20, 25, 30, 40, 50}) {
      const Picture drawing = draw(size);
      // Only drawings that make good puzzles to begin with.
      if (VerdictOf(drawing, size) != nuvrel::solver::Verdict::kUniqueLineSolvable) {
        std::printf("%s-%d: not line-solvable, left out\n", motif.c_str(), size);
        continue;
      }
      ++drawings;
      for (const int k : {1, 2, 4, 8}) {
        for (int r = 1; r <= kSpoiledEach; ++r) {
          for (int attempt = 0; attempt < kTriesToSpoil; ++attempt) {
            Picture picture = drawing;
            for (int i = 0; i < k; ++i)
              picture[random() % picture.size()] ^= 1u;
            if (VerdictOf(picture, size) != nuvrel::solver::Verdict::kMultiple) continue;
            const std::string name = "spoil-" + motif + "-" + std::to_string(size) + "-k" +
                                     std::to_string(k) + "-" + std::to_string(r) + ".bmp";
            SaveBmp(folder + "/" + name, picture, size);
            list << name << " spoil " << k << " " << RandomFlips(picture, size) << "\n";
            ++spoiled;
            break;
          }
        }
      }
    }
  }
  for (const int size : {10, 15, 20, 25, 30, 35, 40}) {
    for (int r = 1; r <= kSpoiledEach; ++r) {
      std::mt19937 cells(static_cast<unsigned>(1000 * size + r));
      Picture picture(static_cast<std::size_t>(size) * size);
      for (std::uint8_t& cell : picture)
        cell = cells() & 1u;
      const std::string name = "noise-" + std::to_string(size) + "-" + std::to_string(r) + ".bmp";
      SaveBmp(folder + "/" + name, picture, size);
      list << name << " noise " << size << " " << RandomFlips(picture, size) << "\n";
    }
  }
  std::printf("%d drawings, %d spoiled pictures, noise of 7 sizes\n", drawings, spoiled);
  return 0;
}
