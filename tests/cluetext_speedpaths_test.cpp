// The paths the clue text takes for speed: pieces built by two threads, the
// column pass a group of strips at a time, blocks of one colour that skip
// the transpose, text buffers that grow in place, the text handed out in
// parts while it is built, the memo that saves its pieces with one write,
// and the input file mapped rather than read. Each is
// checked against the plain pixel-by-pixel reference or the bytes it must
// give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "clues/cluetext.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/memo.h"
#include "tests/support/cluecheck.h"
#include "tests/support/grid.h"
#include "tests/support/tempdir.h"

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

class ClueTextPieces : public testing::TestWithParam<PiecesCase> {};

// Every way of sharing out the work gives the reference text, whatever the
// picture and however it is kept (as a mask, or as its rows' edges in either
// row order): widths below, on and past the 512-column groups of the column
// pass, heights below and past a 64-row block.
TEST_P(ClueTextPieces, JoinToTheReferenceText) {
  const PiecesCase& c = GetParam();
  for (int noise : {0, 3, 50, 100}) {
    for (const char* kept : {"mask", "edges bottom-up", "edges top-down"}) {
      TBitmap bitmap;
      bitmap.Assign(Drawing(c.width, c.height, static_cast<unsigned>(c.width * 7 + noise), noise));
      const std::string expected = test::ReferenceClueText(bitmap.Mask());
      if (kept[0] == 'e') bitmap.Assign(EdgesOf(bitmap.Mask(), kept[6] == 't'));
      for (bool portable : {false, true}) {
        ClueTextOptions options;
        options.threads = c.threads;
        options.lines_per_piece = c.lines_per_piece;
        options.portable = portable;
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                                 std::to_string(c.threads) + " threads, " +
                                 std::to_string(c.lines_per_piece) + " lines a piece, " +
                                 std::to_string(noise) + "% noise, " + kept +
                                 (portable ? ", portable" : "");
        std::vector<TextBuffer> pieces = BuildClueTextPieces(bitmap, options);
        ASSERT_FALSE(pieces.empty());
        ASSERT_EQ(Joined(std::move(pieces)), expected) << what;
        // Handed out part by part, the same text in the same order.
        ASSERT_EQ(test::StreamedClueText(bitmap, options), expected) << what << ", streamed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClueTextPieces,
                         testing::Values(PiecesCase{1, 1, 2, 1}, PiecesCase{70, 3, 2, 1},
                                         PiecesCase{3, 70, 2, 1}, PiecesCase{511, 65, 2, 64},
                                         PiecesCase{512, 64, 2, 100}, PiecesCase{513, 130, 2, 7},
                                         PiecesCase{1100, 200, 2, 0}, PiecesCase{1100, 200, 1, 0},
                                         PiecesCase{1100, 200, 2, 300}, PiecesCase{64, 1000, 2, 1},
                                         PiecesCase{2000, 40, 1, 512}, PiecesCase{0, 5, 2, 1},
                                         PiecesCase{5, 0, 2, 1}));

// A picture large enough for two threads by default goes through
// BuildClueText, and the start command's pieces, to the same bytes.
TEST(ClueTextSpeedPaths, LargePictureOnTwoThreadsMatchesTheReference) {
  TBitmap bitmap;
  bitmap.Assign(Drawing(1500, 800, 11, 40));
  const std::string expected = test::ReferenceClueText(bitmap.Mask());
  EXPECT_EQ(BuildClueText(bitmap), expected);
  EXPECT_EQ(Joined(BuildClueTextPieces(bitmap)), expected);
}

// A failure to take a part stops the stream: the parts before it went out in
// order and complete, none after it went, and the failure comes out of
// WriteTo, on either thread.
TEST(ClueTextSpeedPaths, StreamStopsAtTheFirstPartItCannotHandOut) {
  TBitmap bitmap;
  bitmap.Assign(Drawing(700, 300, 5, 30));
  const std::string expected = test::ReferenceClueText(bitmap.Mask());
  for (unsigned threads : {1u, 2u}) {
    for (int failing : {0, 1, 9, 25}) {  // of 30 parts: 11 of columns, 19 of rows
      ClueTextOptions options;
      options.threads = threads;
      options.lines_per_piece = 16;
      ClueTextStream stream(bitmap, options);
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
// the scan chosen for the machine and the portable one give the reference.
TEST(ClueTextSpeedPaths, EveryRunAndGapLengthMatchesTheReference) {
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
  for (bool portable : {false, true}) {
    ClueTextOptions options;
    options.portable = portable;
    EXPECT_EQ(Joined(BuildClueTextPieces(bitmap, options)), expected)
        << (portable ? "portable" : "chosen for the machine");
  }
}

// Runs longer than the table of short numbers, up to six digits, down a
// column and along a row.
TEST(ClueTextSpeedPaths, LongRunsAreWrittenInFull) {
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

constexpr TextBuffer::Pages kBothPages[] = {TextBuffer::Pages::kSmallFirst,
                                            TextBuffer::Pages::kLarge};

TEST(TextBuffer, GrowsPastItsFirstEstimateKeepingItsText) {
  for (const TextBuffer::Pages pages : kBothPages) {
    SCOPED_TRACE(pages == TextBuffer::Pages::kLarge ? "large pages" : "small pages first");
    TextBuffer text(1, pages);
    std::string expected;
    for (int i = 0; i < 300000; ++i) {
      const std::string part = std::to_string(i) + ' ';
      text.Append(part);
      expected += part;
    }
    EXPECT_EQ(text.View(), expected);
    TextBuffer moved = std::move(text);
    EXPECT_EQ(moved.View(), expected);
    EXPECT_EQ(text.Size(), 0u);
    // Emptied and filled again, as the buffers of a text handed out in parts.
    moved.Clear();
    moved.Append("again");
    EXPECT_EQ(moved.View(), "again");
  }
}

// A large estimate puts the buffer where its large pages line up: the text
// must read back whole across the small pages, the large ones, the trim and
// a growth past the estimate.
TEST(TextBuffer, LargeEstimateKeepsItsTextAcrossTrimAndGrowth) {
  constexpr std::size_t kEstimate = std::size_t{24} << 20;
  for (const TextBuffer::Pages pages : kBothPages) {
    SCOPED_TRACE(pages == TextBuffer::Pages::kLarge ? "large pages" : "small pages first");
    TextBuffer text(kEstimate, pages);
    std::string expected;
    std::mt19937 random(7);
    while (expected.size() < kEstimate - 4096) {
      const std::string part = std::to_string(random()) + ' ';
      text.Append(part);
      expected += part;
    }
    text.Trim();
    ASSERT_EQ(text.View(), expected);
    for (int i = 0; i < 200000; ++i) {
      const std::string part = std::to_string(i) + "\r\n";
      text.Append(part);
      expected += part;
    }
    EXPECT_GT(text.Size(), kEstimate);
    EXPECT_EQ(text.View(), expected);
  }
}

TEST(TextBuffer, JoinGivesThePiecesInOrderAndEmptiesThem) {
  std::vector<TextBuffer> pieces;
  std::string expected;
  for (int p = 0; p < 5; ++p) {
    TextBuffer piece(p == 2 ? 0 : 100);
    for (int i = 0; i < (p == 2 ? 0 : 20000 * p + 3); ++i) {
      const char c = static_cast<char>('a' + (i + p) % 26);
      piece.Append(std::string_view(&c, 1));
      expected += c;
    }
    pieces.push_back(std::move(piece));
  }
  EXPECT_EQ(JoinText(pieces), expected);
  EXPECT_TRUE(pieces.empty());
}

// The memo keeps a text in pieces until it is asked for it, and saves the
// pieces as one text; parts beyond what one system call takes go in order.
TEST(TextBuffer, MemoSavesAndGivesBackItsPiecesByteForByte) {
  test::TempDir dir;
  std::vector<TextBuffer> pieces;
  std::string expected;
  for (int p = 0; p < 1500; ++p) {
    TextBuffer piece(16);
    const std::string part = p % 7 == 3 ? "" : std::to_string(p) + "\r\n";
    piece.Append(part);
    expected += part;
    pieces.push_back(std::move(piece));
  }
  TMemo memo;
  memo.SetText("old");
  memo.SetTextPieces(std::move(pieces));
  memo.Lines().SaveToFile(dir.File("clues.txt"));
  EXPECT_EQ(test::ReadFile(dir.File("clues.txt")), expected);
  EXPECT_EQ(memo.Text(), expected);
  memo.Lines().SaveToFile(dir.File("again.txt"));
  EXPECT_EQ(test::ReadFile(dir.File("again.txt")), expected);
  memo.SetText("new");
  EXPECT_EQ(memo.Text(), "new");
}

// A regular file's bytes are the file's, and stay so after the stream is
// closed; an empty file gives no bytes.
TEST(FileStream, ReadAllGivesTheWholeFileAndOutlivesTheStream) {
  test::TempDir dir;
  std::string content;
  for (int i = 0; i < 70000; ++i)
    content += static_cast<char>(i * 31 % 251);
  test::WriteFile(dir.File("picture.bmp"), content);
  test::WriteFile(dir.File("empty.bmp"), std::string());
  std::unique_ptr<FileBytes> bytes;
  {
    TFileStream stream(dir.File("picture.bmp"), FileMode::kOpenRead);
    bytes = stream.ReadAll();
  }
  ASSERT_EQ(bytes->Bytes().size(), content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes->Bytes().begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  TFileStream empty(dir.File("empty.bmp"), FileMode::kOpenRead);
  EXPECT_TRUE(empty.ReadAll()->Bytes().empty());
}

}  // namespace
}  // namespace nuvrel
