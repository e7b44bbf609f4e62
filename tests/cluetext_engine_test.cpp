// The generator's engine and kernels give the reference text however the
// work is shared out: pieces built by two threads, the column pass a group
// of strips at a time, blocks of one colour that skip the transpose, the
// text handed out in parts while it is built, every kernel the machine runs,
// a picture kept as a mask or as its rows' edges. Each is checked against
// the plain pixel-by-pixel reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "clues/cluetext.h"
#include "clues/kernel.h"
#include "clues/passes.h"
#include "cpu/isa.h"
#include "platform/exceptions.h"
#include "platform/pages.h"
#include "tests/support/cluecheck.h"
#include "tests/support/grid.h"
#include "tests/support/kernels.h"

namespace nuvrel {
namespace {

// A picture of random black rectangles over random noise: runs of every
// length, blocks all black and all white, edges on and off word boundaries.
BlackMask Drawing(int width, int height, unsigned seed, int noise_percent) {
  std::mt19937 random(seed);
  test::Grid grid(height, std::string(width, '.'));
  for (auto& row : grid) {
    for (auto& cell : row) {
      if (static_cast<int>(random() % 100) < noise_percent) cell = '#';
    }
  }
  for (int i = 0; i < 12 && width > 0 && height > 0; ++i) {
    const int x0 = static_cast<int>(random() % width);
    const int y0 = static_cast<int>(random() % height);
    const int x1 = std::min(width, x0 + 1 + static_cast<int>(random() % 300));
    const int y1 = std::min(height, y0 + 1 + static_cast<int>(random() % 300));
    const char fill = i % 3 == 2 ? '.' : '#';
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        grid[y][x] = fill;
  }
  BlackMask mask(width, height);
  for (int y = 0; y < height && mask.WordsPerRow() != 0; ++y) {
    std::uint64_t* row = mask.Row(y);
    std::fill(row, row + mask.WordsPerRow(), 0);
    for (int x = 0; x < width; ++x) {
      if (grid[y][x] == '#') row[x >> 6] |= std::uint64_t{1} << (x & 63);
    }
  }
  return mask;
}

// The same picture kept as its rows' edges, stored in either row order.
BlackMask EdgesOf(const BlackMask& mask, bool top_down) {
  const std::int32_t height = mask.Height();
  const auto width = static_cast<std::uint64_t>(mask.Width());
  EdgeRows rows((width + 1) * static_cast<std::uint64_t>(height),
                static_cast<std::uint64_t>(height), top_down);
  for (std::int32_t r = 0; r < height; ++r) {
    const std::int32_t y = top_down ? r : height - 1 - r;
    for (std::int32_t x = 0; x <= mask.Width(); ++x) {
      const bool black = x < mask.Width() && mask.IsBlack(x, y);
      const bool before = x > 0 && mask.IsBlack(x - 1, y);
      if (black != before) rows.Push(static_cast<std::uint32_t>(x));
    }
    rows.EndRow(static_cast<std::uint64_t>(r));
  }
  return BlackMask::FromEdges(mask.Width(), height, std::move(rows));
}

std::string Joined(std::vector<TextBuffer> pieces) {
  return JoinText(pieces);
}

struct PiecesCase {
  int width;
  int height;
  unsigned threads;
  std::size_t lines_per_piece;
};

// Every case runs on every kernel of the generator, each forced in turn; a
// kernel this machine cannot run is skipped, saying why.
class ClueTextPieces : public testing::TestWithParam<std::tuple<PiecesCase, cpu::Isa>> {
 protected:
  void SetUp() override {
    const std::string why = test::WhyKernelCannotRun(std::get<1>(GetParam()));
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

// Every way of sharing out the work gives the reference text, whatever the
// picture and however it is kept (as a mask, or as its rows' edges in either
// row order): widths below, on and past the 512-column groups of the column
// pass, heights below and past a 64-row block.
TEST_P(ClueTextPieces, JoinToTheReferenceText) {
  const auto& [c, isa] = GetParam();
  const cpu::ScopedIsa kernel(isa);
  for (int noise : {0, 3, 50, 100}) {
    for (const char* kept : {"mask", "edges bottom-up", "edges top-down"}) {
      TBitmap bitmap;
      bitmap.Assign(Drawing(c.width, c.height, static_cast<unsigned>(c.width * 7 + noise), noise));
      const std::string expected = test::ReferenceClueText(bitmap.Mask());
      if (kept[0] == 'e') bitmap.Assign(EdgesOf(bitmap.Mask(), kept[6] == 't'));
      ClueTextOptions options;
      options.threads = c.threads;
      options.lines_per_piece = c.lines_per_piece;
      const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                               std::to_string(c.threads) + " threads, " +
                               std::to_string(c.lines_per_piece) + " lines a piece, " +
                               std::to_string(noise) + "% noise, " + kept + ", " +
                               std::string(cpu::IsaName(isa));
      std::vector<TextBuffer> pieces = BuildClueTextPieces(bitmap.Mask(), options);
      ASSERT_FALSE(pieces.empty());
      ASSERT_EQ(Joined(std::move(pieces)), expected) << what;
      // Handed out part by part, the same text in the same order.
      ASSERT_EQ(test::StreamedClueText(bitmap, options), expected) << what << ", streamed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClueTextPieces,
    testing::Combine(testing::Values(PiecesCase{1, 1, 2, 1}, PiecesCase{70, 3, 2, 1},
                                     PiecesCase{3, 70, 2, 1}, PiecesCase{511, 65, 2, 64},
                                     PiecesCase{512, 64, 2, 100}, PiecesCase{513, 130, 2, 7},
                                     PiecesCase{1100, 200, 2, 0}, PiecesCase{1100, 200, 1, 0},
                                     PiecesCase{1100, 200, 2, 300}, PiecesCase{64, 1000, 2, 1},
                                     PiecesCase{2000, 40, 1, 512}, PiecesCase{0, 5, 2, 1},
                                     PiecesCase{5, 0, 2, 1}),
                     testing::ValuesIn(cpu::kAllIsas)),
    [](const auto& info) {
      const PiecesCase& c = std::get<0>(info.param);
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
             std::to_string(c.threads) + "threads_" + std::to_string(c.lines_per_piece) + "lines_" +
             std::string(cpu::IsaName(std::get<1>(info.param)));
    });

// A picture large enough for two threads by default goes through
// BuildClueText, and the start command's pieces, to the same bytes.
TEST(ClueTextEngine, LargePictureOnTwoThreadsMatchesTheReference) {
  TBitmap bitmap;
  bitmap.Assign(Drawing(1500, 800, 11, 40));
  const std::string expected = test::ReferenceClueText(bitmap.Mask());
  EXPECT_EQ(BuildClueText(bitmap), expected);
  EXPECT_EQ(Joined(BuildClueTextPieces(bitmap.Mask())), expected);
}

// A failure to take a part stops the stream: the parts before it went out in
// order and complete, none after it went, and the failure comes out of
// WriteTo, on either thread.
TEST(ClueTextEngine, StreamStopsAtTheFirstPartItCannotHandOut) {
  TBitmap bitmap;
  bitmap.Assign(Drawing(700, 300, 5, 30));
  const std::string expected = test::ReferenceClueText(bitmap.Mask());
  for (unsigned threads : {1u, 2u}) {
    for (int failing : {0, 1, 9, 25}) {  // of 30 parts: 11 of columns, 19 of rows
      ClueTextOptions options;
      options.threads = threads;
      options.lines_per_piece = 16;
      ClueTextStream stream(bitmap.Mask(), options);
      std::string taken;
      int parts = 0;
      try {
        stream.WriteTo([&](std::string_view part) {
          if (parts == failing) throw EWriteError(kStreamWriteError);
          ++parts;
          taken += part;
        });
        FAIL() << "no exception";
      } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
      }
      EXPECT_EQ(parts, failing);
      EXPECT_EQ(taken, expected.substr(0, taken.size()));
      EXPECT_LT(taken.size(), expected.size());
    }
  }
}

// Every run length from 1 to 130 beside gaps from 1 to 70, so that runs
// start and end at every place in a word, cross words, fill a word's 32
// runs, and sit on both sides of the lengths of one digit, two and three:
// every kernel gives the reference.
class ClueTextKernel : public testing::TestWithParam<cpu::Isa> {
 protected:
  void SetUp() override {
    const std::string why = test::WhyKernelCannotRun(GetParam());
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

TEST_P(ClueTextKernel, EveryRunAndGapLengthMatchesTheReference) {
  const cpu::ScopedIsa kernel(GetParam());
  test::Grid grid;
  for (int run = 1; run <= 130; ++run) {
    for (int gap = 1; gap <= 70; gap += run < 12 ? 1 : 7) {
      std::string row(static_cast<std::size_t>(run % 64), '.');
      while (row.size() < 700)
        row += std::string(run, '#') + std::string(gap, '.');
      grid.push_back(row.substr(0, 700));
    }
  }
  TBitmap bitmap;
  bitmap.Assign(test::MaskFromGrid(grid));
  const std::string expected = test::ReferenceClueText(bitmap.Mask());
  EXPECT_EQ(Joined(BuildClueTextPieces(bitmap.Mask())), expected);
  EXPECT_EQ(test::StreamedClueText(bitmap), expected);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ClueTextKernel, testing::ValuesIn(cpu::kAllIsas),
                         [](const auto& info) { return std::string(cpu::IsaName(info.param)); });

// The kernel table: the portable kernel first, and every set runs the best
// kernel the build holds at or below it (sse2 and avx2, without kernels of
// their own, the portable one), never one above it.
TEST(ClueTextKernelTable, EachSetRunsTheBestKernelAtOrBelowIt) {
  ASSERT_FALSE(BuiltKernels().empty());
  EXPECT_EQ(BuiltKernels().front()->isa, cpu::Isa::kPortable);
  for (const cpu::Isa isa : cpu::kAllIsas) {
    SCOPED_TRACE(std::string(cpu::IsaName(isa)));
    const Kernel& chosen = KernelFor(isa);
    EXPECT_LE(chosen.isa, isa);
    for (const Kernel* kernel : BuiltKernels()) {
      EXPECT_TRUE(cpu::Built(kernel->isa));
      if (kernel->isa <= isa) {
        EXPECT_LE(kernel->isa, chosen.isa);
      }
    }
  }
}

// Runs longer than the table of short numbers, up to six digits, down a
// column and along a row.
TEST(ClueTextEngine, LongRunsAreWrittenInFull) {
  test::Grid tall(100000, "#");
  tall[99] = ".";
  tall[1099] = ".";
  const BlackMask tall_mask = test::MaskFromGrid(tall, 1);
  const BlackMask wide_mask =
      test::MaskFromGrid({std::string(10, '#') + "." + std::string(123456, '#')});
  for (bool edges : {false, true}) {
    SCOPED_TRACE(edges ? "kept as edges" : "kept as a mask");
    TBitmap column;
    column.Assign(edges ? EdgesOf(tall_mask, false) : test::MaskFromGrid(tall, 1));
    const std::string text = BuildClueText(column);
    EXPECT_EQ(text.substr(0, text.find("\r\n", 10) + 2), "1 100000\r\n99 999 98900 \r\n");

    TBitmap row;
    row.Assign(edges ? EdgesOf(wide_mask, true)
                     : test::MaskFromGrid({std::string(10, '#') + "." + std::string(123456, '#')}));
    const std::string row_text = BuildClueText(row);
    EXPECT_TRUE(row_text.ends_with("\r\n10 123456 \r\n")) << row_text.substr(row_text.size() - 20);
  }
}

// Rows in a file that the text must not have read.
class UnreadRows final : public PackedRowFile {
 public:
  void ReadStored(std::uint64_t, std::uint64_t, std::uint8_t*) const override {
    ADD_FAILURE() << "rows were read before the room for the text was checked";
    throw EReadError(kStreamReadError);
  }
};

// A picture whose text needs a block of memory larger than this process can
// hold is out of memory when its text is planned, before any of it is
// written or any row read: both ways of building it stop at once. In a
// 32-bit process these need 2 GiB and more: the room for one line of a
// picture 2^31 - 1 pixels tall or wide, a band of 64 rows of a 1-bit file
// 2^28 pixels wide, and the table of column words of 2^34 blocks (which
// came to 0 entries in a 32-bit size_t). A 64-bit process holds them all.
TEST(ClueTextEngine, RoomNoBlockOfThisProcessHoldsIsOutOfMemoryAtOnce) {
  constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
  const UnreadRows file;
  const auto packed = [&file](std::int32_t width, std::int32_t height) {
    PackedRows rows;
    rows.row_bytes = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    rows.file = &file;
    return BlackMask::Borrow(width, height, rows);
  };
  struct Case {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    bool rows_in_file;  // or a mask
    std::uint64_t need;
  };
  const Case cases[] = {
      {"tall column line", 8, kInt32Max, true, std::uint64_t{kInt32Max} + 16},
      {"wide row line", kInt32Max, 1, false, std::uint64_t{kInt32Max} + 16},
      {"band of a file's rows", 1 << 28, 64, true, std::uint64_t{64} << 25},
      {"column words' table", 1 << 23, 1 << 23, true, (std::uint64_t{1} << 34) * sizeof(void*)},
  };
  int checked = 0;
  for (const Case& c : cases) {
    if (c.need <= kMostBlockBytes) continue;
    SCOPED_TRACE(c.name);
    const BlackMask mask =
        c.rows_in_file ? packed(c.width, c.height) : BlackMask(c.width, c.height);
    EXPECT_THROW(ClueTextStream{mask}, EOutOfMemory);
    EXPECT_THROW(BuildClueTextPieces(mask), EOutOfMemory);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "this process holds the room of every one of these pictures";
}

// A narrow, tall picture's column pass takes a buffer as large as its mask,
// not one for a whole group of 8 strips, which for this mask of 256 MiB
// would be 2 GiB: more than one block of a 32-bit process may have.
TEST(ClueTextEngine, NarrowTallPictureColumnsNeedNoMoreThanItsMask) {
  BlackMask mask(64, 1 << 25);
  for (std::int32_t y = 0; y < mask.Height(); ++y)
    mask.Row(y)[0] = ~std::uint64_t{0};
  const std::unique_ptr<PicturePasses> passes = MakePasses(mask);
  TextBuffer text(1);
  passes->NewWorker(0)->Columns(0, 1, text);
  std::string expected;
  for (int x = 0; x < 64; ++x)
    expected += "33554432 \r\n";
  EXPECT_EQ(text.View(), expected);
}

}  // namespace
}  // namespace nuvrel
