// 1-bit pictures read where their file holds them: the reader lends the
// file's rows instead of decoding them, and the clue generator reads them in
// bands, keeping the column words of every block until the column pass. The
// text must be the reference text of the picture whatever the row order,
// which index is black, the bits past the width, the widths where a row ends
// 4 bytes short of a whole word, and however the work is shared out.
//
// The files are built in vectors of their exact size, so that a read past a
// picture's last byte (the top row ends the file when rows go bottom-up)
// shows under the address sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "clues/cluetext.h"
#include "cpu/isa.h"
#include "graphics/bitmap.h"
#include "bmp/bmpreader.h"
#include "platform/exceptions.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/cluecheck.h"
#include "tests/support/grid.h"
#include "tests/support/kernels.h"
#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

// Noise under rectangles of black and white, up to half the picture across
// and down, so that blocks of one colour and mixed ones meet, and stretches
// of several words and blocks of one colour follow one another.
test::Grid Picture(int width, int height, unsigned seed, int noise_percent) {
  std::mt19937 random(seed);
  test::Grid grid(height, std::string(width, '.'));
  for (auto& row : grid) {
    for (auto& cell : row) {
      if (static_cast<int>(random() % 100) < noise_percent) cell = '#';
    }
  }
  for (int i = 0; i < 10; ++i) {
    const int x0 = static_cast<int>(random() % width);
    const int y0 = static_cast<int>(random() % height);
    const int x1 = std::min(width, x0 + 1 + static_cast<int>(random() % std::max(200, width / 2)));
    const int y1 =
        std::min(height, y0 + 1 + static_cast<int>(random() % std::max(200, height / 2)));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        grid[y][x] = i % 3 == 2 ? '.' : '#';
  }
  return grid;
}

test::BmpLayout OneBit(bool black_first, bool top_down, bool noisy_padding) {
  test::BmpLayout layout;
  layout.bits = 1;
  layout.top_down = top_down;
  layout.noisy_padding = noisy_padding;
  const test::Rgb white{255, 255, 255};
  const test::Rgb black{};
  layout.palette =
      black_first ? std::vector<test::Rgb>{black, white} : std::vector<test::Rgb>{white, black};
  layout.black_values = {black_first ? 0u : 1u};
  layout.white_values = {black_first ? 1u : 0u};
  return layout;
}

struct Shape {
  int width;
  int height;
};

// Every shape runs on every kernel of the generator, each forced in turn; a
// kernel this machine cannot run is skipped, saying why.
class PackedPicture : public testing::TestWithParam<std::tuple<Shape, cpu::Isa>> {
 protected:
  void SetUp() override {
    const std::string why = test::WhyKernelCannotRun(std::get<1>(GetParam()));
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

TEST_P(PackedPicture, GivesTheReferenceTextEveryWay) {
  const auto [shape, isa] = GetParam();
  const auto [width, height] = shape;
  const cpu::ScopedIsa kernel(isa);
  for (int noise : {0, 4, 50}) {
    const test::Grid grid =
        Picture(width, height, static_cast<unsigned>(width * 31 + height), noise);
    const std::string expected = test::ReferenceClueText(grid, width);
    for (int way = 0; way < 8; ++way) {
      const bool black_first = way & 1;
      const bool top_down = way & 2;
      const bool noisy_padding = way & 4;
      const std::vector<std::uint8_t> bytes =
          test::BuildBmp(grid, OneBit(black_first, top_down, noisy_padding));
      TBitmap bitmap;
      bitmap.Assign(ReadBmpCompact(bytes));
      ASSERT_TRUE(bitmap.Mask().IsPacked());
      const std::string what =
          std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(noise) +
          "% noise, black " + (black_first ? "first" : "second") +
          (top_down ? ", top-down" : ", bottom-up") + (noisy_padding ? ", noisy padding" : "");
      ASSERT_EQ(BuildClueText(bitmap), expected) << what;
      for (const auto& [threads, lines] :
           {std::pair{1u, std::size_t{0}}, std::pair{2u, std::size_t{1}},
            std::pair{2u, std::size_t{70}}}) {
        ClueTextOptions options;
        options.threads = threads;
        options.lines_per_piece = lines;
        const std::string how = what + ", " + std::to_string(threads) + " threads, " +
                                std::to_string(lines) + " lines a piece, " +
                                std::string(cpu::IsaName(isa));
        std::vector<TextBuffer> pieces = BuildClueTextPieces(bitmap.Mask(), options);
        ASSERT_EQ(JoinText(pieces), expected) << how;
        // Handed out as it is built: a drawing's row lines are kept from
        // the first read of the rows, noise has its rows read again.
        ASSERT_EQ(test::StreamedClueText(bitmap, options), expected) << how << ", streamed";
      }
      // The canvas reads the borrowed rows as well.
      for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; x += 3) {
          ASSERT_EQ(bitmap.Canvas().Pixels(x, y) == clBlack, grid[y][x] == '#')
              << what << ", pixel " << x << ", " << y;
        }
      }
    }
  }
}

// Widths on both sides of 32 and 64 (rows of 4, 8 and 12 bytes, the last
// word whole or half), a group of 512 columns, heights on both sides of a
// 64-row band; wide and tall pictures for long stretches of one colour,
// and rows of more than 64 words, whose words' colours take more than one
// word of bits.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PackedPicture,
    testing::Combine(testing::Values(Shape{1, 1}, Shape{31, 5}, Shape{32, 64}, Shape{33, 65},
                                     Shape{63, 63}, Shape{64, 1}, Shape{65, 130}, Shape{96, 129},
                                     Shape{97, 64}, Shape{200, 300}, Shape{513, 70}, Shape{1, 200},
                                     Shape{2000, 300}, Shape{700, 1000}, Shape{4500, 130}),
                     testing::ValuesIn(cpu::kAllIsas)),
    [](const auto& info) {
      const Shape& shape = std::get<0>(info.param);
      return std::to_string(shape.width) + "x" + std::to_string(shape.height) + "_" +
             std::string(cpu::IsaName(std::get<1>(info.param)));
    });

// Only a picture of one black colour and one other lends its rows: one of
// a single colour, any other depth and a copy-taking read decode as before.
TEST(PackedPicture, OnlyTwoColouredOneBitPicturesAreBorrowed) {
  const test::Grid grid = {"#.#", ".#."};
  test::BmpLayout both_black = OneBit(true, false, false);
  both_black.palette = {test::Rgb{}, test::Rgb{}};
  test::BmpLayout neither = OneBit(true, false, false);
  neither.palette = {test::Rgb{1, 0, 0}, test::Rgb{0, 1, 0}};
  test::BmpLayout four_bits = OneBit(false, false, false);
  four_bits.bits = 4;

  EXPECT_TRUE(ReadBmpCompact(test::BuildBmp(grid, OneBit(false, false, false))).IsPacked());
  EXPECT_FALSE(ReadBmp(test::BuildBmp(grid, OneBit(false, false, false))).IsPacked());
  for (const test::BmpLayout& layout : {both_black, neither, four_bits}) {
    const std::vector<std::uint8_t> bytes = test::BuildBmp(grid, layout);
    const BlackMask mask = ReadBmpCompact(bytes);
    EXPECT_FALSE(mask.IsPacked()) << layout.bits << " bits";
    EXPECT_EQ(test::ReferenceClueText(mask), test::ReferenceClueText(ReadBmp(bytes)));
  }
}

// The resident memory in KiB that /proc/self/status gives for `field`
// ("VmRSS", "VmHWM"), or -1.
long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// A short, wide picture must not take many times its size on the way to its
// text: a block of fewer than 64 rows would take 64 column words for each
// 64 pixels, 8 bytes a pixel, were it kept like the blocks of full bands.
// Here 2^24 pixels in one row, one black pixel in 64: a file of 2 MiB, a text
// of about 34 MiB; keeping the blocks would add 128 MiB.
TEST(PackedPicture, ShortWidePictureTakesNoMoreThanItsText) {
  constexpr int kWidth = 1 << 24;
  test::Grid grid = {std::string(kWidth, '.')};
  for (int x = 5; x < kWidth; x += 64)
    grid[0][x] = '#';
  const std::vector<std::uint8_t> bytes = test::BuildBmp(grid, OneBit(false, false, false));
  TBitmap bitmap;
  bitmap.Assign(ReadBmpCompact(bytes));
  ASSERT_TRUE(bitmap.Mask().IsPacked());
  {
    // Resets the peak of the resident memory to what is resident now.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    if (!clear) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  }
  const long before = StatusKiB("VmRSS");
  std::vector<TextBuffer> pieces = BuildClueTextPieces(bitmap.Mask());
  const long peak = StatusKiB("VmHWM");
  ASSERT_GT(before, 0);
  std::size_t text = 0;
  for (const TextBuffer& piece : pieces)
    text += piece.Size();
  // "16777216 1" and CR LF; a line "1 " CR LF for each black column, CR LF
  // for the others; the row: "1 " for each black pixel, CR LF.
  constexpr std::size_t kBlack = kWidth / 64;
  EXPECT_EQ(text, 12 + kBlack * 4 + (kWidth - kBlack) * 2 + kBlack * 2 + 2);
  EXPECT_LT(peak - before, static_cast<long>(text / 1024) + 32 * 1024)
      << "peak grew by " << peak - before << " KiB for a text of " << text / 1024 << " KiB";
}

// A bitmap loaded from a 1-bit file keeps reading the file. When another
// program cuts it short in the meantime, the pixels read since then cannot
// be trusted: the press must fail as a read error, not write a wrong text.
TEST(PackedPicture, FileCutShortAfterLoadingIsAReadError) {
  test::TempDir dir;
  const std::string name = dir.File("picture.bmp");
  const test::Grid grid = Picture(4000, 300, 5, 10);
  test::WriteFile(name, test::BuildBmp(grid, OneBit(false, false, false)));

  {
    TBitmap whole;
    whole.LoadFromFile(name);
    ASSERT_TRUE(whole.Mask().IsPacked());
    EXPECT_EQ(BuildClueText(whole), test::ReferenceClueText(grid, 4000));
    EXPECT_NO_THROW(whole.EnsureIntact());
  }

  TBitmap cut;
  cut.LoadFromFile(name);
  ASSERT_TRUE(cut.Mask().IsPacked());
  std::filesystem::resize_file(name, 1000);
  (void)BuildClueText(cut);
  EXPECT_THROW(cut.EnsureIntact(), EReadError);
  // Handed out as it is built, the same: the text goes out, and the check
  // after it fails.
  ClueTextStream stream(cut.Mask());
  std::size_t streamed = 0;
  stream.WriteTo([&streamed](std::string_view part) { streamed += part.size(); });
  EXPECT_GT(streamed, 0u);
  EXPECT_THROW(cut.EnsureIntact(), EReadError);
}

// A large 1-bit picture is not read whole: the bitmap keeps its file open
// and the generator reads the rows it needs, a band at a time. Its text is
// the reference text whether its rows are kept from the first reading (a
// drawing) or read again for the rows' lines (every fourth row busy), in
// both row orders, by the stream and in pieces; its pixels read one by one
// are the picture's; and a file cut short while it is read is a read error.
TEST(PackedPicture, LargeFileRowsAreReadFromTheFile) {
  test::TempDir dir;
  const std::string name = dir.File("large.bmp");
  constexpr int kWidth = 8000;
  constexpr int kHeight = 8400;  // not a whole number of bands
  for (const bool busy : {false, true}) {
    test::Grid grid(kHeight, std::string(kWidth, '.'));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int dx = x % 1500 - 700;
        const int dy = y % 1300 - 650;
        const bool disc = dx * dx + dy * dy < 400 * 400;
        const bool stripe = busy && y % 4 == 0 && x % 2 == 0;
        if (disc != stripe) grid[y][x] = '#';
      }
    }
    const std::string expected = test::ReferenceClueText(grid, kWidth);
    const bool top_down = busy;
    SCOPED_TRACE(busy ? "busy rows, top-down" : "a drawing, bottom-up");
    const std::vector<std::uint8_t> bytes =
        test::BuildBmp(grid, OneBit(/*black_first=*/busy, top_down, /*noisy_padding=*/true));
    ASSERT_GE(bytes.size(), std::size_t{8} << 20);
    test::WriteFile(name, bytes);

    TBitmap bitmap;
    bitmap.LoadFromFile(name);
    ASSERT_TRUE(bitmap.Mask().IsPacked());
    ASSERT_NE(bitmap.Mask().Packed().file, nullptr);
    EXPECT_EQ(BuildClueText(bitmap), expected);
    EXPECT_EQ(test::StreamedClueText(bitmap), expected);
    for (const auto& [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {700, 650}, {3, 4}}) {
      EXPECT_EQ(bitmap.Canvas().Pixels(x, y) == clBlack, grid[y][x] == '#') << x << "," << y;
    }

    std::filesystem::resize_file(name, bytes.size() / 2);
    EXPECT_THROW((void)BuildClueText(bitmap), EReadError);
    EXPECT_THROW(
        {
          ClueTextStream cut(bitmap.Mask());
          cut.WriteTo([](std::string_view) {});
        },
        EReadError);
  }
}

}  // namespace
}  // namespace nuvrel
