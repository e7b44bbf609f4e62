// The text buffer the clue text is written into, and the memo that saves
// its pieces with one write: what they give back is byte for byte what was
// put in, across growth, trimming and moves.
#include "platform/textbuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/memo.h"
#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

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

}  // namespace
}  // namespace nuvrel
