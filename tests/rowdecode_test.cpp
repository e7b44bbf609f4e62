// The BMP reader's fast paths, for correctness: every row decoder kernel
// this processor runs against the portable one and a plain pixel-by-pixel
// reading of the same bytes, at widths around the 64-pixel words; rows decoded on two threads
// against one thread, with odd row paddings and both row orders; run-length
// data split between two threads against one; and large pictures, which the
// reader decodes on two threads, against the grids they were built from,
// and large files loaded a few rows at a time against the reader; files
// past 4 GiB, and pictures too large for the process, as the loader takes
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bmp/bmpreader.h"
#include "bmp/bmprle.h"
#include "bmp/bmprows.h"
#include "clues/cluetext.h"
#include "cpu/isa.h"
#include "graphics/bitmap.h"
#include "picture/blackmask.h"
#include "picture/edgerows.h"
#include "platform/exceptions.h"
#include "platform/pages.h"
#include "platform/threadpolicy.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/grid.h"
#include "tests/support/tempdir.h"

namespace nuvrel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using bmp::BlackTable;
using bmp::RowDecoder;

// Two parts on two threads of their own, whatever the work.
class TwoThreads final : public Splitter {
 public:
  int PartsFor(SplitWork, const WorkSize&) const override { return 2; }
  void RunInParts(int parts, const std::function<void(int)>& part) const override {
    std::vector<std::thread> others;
    for (int i = 1; i < parts; ++i)
      others.emplace_back([&part, i] { part(i); });
    part(0);
    for (std::thread& t : others)
      t.join();
  }
};

// Two parts, run in turn on this thread: as when no second thread can be
// had.
class TwoPartsInTurn final : public Splitter {
 public:
  int PartsFor(SplitWork, const WorkSize&) const override { return 2; }
  void RunInParts(int parts, const std::function<void(int)>& part) const override {
    for (int i = 0; i < parts; ++i)
      part(i);
  }
};

// Two parts, the last first, in turn on this thread: the interleaving in
// which the second thread is done before the first begins.
class TwoPartsLastFirst final : public Splitter {
 public:
  int PartsFor(SplitWork, const WorkSize&) const override { return 2; }
  void RunInParts(int parts, const std::function<void(int)>& part) const override {
    for (int i = parts - 1; i >= 0; --i)
      part(i);
  }
};

const std::vector<std::int32_t> kWidths = {1,   2,   7,   8,   9,   31,  32,  33,  63,   64,
                                           65,  95,  127, 128, 129, 191, 192, 193, 255,  256,
                                           257, 320, 383, 384, 385, 511, 512, 513, 1000, 1025};

// How a picture's pixels are stored and which of them are black.
struct Format {
  std::string name;
  int bits = 24;
  std::uint32_t colour_bits = 0xFFFFFF;
  BlackTable black{};
};

BlackTable TableOf(std::initializer_list<int> black_indices) {
  BlackTable t{};
  for (int i : black_indices)
    t[i] = 1;
  return t;
}

BlackTable TableFrom(int from) {
  BlackTable t{};
  for (int i = from; i < 256; ++i)
    t[i] = 1;
  return t;
}

BlackTable RandomTable(std::uint32_t seed) {
  std::mt19937 rng(seed);
  BlackTable t{};
  for (auto& b : t)
    b = rng() & 1;
  return t;
}

BlackTable AllBut(std::initializer_list<int> white_indices) {
  BlackTable t;
  t.fill(1);
  for (int i : white_indices)
    t[i] = 0;
  return t;
}

std::vector<Format> Formats() {
  return {
      {"pal1_white_first", 1, 0, TableOf({1})},
      {"pal1_black_first", 1, 0, TableOf({0})},
      {"pal1_both_black", 1, 0, TableOf({0, 1})},
      {"pal1_both_white", 1, 0, TableOf({})},
      {"pal4_two_black", 4, 0, TableOf({0, 9})},
      {"pal4_many_black", 4, 0, TableOf({0, 2, 3, 5, 7, 11, 13})},
      {"pal4_short_table", 4, 0, TableFrom(10)},
      {"pal8_none_black", 8, 0, TableOf({})},
      {"pal8_index_0", 8, 0, TableOf({0})},
      {"pal8_five_black", 8, 0, TableOf({0, 17, 99, 200, 255})},
      {"pal8_high_half", 8, 0, TableFrom(128)},
      {"pal8_short_table", 8, 0, TableFrom(40)},
      {"pal8_few_white", 8, 0, AllBut({3, 130, 255})},
      {"pal8_random", 8, 0, RandomTable(7)},
      {"pal8_all_black", 8, 0, AllBut({})},
      {"rgb16_555", 16, 0x7FFF, {}},
      {"rgb16_565", 16, 0xFFFF, {}},
      {"rgb16_444", 16, 0x0FFF, {}},
      {"rgb24", 24, 0xFFFFFF, {}},
      {"rgb32", 32, 0xFFFFFF, {}},
      {"rgb32_10bit", 32, 0x3FFFFFFF, {}},
      {"rgb32_high_byte", 32, 0xFF000000, {}},
  };
}

// Pixel bytes of one row: many zero bytes for the direct formats (so that
// pixels with some but not all of their bytes zero are common), indices that
// are often black for the indexed ones.
Bytes RandomRow(const Format& f, std::int32_t width, std::mt19937& rng) {
  const std::size_t size = (static_cast<std::size_t>(width) * f.bits + 7) / 8;
  Bytes row(size);
  std::vector<int> black;
  for (int i = 0; i < 256; ++i) {
    if (f.black[i]) black.push_back(i);
  }
  for (auto& b : row) {
    if (f.bits == 8 && !black.empty() && rng() % 2 == 0) {
      b = static_cast<std::uint8_t>(black[rng() % black.size()]);
    } else if (f.bits > 8 && rng() % 5 < 3) {
      b = 0;
    } else {
      b = static_cast<std::uint8_t>(rng());
    }
  }
  return row;
}

// Whether pixel x of a row of stored bytes is black, one pixel at a time.
bool PlainIsBlack(const Format& f, const std::uint8_t* row, std::int32_t x) {
  switch (f.bits) {
    case 1:
      return f.black[(row[x / 8] >> (7 - x % 8)) & 1];
    case 4:
      return f.black[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15];
    case 8:
      return f.black[row[x]];
    case 16:
      return ((row[2 * x] | row[2 * x + 1] << 8) & f.colour_bits) == 0;
    case 24:
      return (row[3 * x] | row[3 * x + 1] | row[3 * x + 2]) == 0;
    default: {
      const std::uint32_t v = static_cast<std::uint32_t>(row[4 * x]) | row[4 * x + 1] << 8 |
                              row[4 * x + 2] << 16 |
                              static_cast<std::uint32_t>(row[4 * x + 3]) << 24;
      return (v & f.colour_bits) == 0;
    }
  }
}

// The words of a row as a plain reading makes them, padding bits zero.
std::vector<std::uint64_t> PlainWords(const Format& f, const std::uint8_t* row,
                                      std::int32_t width) {
  std::vector<std::uint64_t> words((width + 63) / 64, 0);
  for (std::int32_t x = 0; x < width; ++x) {
    if (PlainIsBlack(f, row, x)) words[x / 64] |= std::uint64_t{1} << (x % 64);
  }
  return words;
}

std::vector<std::uint64_t> RowWords(const BlackMask& mask, std::int32_t y) {
  return {mask.Row(y), mask.Row(y) + mask.WordsPerRow()};
}

class RowDecoderTest : public ::testing::TestWithParam<std::tuple<Format, cpu::Isa>> {};

// Each row sits alone in a buffer of exactly its pixel bytes, so that a read
// past them is caught by the sanitizers.
TEST_P(RowDecoderTest, EachKernelMatchesThePortableOneAndAPlainReading) {
  const auto& [f, isa] = GetParam();
  if (!cpu::Supported(isa)) {
    GTEST_SKIP() << cpu::IsaName(isa) << " kernels are not built or this processor lacks them";
  }
  const RowDecoder portable = [&] {
    const cpu::ScopedIsa forced(cpu::Isa::kPortable);
    return RowDecoder(f.bits, f.colour_bits, f.black);
  }();
  const RowDecoder kernel = [&] {
    const cpu::ScopedIsa forced(isa);
    return RowDecoder(f.bits, f.colour_bits, f.black);
  }();
  std::mt19937 rng(static_cast<std::uint32_t>(f.bits * 1000 + f.colour_bits % 997));
  for (std::int32_t width : kWidths) {
    for (int trial = 0; trial < 3; ++trial) {
      const Bytes row = RandomRow(f, width, rng);
      const std::vector<std::uint64_t> expected = PlainWords(f, row.data(), width);
      for (const RowDecoder* decoder : {&portable, &kernel}) {
        // Words are filled with noise first: every one must be written.
        std::vector<std::uint64_t> got(expected.size(), 0xA5A5A5A5A5A5A5A5u);
        decoder->Decode(row.data(), width, got.data());
        ASSERT_EQ(got, expected) << "width " << width << ", "
                                 << (decoder == &portable ? "portable" : cpu::IsaName(isa));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bmp, RowDecoderTest,
                         ::testing::Combine(::testing::ValuesIn(Formats()),
                                            ::testing::ValuesIn(cpu::kAllIsas)),
                         [](const ::testing::TestParamInfo<std::tuple<Format, cpu::Isa>>& info) {
                           return std::get<0>(info.param).name + "_" +
                                  std::string(cpu::IsaName(std::get<1>(info.param)));
                         });

// Two threads write the same mask as one, whatever the height, the row order
// and the padding between rows.
TEST(DecodeRows, TwoThreadsMatchOne) {
  std::mt19937 rng(5);
  const Format formats[] = {{"pal1", 1, 0, TableOf({1})},
                            {"pal8", 8, 0, TableOf({0, 17, 99, 200, 255})},
                            {"rgb24", 24, 0xFFFFFF, {}},
                            {"rgb32", 32, 0xFFFFFF, {}}};
  for (const Format& f : formats) {
    const RowDecoder decoder(f.bits, f.colour_bits, f.black);
    for (std::int32_t width : {1, 63, 64, 65, 129, 200}) {
      const std::uint64_t row_bytes = (static_cast<std::uint64_t>(width) * f.bits + 7) / 8;
      for (std::uint64_t padding : {0, 1, 3, 5}) {
        const std::uint64_t stride = row_bytes + padding;
        for (std::int32_t height : {1, 2, 3, 7, 64}) {
          for (bool top_down : {false, true}) {
            Bytes data;
            for (std::int32_t r = 0; r < height; ++r) {
              const Bytes row = RandomRow(f, width, rng);
              data.insert(data.end(), row.begin(), row.end());
              data.insert(data.end(), padding, 0xEE);
            }
            // The last row's padding need not be there.
            data.resize(data.size() - padding);
            BlackMask one(width, height);
            BlackMask two(width, height);
            BlackMask in_turn(width, height);
            BlackMask last_first(width, height);
            bmp::DecodeRows(decoder, data.data(), stride, width, height, top_down, last_first,
                            TwoPartsLastFirst());
            bmp::DecodeRows(decoder, data.data(), stride, width, height, top_down, one,
                            OneThread());
            bmp::DecodeRows(decoder, data.data(), stride, width, height, top_down, two,
                            TwoThreads());
            bmp::DecodeRows(decoder, data.data(), stride, width, height, top_down, in_turn,
                            TwoPartsInTurn());
            for (std::int32_t r = 0; r < height; ++r) {
              const std::int32_t y = top_down ? r : height - 1 - r;
              const auto expected = PlainWords(f, data.data() + r * stride, width);
              for (const BlackMask* mask : {&one, &two, &in_turn}) {
                ASSERT_EQ(RowWords(*mask, y), expected)
                    << f.name << " width " << width << " height " << height << " row " << r
                    << (mask == &one   ? " one"
                        : mask == &two ? " two"
                                       : " in turn");
              }
            }
          }
        }
      }
    }
  }
}

// Run-length data of every kind of code, for pictures of `height` lines:
// runs (some past the line's end), absolute runs, ends of line (some early),
// deltas, now and then an end of picture, data cut anywhere, or noise.
Bytes RandomRle(int bits, std::int32_t width, std::int32_t height, std::mt19937& rng) {
  Bytes data;
  if (rng() % 8 == 0) {
    data.resize(rng() % 4000);
    for (auto& b : data)
      b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng());
    return data;
  }
  std::int32_t lines = 0;
  while (lines <= height + 1) {
    const unsigned kind = rng() % 100;
    if (kind < 55) {
      data.push_back(static_cast<std::uint8_t>(1 + rng() % std::min<std::int32_t>(255, width + 8)));
      data.push_back(static_cast<std::uint8_t>(rng()));
    } else if (kind < 70) {
      const unsigned n = 3 + rng() % 40;
      const unsigned bytes = bits == 8 ? n : (n + 1) / 2;
      data.push_back(0);
      data.push_back(static_cast<std::uint8_t>(n));
      for (unsigned k = 0; k < bytes + (bytes & 1); ++k)
        data.push_back(static_cast<std::uint8_t>(rng()));
    } else if (kind < 95) {
      data.push_back(0);
      data.push_back(0);
      ++lines;
    } else if (kind < 99) {
      const unsigned dy = rng() % 3;
      data.insert(data.end(),
                  {0, 2, static_cast<std::uint8_t>(rng() % 9), static_cast<std::uint8_t>(dy)});
      lines += static_cast<std::int32_t>(dy);
    } else {
      data.insert(data.end(), {0, 1});
      if (rng() % 2 == 0) break;
    }
  }
  if (rng() % 4 == 0) data.resize(rng() % (data.size() + 1));
  return data;
}

// Run-length data split between two threads paints the mask one thread
// paints: wherever the split falls, whatever the codes around it.
TEST(DecodeRle, TwoThreadsMatchOne) {
  std::mt19937 rng(11);
  const BlackTable black8 = TableOf({1, 5, 17, 200, 255});
  const BlackTable black4 = TableOf({1, 2, 9, 15});
  for (int bits : {8, 4}) {
    for (std::int32_t width : {1, 3, 63, 64, 65, 130, 300}) {
      for (std::int32_t height : {1, 2, 3, 5, 17, 64}) {
        for (bool top_down : {false, true}) {
          for (int trial = 0; trial < 6; ++trial) {
            const Bytes data = RandomRle(bits, width, height, rng);
            const BlackTable& black = bits == 8 ? black8 : black4;
            BlackMask one(width, height);
            BlackMask two(width, height);
            BlackMask in_turn(width, height);
            BlackMask last_first(width, height);
            bmp::DecodeRle(data, bits, black, top_down, last_first, TwoPartsLastFirst());
            bmp::DecodeRle(data, bits, black, top_down, one, OneThread());
            bmp::DecodeRle(data, bits, black, top_down, two, TwoThreads());
            bmp::DecodeRle(data, bits, black, top_down, in_turn, TwoPartsInTurn());
            for (std::int32_t y = 0; y < height; ++y) {
              ASSERT_EQ(RowWords(two, y), RowWords(one, y))
                  << "rle" << bits << " width " << width << " height " << height << " trial "
                  << trial << " row " << y;
              ASSERT_EQ(RowWords(in_turn, y), RowWords(one, y))
                  << "rle" << bits << " in turn, width " << width << " height " << height
                  << " trial " << trial << " row " << y;
              ASSERT_EQ(RowWords(last_first, y), RowWords(one, y))
                  << "rle" << bits << " last first, width " << width << " height " << height
                  << " trial " << trial << " row " << y;
            }
          }
        }
      }
    }
  }
}

// Run-length data kept as its rows' edges is the picture the mask holds,
// edges in order and in range, its column runs counted right; one edge or
// one column run fewer than it needs and it is not kept at all.
TEST(DecodeRle, EdgesMatchTheMask) {
  std::mt19937 rng(12);
  const BlackTable black8 = TableOf({1, 5, 17, 200, 255});
  const BlackTable black4 = TableOf({1, 2, 9, 15});
  constexpr std::uint64_t kAny = std::uint64_t{1} << 40;
  for (int bits : {8, 4}) {
    for (std::int32_t width : {1, 3, 63, 64, 65, 130, 300, 700}) {
      for (std::int32_t height : {1, 2, 3, 5, 17, 64}) {
        for (bool top_down : {false, true}) {
          for (int trial = 0; trial < 4; ++trial) {
            SCOPED_TRACE("rle" + std::to_string(bits) + " width " + std::to_string(width) +
                         " height " + std::to_string(height) + " trial " + std::to_string(trial));
            const Bytes data = RandomRle(bits, width, height, rng);
            const BlackTable& black = bits == 8 ? black8 : black4;
            BlackMask mask(width, height);
            bmp::DecodeRle(data, bits, black, top_down, mask, OneThread());
            std::optional<EdgeRows> rows =
                bmp::DecodeRleEdges(data, bits, black, top_down, width, height, kAny, kAny);
            ASSERT_TRUE(rows.has_value());
            const std::uint64_t edges = rows->Count();
            const BlackMask kept = BlackMask::FromEdges(width, height, std::move(*rows));
            std::uint64_t runs = 0;
            for (std::int32_t y = 0; y < height; ++y) {
              const std::span<const std::uint32_t> row = kept.RowEdges(y);
              ASSERT_EQ(row.size() % 2, 0u) << "row " << y;
              for (std::size_t i = 0; i < row.size(); ++i) {
                ASSERT_LE(row[i], static_cast<std::uint32_t>(width)) << "row " << y;
                if (i > 0) {
                  ASSERT_LT(row[i - 1], row[i]) << "row " << y;
                }
              }
              for (std::int32_t x = 0; x < width; ++x) {
                ASSERT_EQ(kept.IsBlack(x, y), mask.IsBlack(x, y)) << "row " << y << " x " << x;
                runs += mask.IsBlack(x, y) && (y == 0 || !mask.IsBlack(x, y - 1));
              }
            }
            EXPECT_TRUE(
                bmp::DecodeRleEdges(data, bits, black, top_down, width, height, edges, runs));
            if (edges > 0) {
              EXPECT_FALSE(
                  bmp::DecodeRleEdges(data, bits, black, top_down, width, height, edges - 1, kAny));
            }
            if (runs > 0) {
              EXPECT_FALSE(
                  bmp::DecodeRleEdges(data, bits, black, top_down, width, height, kAny, runs - 1));
            }
          }
        }
      }
    }
  }
}

// Edges of a row of `width` pixels: an even number of them, rising, in
// [0, width].
std::vector<std::uint32_t> RandomEdges(std::mt19937& rng, std::uint32_t width) {
  std::vector<std::uint32_t> edges;
  for (std::uint32_t x = 0; x <= width; ++x) {
    if (rng() % 5 == 0) edges.push_back(x);
  }
  if (edges.size() % 2 != 0) edges.pop_back();
  return edges;
}

// The same edges each moved by up to two pixels, where the row stays rising:
// the row below in a drawing.
std::vector<std::uint32_t> Nudged(const std::vector<std::uint32_t>& edges, std::mt19937& rng,
                                  std::uint32_t width) {
  std::vector<std::uint32_t> nudged;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const auto moved = static_cast<std::int64_t>(edges[k]) + static_cast<int>(rng() % 5) - 2;
    const std::int64_t low = nudged.empty() ? 0 : nudged.back() + 1;
    const std::int64_t high = k + 1 < edges.size() ? edges[k + 1] - 1 : width;
    nudged.push_back(moved >= low && moved <= high ? static_cast<std::uint32_t>(moved) : edges[k]);
  }
  return nudged;
}

// The stretches where a row differs from the one above, found from their
// edges, are the ones their pixels give, in order: for rows whose edges go
// in pairs (a drawing's), rows whose nudged edges cross, and any two rows.
TEST(EdgeRows, ChangesBetweenRowsMatchTheirPixels) {
  std::mt19937 rng(21);
  constexpr std::uint32_t kWidth = 40;
  const auto black = [](const std::vector<std::uint32_t>& edges, std::uint32_t x) {
    return ((std::upper_bound(edges.begin(), edges.end(), x) - edges.begin()) & 1) != 0;
  };
  for (int trial = 0; trial < 30000; ++trial) {
    const std::vector<std::uint32_t> above = RandomEdges(rng, kWidth);
    const std::vector<std::uint32_t> below =
        trial % 3 == 0 ? RandomEdges(rng, kWidth) : Nudged(above, rng, kWidth);
    std::string expected;
    char last = ' ';
    std::uint32_t from = 0;
    for (std::uint32_t x = 0; x <= kWidth; ++x) {
      char kind = ' ';
      if (x < kWidth && black(below, x) != black(above, x)) kind = black(below, x) ? 's' : 'e';
      if (kind == last) continue;
      if (last != ' ') expected += last + std::to_string(from) + "-" + std::to_string(x) + " ";
      last = kind;
      from = x;
    }
    std::string found;
    ForEachChange(
        above, below,
        [&](std::uint32_t a, std::uint32_t b) {
          found += "s" + std::to_string(a) + "-" + std::to_string(b) + " ";
        },
        [&](std::uint32_t a, std::uint32_t b) {
          found += "e" + std::to_string(a) + "-" + std::to_string(b) + " ";
        });
    std::string rows;
    for (std::uint32_t x = 0; x < kWidth; ++x)
      rows += black(above, x) ? '#' : '.';
    rows += " above, ";
    for (std::uint32_t x = 0; x < kWidth; ++x)
      rows += black(below, x) ? '#' : '.';
    ASSERT_EQ(found, expected) << rows << " below";
  }
}

// A grid whose black cells are those where `black(x, y)` holds.
template <typename Black>
Grid PaintedGrid(int width, int height, Black black) {
  Grid grid(height, std::string(width, '.'));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (black(x, y)) grid[y][x] = '#';
    }
  }
  return grid;
}

// Discs and stripes with an edge that is not on a word boundary.
Grid LargeGrid(int width, int height) {
  return PaintedGrid(width, height, [width](int x, int y) {
    const int dx = x % 97 - 48;
    const int dy = y % 89 - 44;
    return dx * dx + dy * dy < 900 || (x + 2 * y) % 23 < 3 || x == width - 1;
  });
}

BlackMask ReadGrid(const Grid& grid, const BmpLayout& layout) {
  const Bytes bytes = BuildBmp(grid, layout);
  return ReadBmp(bytes, {}, ThreadSplitter());
}

void ExpectGrid(const BlackMask& mask, const Grid& grid) {
  ASSERT_EQ(mask.Height(), static_cast<std::int32_t>(grid.size()));
  ASSERT_EQ(mask.Width(), static_cast<std::int32_t>(grid[0].size()));
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    std::vector<std::uint64_t> expected(mask.WordsPerRow(), 0);
    for (std::int32_t x = 0; x < mask.Width(); ++x) {
      if (grid[y][x] == '#') expected[x / 64] |= std::uint64_t{1} << (x % 64);
    }
    ASSERT_EQ(RowWords(mask, y), expected) << "row " << y;
  }
}

// Pictures with enough rows to be decoded on two threads, in the layouts of
// the builder, read back as their grids.
TEST(Bmp, LargePicturesReadBackOnTwoThreads) {
  int checked = 0;
  for (const NamedLayout& l : StandardLayouts()) {
    if (l.layout.compression == kBiRle8 || l.layout.compression == kBiRle4) {
      // Run-length data of a few hundred KiB: its lines are split where the
      // first line starts past the middle of the data.
      const Grid grid = LargeGrid(1001, 3001);
      const Bytes bytes = BuildBmp(grid, l.layout);
      if (threads::RleThreadsFor(bytes.size() - 2048, BlackMask::BytesFor(1001, 3001)) != 2) {
        ADD_FAILURE() << l.name << " would not use two threads";
        continue;
      }
      SCOPED_TRACE(l.name);
      ExpectGrid(ReadBmp(bytes, {}, ThreadSplitter()), grid);
      ++checked;
      continue;
    }
    const int bits = l.layout.bits;
    // Pictures of few bits a pixel need many pixels: two of them stand for
    // the rest, whose rows the test above covers.
    if (bits < 8 && l.name != "pal1_black_first" && l.name != "h200_pal4") continue;
    // Just over 2 MiB of rows, a width off the 64-pixel words.
    const int width = bits == 1 ? 2113 : 1001;
    const std::uint64_t row_bytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const int height = static_cast<int>((std::uint64_t{2} << 20) / row_bytes) + 3;
    if (threads::RowThreadsFor(row_bytes * height) != 2) {
      ADD_FAILURE() << l.name << " would not use two threads";
      continue;
    }
    const Grid grid = LargeGrid(width, height);
    SCOPED_TRACE(l.name);
    ExpectGrid(ReadGrid(grid, l.layout), grid);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Discs and bars, as a drawing has them: few runs to a row.
Grid DrawingGrid(int width, int height) {
  return PaintedGrid(width, height, [width](int x, int y) {
    const int dx = x % 400 - 200;
    const int dy = y % 300 - 150;
    return dx * dx + dy * dy < 120 * 120 || (y / 50 % 7 == 3 && x % 333 > 40) || x == width - 1 ||
           (y == 0 && x < 100);
  });
}

void ExpectPixels(const BlackMask& mask, const Grid& grid) {
  ASSERT_EQ(mask.Height(), static_cast<std::int32_t>(grid.size()));
  ASSERT_EQ(mask.Width(), static_cast<std::int32_t>(grid[0].size()));
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    for (std::int32_t x = 0; x < mask.Width(); ++x)
      ASSERT_EQ(mask.IsBlack(x, y), grid[y][x] == '#') << "row " << y << " x " << x;
  }
}

// A large run-length drawing, of every layout the builder makes, is kept as
// its rows' edges, from its bytes or its file, and gives the reference text.
// Pictures whose runs are short, or whose rows differ all along one from
// the next, are decoded into a mask instead: their edges or their column
// runs would cost more than the mask.
TEST(Bmp, RunLengthDrawingsAreKeptAsTheirEdges) {
  TempDir dir;
  const Grid drawing = DrawingGrid(1501, 1200);
  const std::string expected = ReferenceClueText(drawing, 1501);
  int checked = 0;
  for (const NamedLayout& l : StandardLayouts()) {
    if (l.layout.compression != kBiRle8 && l.layout.compression != kBiRle4) continue;
    SCOPED_TRACE(l.name);
    // One black and one white index, as a drawing is painted: long runs.
    BmpLayout layout = l.layout;
    layout.black_values.resize(1);
    layout.white_values.resize(1);
    const Bytes bytes = BuildBmp(drawing, layout);
    const BlackMask mask = ReadBmpCompact(bytes);
    ASSERT_TRUE(mask.HasEdges());
    ExpectPixels(mask, drawing);
    const std::string name = dir.File(l.name + ".bmp");
    WriteFile(name, bytes);
    TBitmap bitmap;
    bitmap.LoadFromFile(name);
    ASSERT_TRUE(bitmap.Mask().HasEdges());
    EXPECT_EQ(BuildClueText(bitmap), expected);
    ++checked;
  }
  EXPECT_EQ(checked, 6);

  Grid noise(1200, std::string(1501, '.'));
  std::mt19937 rng(3);
  for (auto& row : noise) {
    for (auto& cell : row)
      cell = rng() % 3 == 0 ? '#' : '.';
  }
  Grid stripes(1200, std::string(1501, '.'));
  for (std::size_t y = 0; y < stripes.size(); y += 2)
    stripes[y] = std::string(1501, '#');
  for (const auto& [what, grid] : {std::pair{"noise", noise}, std::pair{"stripes", stripes}}) {
    SCOPED_TRACE(what);
    for (const NamedLayout& l : StandardLayouts()) {
      if (l.name != "rle8" && l.name != "rle4") continue;
      const BlackMask mask = ReadBmpCompact(BuildBmp(grid, l.layout));
      EXPECT_FALSE(mask.HasEdges()) << l.name;
      ExpectGrid(mask, grid);
    }
  }
}

// Large uncompressed files are loaded a few rows at a time, the halves on
// two threads: the picture must be the one the reader makes of the whole
// file, in both row orders and through a colour table or colour masks. A
// file too short for its rows is left to the reader, and fails as it does.
TEST(Bmp, LargeFilesDecodedAsTheyAreReadMatchTheReader) {
  TempDir dir;
  struct Case {
    std::string layout;
    int width;
    int height;
  };
  // Each just over 8 MiB; widths off the 64-pixel words and the chunks.
  const Case cases[] = {{"rgb32", 1001, 2100},
                        {"top_down_pal8", 2003, 4200},
                        {"bitfields16_565", 1501, 2800},
                        {"h200_pal4", 4001, 4200}};
  int checked = 0;
  for (const NamedLayout& l : StandardLayouts()) {
    for (const Case& c : cases) {
      if (l.name != c.layout) continue;
      SCOPED_TRACE(l.name);
      const Grid grid = LargeGrid(c.width, c.height);
      const Bytes bytes = BuildBmp(grid, l.layout);
      ASSERT_GE(bytes.size(), std::size_t{8} << 20);
      const std::string name = dir.File(l.name + ".bmp");
      WriteFile(name, bytes);
      TBitmap bitmap;
      bitmap.LoadFromFile(name);
      ExpectGrid(bitmap.Mask(), grid);
      ++checked;
      // Without its last rows.
      WriteFile(name, Bytes(bytes.begin(), bytes.end() - 3 * c.width));
      EXPECT_THROW(bitmap.LoadFromFile(name), EReadError);
    }
  }
  EXPECT_EQ(checked, 4);
}

// A file made of `head`, then nothing (a hole that costs no disk) up to
// `rows_at`, then `rows`, then nothing up to `size` bytes in all: a large
// file of which only the headers and the rows are written.
void WriteSparseFile(const std::string& name, const Bytes& head, std::uint64_t rows_at,
                     const Bytes& rows, std::uint64_t size) {
  WriteFile(name, head);
  std::filesystem::resize_file(name, rows_at);
  {
    std::ofstream out(name, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(rows.data()),
              static_cast<std::streamsize>(rows.size()));
    ASSERT_TRUE(out.good()) << name;
  }
  std::filesystem::resize_file(name, size);
}

// A file past 4 GiB is opened, sized and read as any other: its rows start
// just below 4 GiB (the furthest a pixel offset reaches), past what a
// 32-bit offset counts, a 1-bit picture's rows lent from the file and a
// 24-bit one's decoded as they are read.
TEST(Bmp, PictureFarIntoAFilePastFourGiBIsRead) {
  TempDir dir;
  constexpr std::uint64_t kRowsAt = 0xFFFF0000u;
  constexpr std::uint64_t kSize = (std::uint64_t{1} << 32) + (std::uint64_t{1} << 16);
  const Grid grid = {"#..#.##", ".##...#", "#######", "......."};
  int checked = 0;
  for (const NamedLayout& l : StandardLayouts()) {
    if (l.name != "pal1" && l.name != "top_down_rgb24") continue;
    SCOPED_TRACE(l.name);
    BmpLayout layout = l.layout;
    layout.fields.pixel_offset = static_cast<std::uint32_t>(kRowsAt);
    const Bytes bytes = BuildBmp(grid, layout);
    const Bytes rows = EncodePixels(grid, layout);
    const std::string name = dir.File(l.name + ".bmp");
    WriteSparseFile(name,
                    Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(rows.size())),
                    kRowsAt, rows, kSize);
    ASSERT_EQ(std::filesystem::file_size(name), kSize);
    TBitmap bitmap;
    bitmap.LoadFromFile(name);
    EXPECT_EQ(bitmap.Mask().IsPacked(), l.layout.bits == 1);
    EXPECT_EQ(BuildClueText(bitmap), ReferenceClueText(grid, 7));
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

// A picture whose file this process cannot hold, or whose mask it cannot,
// is out of memory when it is loaded, before any of its rows is read: in a
// 32-bit process a mask of 4 GiB would come to 0 bytes in a size_t, and one
// of 3 GiB passes the half of the address space a block may have. The
// files are headers and holes; a 64-bit process holds every one of these
// pictures, and would spend minutes on them.
TEST(Bmp, PictureThisProcessCannotHoldIsOutOfMemoryAtOnce) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string layout;
    std::int32_t width;
    std::int32_t height;
    std::uint64_t file_size;  // 0: as the rows need
    std::uint64_t need;       // the block of memory the picture asks for
  };
  const Case cases[] = {
      // 4 bits, a pixel a row: 4 bytes a row in the file, a word in the mask.
      {"mask_of_4_GiB", "h200_pal4", 1, 1 << 29, 0, BlackMask::BytesFor(1, 1 << 29)},
      {"mask_of_3_GiB", "h200_pal4", 1, 3 << 27, 0, BlackMask::BytesFor(1, 3 << 27)},
      // Run-length data is read whole: a file of 3 GiB.
      {"rle_file_of_3_GiB", "rle8", 64, 64, std::uint64_t{3} << 30, std::uint64_t{3} << 30},
  };
  int checked = 0;
  for (const Case& c : cases) {
    if (c.need <= kMostBlockBytes) continue;
    SCOPED_TRACE(c.name);
    for (const NamedLayout& l : StandardLayouts()) {
      if (l.name != c.layout) continue;
      BmpLayout layout = l.layout;
      layout.fields.width = c.width;
      layout.fields.height = c.height;
      const Bytes head = BuildBmp({"#"}, layout);
      const std::uint64_t stride =
          (static_cast<std::uint64_t>(c.width) * layout.bits + 31) / 32 * 4;
      const std::uint64_t size = c.file_size != 0
                                     ? c.file_size
                                     : head.size() + stride * static_cast<std::uint64_t>(c.height);
      const std::string name = dir.File(c.name + ".bmp");
      WriteSparseFile(name, head, head.size(), {}, size);
      TBitmap bitmap;
      EXPECT_THROW(bitmap.LoadFromFile(name), EOutOfMemory);
      std::filesystem::remove(name);
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "this process holds every one of these pictures";
}

// A mask gets the memory its size asks for, or is out of memory: never less
// memory than its rows take. Counted in a 32-bit size_t these sizes (4 GiB,
// 4 GiB and 128 KiB, 2^59 bytes) would come to 0 bytes, 128 KiB and 3.75
// GiB; a 64-bit process reserves the first two (untouched, they cost
// nothing) unless the system refuses.
TEST(Bmp, MaskTakesTheMemoryItsSizeAsksOrIsOutOfMemory) {
  constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  const std::pair<std::int32_t, std::int32_t> sizes[] = {
      {64, 1 << 29}, {1 << 20, 32769}, {kInt32Max, kInt32Max}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const std::uint64_t bytes = BlackMask::BytesFor(width, height);
    try {
      const BlackMask mask(width, height);
      EXPECT_LE(bytes, kMostBlockBytes);
      EXPECT_GE(mask.PageBytes(), bytes);
    } catch (const EOutOfMemory&) {
      // No block of this process holds it, or the system would not give it.
    }
  }
}

}  // namespace
}  // namespace nuvrel::test
