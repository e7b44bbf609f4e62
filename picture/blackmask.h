// A loaded picture reduced to what the clue generator asks of it: which
// pixels are black. One bit a pixel, rows top to bottom, each row a whole
// number of 64-bit words. Pixel x of row y is bit (x % 64) of word x / 64 of
// that row, so a scan from the left finds runs with count-trailing-zeros.
// The bits past the width in a row's last word are always zero. Rows are
// Stride() words apart: wide rows start on a cache line (64 bytes), so the
// column pass reads each row's segment in one line; the words between
// WordsPerRow() and Stride() belong to no pixel and are never written.
//
// A mask may instead borrow the rows of a 1-bit picture where its file holds
// them (Borrow), in memory or in the file itself: copying them would only
// double the memory and the time for the same bits. Such a mask has no words
// of its own (Row() is not to be called); its rows are read through
// Packed(), and the bytes or the file it borrows must outlive it.
//
// A mask may also hold its rows as the edges of their runs (FromEdges), for
// a run-length drawing whose bits would cost far more than its runs; it has
// no words either, and its rows are read through RowEdges().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "picture/edgerows.h"
#include "picture/packedrows.h"
#include "platform/pages.h"

namespace nuvrel {

class BlackMask {
 public:
  BlackMask();
  // Takes the memory for a picture of width x height, contents undefined.
  // Throws EOutOfMemory when the memory cannot be had. The caller has already
  // checked that the size is one the input can justify. Its fresh pages are
  // brought in by their first writes, or ahead of them by BringInPages.
  BlackMask(std::int32_t width, std::int32_t height);
  ~BlackMask();
  // A mask over rows it does not own, which stay where they are.
  static BlackMask Borrow(std::int32_t width, std::int32_t height, const PackedRows& rows);
  // A mask of the rows `rows` describe, which it keeps.
  static BlackMask FromEdges(std::int32_t width, std::int32_t height, EdgeRows rows);
  BlackMask(BlackMask&& other) noexcept;
  BlackMask& operator=(BlackMask&& other) noexcept;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::size_t WordsPerRow() const { return words_per_row_; }
  // Words from the start of one row to the start of the next.
  std::size_t Stride() const { return stride_; }
  std::uint64_t* Row(std::int32_t y) { return Words() + static_cast<std::size_t>(y) * stride_; }
  const std::uint64_t* Row(std::int32_t y) const {
    return Words() + static_cast<std::size_t>(y) * stride_;
  }
  bool IsPacked() const { return packed_.top != nullptr || packed_.file != nullptr; }
  const PackedRows& Packed() const { return packed_; }
  bool HasEdges() const { return edges_ != nullptr; }
  // The edges of row y counted from the top.
  std::span<const std::uint32_t> RowEdges(std::int32_t y) const {
    return edges_->Stored(edges_->TopDown() ? static_cast<std::uint64_t>(y)
                                            : static_cast<std::uint64_t>(height_ - 1 - y));
  }
  // One pixel; for a mask whose rows are read from their file, a read of
  // the row (the clue generator reads whole rows instead).
  bool IsBlack(std::int32_t x, std::int32_t y) const {
    if (IsPacked()) {
      const std::uint8_t byte = PackedByte(x >> 3, y);
      return ((byte >> (7 - (x & 7))) & 1u) != static_cast<unsigned>(packed_.black_is_zero);
    }
    if (HasEdges()) return EdgesBefore(x, y) % 2 != 0;
    return (Row(y)[x >> 6] >> (x & 63)) & 1u;
  }
  // Bytes of memory a mask of this size takes, in 64 bits; the reader checks
  // it against its limits before it asks for the memory.
  static std::uint64_t BytesFor(std::int64_t width, std::int64_t height) {
    return StrideFor(static_cast<std::uint64_t>((width + 63) / 64)) * 8u *
           static_cast<std::uint64_t>(height);
  }
  // Bytes of the pages the words take.
  std::size_t PageBytes() const { return words_.Bytes(); }
  // Brings in the words' fresh pages (the system zeroes each one, which
  // costs as much as decoding a 1-bit picture into them), from the end of
  // the mask back, the order in which the usual bottom-up file fills it, a
  // few MiB at a time until `stop` is set. For another thread than the one
  // writing the mask: pages the writer reaches first cost it nothing.
  void BringInPages(const std::atomic<bool>& stop);
  // Rows of 64 words and more are padded to whole cache lines, which costs
  // them at most a ninth more memory.
  static constexpr std::uint64_t StrideFor(std::uint64_t words_per_row) {
    return words_per_row >= 64 ? (words_per_row + 7) / 8 * 8 : words_per_row;
  }

 private:
  std::uint8_t PackedByte(std::int32_t byte, std::int32_t y) const;
  std::size_t EdgesBefore(std::int32_t x, std::int32_t y) const;

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::size_t words_per_row_ = 0;
  std::size_t stride_ = 0;
  PackedRows packed_;
  std::unique_ptr<EdgeRows> edges_;
  std::uint64_t* Words() const { return static_cast<std::uint64_t*>(words_.Data()); }

  // The words live in pages of their own, large ones for a large mask: the
  // column pass reads one row segment from each row in turn, and large
  // pages keep those reads from missing the address cache.
  PageBuffer words_;
};

}  // namespace nuvrel
