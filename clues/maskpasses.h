// The passes over a picture held as a mask of 64-bit words, a bit a pixel:
// the rows line by line, the columns a group of strips at a time through
// transposed blocks. Compiled once per kernel (kernel_generic.h), with the
// kernel's line scan and transpose.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "clues/numbertext.h"
#include "picture/blackmask.h"
#include "platform/pages.h"
#include "platform/textbuffer.h"

namespace nuvrel {
namespace {

// Columns are read a group of 64-column strips at a time: each group's
// 64 x 64 bit blocks are transposed so that every column becomes a line of
// `height` bits, held in one buffer of kGroup x 64 x height bits a thread
// (of fewer strips for a picture that has fewer: a narrow, tall picture's
// buffer is as large as its mask, not kGroup times, which a 32-bit process
// could not hold), reused for every group. A group spans a whole cache line
// of each row, so the mask is read once, a row segment at a time, rather
// than one word from each row (and each page) per strip.
constexpr std::size_t kGroup = 8;
constexpr std::size_t kAhead = 16;

template <typename Kernel>
class ColumnScanner {
 public:
  explicit ColumnScanner(const BlackMask& mask)
      : mask_(mask),
        row_blocks_((static_cast<std::size_t>(mask.Height()) + 63) / 64),
        group_(std::min(kGroup, mask.WordsPerRow())) {}

  // Takes the memory for a group's columns, if not taken yet.
  void Reserve() {
    if (columns_.Empty()) {
      // Filled over and over, every page of it: large pages from 64 KiB.
      columns_ = PageArray<std::uint64_t>(
          std::max<std::uint64_t>(1, std::uint64_t{group_} * 64 * row_blocks_),
          std::size_t{64} << 10);
      kinds_.reset(new std::uint8_t[std::max<std::size_t>(1, group_ * row_blocks_)]);
    }
  }

  // Writes the column lines of strips [first, first + count), count at most
  // kGroup (and at most the picture's strips).
  void Scan(std::size_t first, std::size_t count, TextBuffer& text) {
    Reserve();
    const auto height = static_cast<std::size_t>(mask_.Height());
    const std::size_t stride = mask_.Stride();
    const std::uint64_t* source = height != 0 ? mask_.Row(0) + first : nullptr;
    std::uint64_t blocks[kGroup][64];
    for (std::size_t rb = 0; rb < row_blocks_; ++rb) {
      const std::size_t rows = std::min<std::size_t>(64, height - rb * 64);
      std::uint64_t any[kGroup] = {};
      std::uint64_t all[kGroup];
      std::fill(all, all + kGroup, rows == 64 ? ~std::uint64_t{0} : 0);
      for (std::size_t r = 0; r < rows; ++r, source += stride) {
        // Rows lie a page or more apart in wide pictures, too far for the
        // hardware to guess: ask for the row a few ahead.
        if (rb * 64 + r + kAhead < height) {
          __builtin_prefetch(source + kAhead * stride);
          __builtin_prefetch(source + kAhead * stride + count - 1);
        }
        for (std::size_t g = 0; g < count; ++g) {
          blocks[g][r] = source[g];
          any[g] |= source[g];
          all[g] &= source[g];
        }
      }
      for (std::size_t g = 0; g < count; ++g) {
        std::uint64_t* columns = columns_.Data() + g * 64 * row_blocks_ + rb;
        // A block all white or all black, common in drawings, is its own
        // transpose: only its kind is kept, and its columns read from that.
        if (any[g] == 0 || all[g] == ~std::uint64_t{0}) {
          kinds_[g * row_blocks_ + rb] = any[g] == 0 ? kWhiteBlock : kBlackBlock;
          continue;
        }
        kinds_[g * row_blocks_ + rb] = kMixedBlock;
        for (std::size_t r = rows; r < 64; ++r)
          blocks[g][r] = 0;
        Kernel::Transpose64(blocks[g]);
        for (std::size_t c = 0; c < 64; ++c)
          columns[c * row_blocks_] = blocks[g][c];
      }
    }
    const auto width = static_cast<std::size_t>(mask_.Width());
    const std::size_t group_width = std::min(width, (first + count) * 64) - first * 64;
    for (std::size_t c = 0; c < group_width; ++c) {
      const std::uint64_t* column = columns_.Data() + c * row_blocks_;
      const std::uint8_t* kinds = kinds_.get() + c / 64 * row_blocks_;
      char* out = text.Room(RoomForLine(height));
      out = Kernel::ScanLine(
          [column, kinds](std::size_t i) {
            const std::uint8_t kind = kinds[i];
            return kind == kMixedBlock ? column[i] : std::uint64_t{0} - kind;
          },
          row_blocks_, out);
      text.SetEnd(out);
    }
  }

 private:
  const BlackMask& mask_;
  std::size_t row_blocks_;
  std::size_t group_;  // strips a group can have
  // Which blocks of the group are all white, all black or mixed; only the
  // columns of mixed blocks are written to columns_.
  static constexpr std::uint8_t kWhiteBlock = 0;
  static constexpr std::uint8_t kBlackBlock = 1;
  static constexpr std::uint8_t kMixedBlock = 2;
  PageArray<std::uint64_t> columns_;
  std::unique_ptr<std::uint8_t[]> kinds_;
};

template <typename Kernel>
void ScanRows(const BlackMask& mask, std::int32_t first, std::int32_t last, TextBuffer& text) {
  const auto width = static_cast<std::size_t>(mask.Width());
  for (std::int32_t y = first; y < last; ++y) {
    char* out = text.Room(RoomForLine(width));
    const std::uint64_t* row = mask.Row(y);
    out = Kernel::ScanLine([row](std::size_t i) { return row[i]; }, mask.WordsPerRow(), out);
    text.SetEnd(out);
  }
}

}  // namespace
}  // namespace nuvrel
