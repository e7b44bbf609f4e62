// The text buffer the clue text is written into, and the memo that saves
// its pieces with one write: what they give back is byte for byte what was
// put in, across growth, trimming and moves.
#include "platform/textbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/memo.h"
#include "platform/pages.h"
#include "tests/support/tempdir.h"

namespace nuvrel {
namespace {

constexpr TextBuffer::Pages kBothPages[] = {TextBuffer::Pages::kSmallFirst,
                                            TextBuffer::Pages::kLarge};

// Appends the numbers from 0 up to `count`, each followed by `end`, and
// returns what it appended.
std::string AppendNumbers(TextBuffer& text, int count, const char* end) {
  std::string appended;
  for (int i = 0; i < count; ++i) {
    const std::string part = std::to_string(i) + end;
    text.Append(part);
    appended += part;
  }
  return appended;
}

TEST(TextBuffer, GrowsPastItsFirstEstimateKeepingItsText) {
  for (const TextBuffer::Pages pages : kBothPages) {
    SCOPED_TRACE(pages == TextBuffer::Pages::kLarge ? "large pages" : "small pages first");
    TextBuffer text(1, pages);
    const std::string expected = AppendNumbers(text, 300000, " ");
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
    expected += AppendNumbers(text, 200000, "\r\n");
    EXPECT_GT(text.Size(), kEstimate);
    EXPECT_EQ(text.View(), expected);
  }
}

// An estimate is the most a text can take, which for a large picture may be
// more than the system reserves or than a size_t counts: the buffer starts
// smaller and grows as the text needs.
TEST(TextBuffer, EstimateNoSpaceHoldsStartsSmallerAndGrows) {
  for (const std::uint64_t estimate :
       {~std::uint64_t{0}, std::uint64_t{SIZE_MAX}, kMostBlockBytes + 1, std::uint64_t{1} << 47}) {
    for (const TextBuffer::Pages pages : kBothPages) {
      SCOPED_TRACE(std::to_string(estimate) +
                   (pages == TextBuffer::Pages::kLarge ? ", large pages" : ", small pages first"));
      TextBuffer text(estimate, pages);
      const std::string expected = AppendNumbers(text, 20000, " ");
      EXPECT_EQ(text.View(), expected);
    }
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
