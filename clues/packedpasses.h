// The passes over a 1-bit picture that borrows its rows from its file, as
// the file stores them (a set bit black or white, the first pixel highest):
// the bands of 64 rows read once for their row lines and their blocks'
// column words, then the columns from those words. Compiled once per kernel
// (kernel_generic.h), with the kernel's line scan, transpose and word sort.
//
// A picture that borrows its rows from a 1-bit file (PackedRows) is read in
// bands of 64 rows, each band once: its rows' runs are written while its
// bytes come in, and then, with the band in the cache, its 64 x 64 blocks
// are transposed into column words and kept for the column pass, which
// follows once every band is done. Reading the rows a cache line at a time
// down the whole picture, as the column pass of a mask does, would cost a
// page-table walk per row: a file's pages are small ones, and a row of a
// wide picture takes a page or more.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "clues/numbertext.h"
#include "clues/wordscan.h"
#include "picture/blackmask.h"
#include "platform/pages.h"
#include "platform/textbuffer.h"

namespace nuvrel {
namespace {

// The first word from `from` on, below `count`, whose bit in `bits` is
// clear; `count` when there is none.
inline std::size_t FirstClear(const std::uint64_t* bits, std::size_t from, std::size_t count) {
  if (from >= count) return count;
  std::size_t g = from / 64;
  std::uint64_t w = ~bits[g] & (~std::uint64_t{0} << (from % 64));
  while (w == 0) {
    if (++g * 64 >= count) return count;
    w = ~bits[g];
  }
  return std::min(count, g * 64 + static_cast<std::size_t>(std::countr_zero(w)));
}

// Words of 64 pixels from the file's rows. A raw word is 8 bytes of a row
// loaded as they lie, turned so that black is 1, the bits past the width
// cleared: a word of one colour is the same raw or in order, and any other
// is in order once each byte's bits are reversed. A row's last word loads only
// the bytes the row has (4, when the row is 4 bytes short of a whole word),
// so that nothing past the picture is read.
class PackedWords {
 public:
  explicit PackedWords(const BlackMask& mask)
      : top_(mask.Packed().top),
        stride_(mask.Packed().stride),
        flip_(mask.Packed().black_is_zero ? ~std::uint64_t{0} : 0),
        row_bytes_(mask.Packed().row_bytes),
        last_(mask.WordsPerRow() - 1),
        last_bytes_(mask.Packed().row_bytes - last_ * 8 >= 8 ? 8 : 4) {
    const unsigned rest = static_cast<unsigned>(mask.Width()) % 64;
    last_bits_ = ReverseBitsInBytes(rest == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << rest) - 1);
  }
  const std::uint8_t* Row(std::size_t y) const {
    return top_ + static_cast<std::ptrdiff_t>(y) * stride_;
  }
  std::size_t Last() const { return last_; }
  void Prefetch(const std::uint8_t* row) const {
    for (std::size_t offset = 0; offset < row_bytes_; offset += 64)
      __builtin_prefetch(row + offset);
  }
  std::uint64_t RawInner(const std::uint8_t* row, std::size_t i) const {
    std::uint64_t w;
    std::memcpy(&w, row + i * 8, 8);
    return w ^ flip_;
  }
  std::uint64_t RawLast(const std::uint8_t* row) const {
    std::uint64_t w = 0;
    if (last_bytes_ == 8) {
      std::memcpy(&w, row + last_ * 8, 8);
    } else {
      std::uint32_t half;
      std::memcpy(&half, row + last_ * 8, 4);
      w = half;
    }
    return (w ^ flip_) & last_bits_;
  }
  std::uint64_t Raw(const std::uint8_t* row, std::size_t i) const {
    return i == last_ ? RawLast(row) : RawInner(row, i);
  }
  // Adds a raw word to a row's line. A busy word goes a byte at a time as
  // it lies, through the table of bytes whose first pixel is the highest
  // bit; only a quieter one is put in order for count-trailing-zeros. Which
  // way is taken is judged on the raw word, which is near enough.
  static char* ScanRaw(std::uint64_t raw, std::uint64_t& open, char* out) {
    if (raw + 1 <= 1) return ScanWord(raw, open, out);
    if (CountBits(raw ^ (raw << 1)) >= kBusyWord) {
      return ScanBytes(raw, kByteRunsMsbFirst.data(), open, out);
    }
    return ScanMixedWord(ReverseBitsInBytes(raw), open, out);
  }

  // Writes the runs of a row and its line end, given which of its inner
  // words are white and which black (bit i of `white` and of `black`, as
  // SortWords gives them): a stretch of words of one colour is one step,
  // whatever its length, and only the words of both colours are scanned.
  // Most of a drawing's rows are long stretches of one colour.
  char* ScanRow(const std::uint8_t* row, const std::uint64_t* white, const std::uint64_t* black,
                char* out) const {
    std::uint64_t open = 0;
    std::size_t i = 0;
    for (;;) {
      const std::size_t first_other = FirstClear(white, i, last_);
      if (first_other != i && open != 0) {
        out = PutRun(out, open);
        open = 0;
      }
      if (first_other == last_) break;
      const std::size_t not_black = FirstClear(black, first_other, last_);
      open += 64 * static_cast<std::uint64_t>(not_black - first_other);
      if (not_black == last_) break;
      if ((white[not_black / 64] >> (not_black % 64) & 1) != 0) {
        i = not_black;
        continue;
      }
      out = ScanRaw(RawInner(row, not_black), open, out);
      i = not_black + 1;
    }
    out = ScanRaw(RawLast(row), open, out);
    return EndLine(open, out);
  }

  // The inner words' colours as SortWords gives them for the raw words as
  // they lie: which sets hold the white words and which the black ones, and
  // the or and the and of a strip's words in colour.
  const std::uint64_t* White(const std::vector<std::uint64_t>& zero,
                             const std::vector<std::uint64_t>& ones) const {
    return flip_ == 0 ? zero.data() : ones.data();
  }
  const std::uint64_t* Black(const std::vector<std::uint64_t>& zero,
                             const std::vector<std::uint64_t>& ones) const {
    return flip_ == 0 ? ones.data() : zero.data();
  }
  std::uint64_t AnyBlack(std::uint64_t any, std::uint64_t all) const {
    return flip_ == 0 ? any : ~all;
  }
  std::uint64_t AllBlack(std::uint64_t any, std::uint64_t all) const {
    return flip_ == 0 ? all : ~any;
  }

 private:
  const std::uint8_t* top_;
  std::ptrdiff_t stride_;
  std::uint64_t flip_;
  std::size_t row_bytes_;
  std::size_t last_;
  std::size_t last_bytes_;
  std::uint64_t last_bits_ = 0;
};

// Column words of transposed blocks, handed out from chunks of pages that
// live until the text is done; one pool a thread. The chunks of a large
// picture are large pages, which take half the time to bring in, and far
// fewer page faults, when a noisy picture fills chunk after chunk.
class BlockPool {
 public:
  explicit BlockPool(const BlackMask& mask)
      : large_(static_cast<std::uint64_t>(mask.WordsPerRow()) * 8 *
                   static_cast<std::uint64_t>(mask.Height()) >=
               kLargeFrom) {}

  std::uint64_t* Take() {
    if (chunk_ == nullptr || used_ == ChunkBytes() / kBlockBytes) {
      chunk_ = static_cast<std::uint64_t*>(chunks_.Add(ChunkBytes(), large_ ? 0 : kNoLargePages));
      used_ = 0;
    }
    return chunk_ + 64 * used_++;
  }

 private:
  // Pictures from this many bytes of rows on take their blocks in large
  // pages.
  static constexpr std::uint64_t kLargeFrom = std::uint64_t{32} << 20;
  static constexpr std::size_t kBlockBytes = 64 * sizeof(std::uint64_t);
  // Large chunks span several large pages (the system gives them only to
  // such spaces); pages of a chunk that no block reaches are never taken.
  std::size_t ChunkBytes() const { return large_ ? std::size_t{8} << 20 : std::size_t{256} << 10; }

  bool large_;
  PageBufferList chunks_;
  std::uint64_t* chunk_ = nullptr;  // the last chunk's blocks
  std::size_t used_ = 0;
};

// The column words of a block of one colour, shared by every such block.
constexpr std::array<std::uint64_t, 64> kWhiteColumns{};
constexpr std::array<std::uint64_t, 64> MakeBlackColumns() {
  std::array<std::uint64_t, 64> columns{};
  columns.fill(~std::uint64_t{0});
  return columns;
}
constexpr std::array<std::uint64_t, 64> kBlackColumns = MakeBlackColumns();

// Where a thread reads a picture's rows when the bitmap leaves them in the
// file: a buffer of its own, used over and over.
class RowWindow {
 public:
  std::uint8_t* Reserve(std::size_t bytes) {
    if (bytes > capacity_) {
      // Filled over and over: large pages from 64 KiB.
      buffer_ = PageArray<std::uint8_t>(bytes, std::size_t{64} << 10);
      capacity_ = bytes;
    }
    return buffer_.Data();
  }

 private:
  PageArray<std::uint8_t> buffer_;
  std::size_t capacity_ = 0;
};

// Some rows of a picture where they can be read: the first of them, and the
// step from one to the next.
struct RowSpan {
  const std::uint8_t* first;
  std::ptrdiff_t stride;
  const std::uint8_t* Row(std::size_t i) const {
    return first + static_cast<std::ptrdiff_t>(i) * stride;
  }
};

template <typename Kernel>
class PackedPicture {
 public:
  static constexpr std::size_t kRowsAhead = 4;
  // Rows read from the file at a time, outside the bands.
  static constexpr std::size_t kRowsARead = 64;

  // Takes the table of every block's column words at once, and, for rows
  // read from the file, checks that a band of them fits in a block of this
  // process's memory: a picture that cannot be done is out of memory before
  // any text is written.
  explicit PackedPicture(const BlackMask& mask)
      : mask_(mask),
        words_(mask),
        strips_(mask.WordsPerRow()),
        row_blocks_((static_cast<std::size_t>(mask.Height()) + 63) / 64),
        cells_(static_cast<std::uint64_t>(strips_) * row_blocks_) {
    if (mask.Packed().file != nullptr) BlockBytes(std::uint64_t{64} * mask.Packed().row_bytes);
  }

  // The bytes the row lines will take, judged from up to 64 rows spread
  // over the picture.
  std::uint64_t RowTextEstimate(RowWindow& window) const {
    const auto height = static_cast<std::size_t>(mask_.Height());
    const std::size_t samples = std::min<std::size_t>(64, height);
    if (samples == 0) return 0;
    TextBuffer text(RoomForLine(static_cast<std::size_t>(mask_.Width())));
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < samples; ++i) {
      text.Clear();
      ScanRows(i * height / samples, i * height / samples + 1, text, window);
      bytes += text.Size();
    }
    return bytes * height / samples;
  }

  // Writes the row lines of rows [first, last).
  void ScanRows(std::size_t first, std::size_t last, TextBuffer& text, RowWindow& window) const {
    const auto width = static_cast<std::size_t>(mask_.Width());
    for (std::size_t at = first; at < last; at += kRowsARead) {
      const std::size_t rows = std::min(kRowsARead, last - at);
      const RowSpan span = Load(window, at, rows);
      for (std::size_t r = 0; r < rows; ++r) {
        if (r + kRowsAhead < rows) words_.Prefetch(span.Row(r + kRowsAhead));
        char* out = text.Room(RoomForLine(width));
        // Rows read again are those of busy pictures: each word is put in
        // order for the line scan chosen for the machine, which goes through
        // a busy word's runs fastest.
        const std::uint8_t* row = span.Row(r);
        text.SetEnd(Kernel::ScanLine(
            [this, row](std::size_t i) { return ReverseBitsInBytes(words_.Raw(row, i)); }, strips_,
            out));
      }
    }
  }

  // Keeps the column words of the bands [first, last) of 64 rows, and
  // writes their row lines to `text` unless it is null.
  void ScanBands(std::size_t first, std::size_t last, BlockPool& pool, TextBuffer* text,
                 RowWindow& window) {
    const auto height = static_cast<std::size_t>(mask_.Height());
    const auto width = static_cast<std::size_t>(mask_.Width());
    const bool in_memory = mask_.Packed().file == nullptr;
    // Each row's inner words are sorted by colour as they come in, for its
    // row runs, and folded into the or and the and of each strip's words
    // down the band, for the strips' blocks.
    const std::size_t inner = words_.Last();
    std::vector<std::uint64_t> any(inner);
    std::vector<std::uint64_t> all(inner);
    std::vector<std::uint64_t> zero(std::max<std::size_t>(1, (inner + 63) / 64));
    std::vector<std::uint64_t> ones(zero.size());
    for (std::size_t band = first; band < last; ++band) {
      const std::size_t top = band * 64;
      const std::size_t rows = std::min<std::size_t>(64, height - top);
      const RowSpan span = Load(window, top, rows);
      std::fill(any.begin(), any.end(), 0);
      std::fill(all.begin(), all.end(), ~std::uint64_t{0});
      const std::uint8_t* row[64];
      for (std::size_t r = 0; r < rows; ++r) {
        row[r] = span.Row(r);
        // The hardware fetches ahead only within a page, and rows stored
        // bottom-up run backwards through the file: ask for a later row's
        // bytes while this one is scanned.
        if (top + r + kRowsAhead < height && (in_memory || r + kRowsAhead < rows)) {
          words_.Prefetch(span.Row(r + kRowsAhead));
        }
        Kernel::SortWords(row[r], inner, zero.data(), ones.data(), any.data(), all.data());
        if (text != nullptr) {
          char* out = text->Room(RoomForLine(width));
          text->SetEnd(
              words_.ScanRow(row[r], words_.White(zero, ones), words_.Black(zero, ones), out));
        }
      }
      // A band of fewer than 64 rows (the last) keeps nothing: its blocks
      // would take 64 column words whatever their rows, so a short, wide
      // picture would take many times its own size. The column pass
      // transposes them when it comes to them instead. Of the others, only
      // the strips of both colours are gathered a word from each row and
      // transposed, and in a drawing those are few.
      if (rows < 64) continue;
      std::uint64_t block[64];
      for (std::size_t s = 0; s < inner; ++s) {
        if (words_.AnyBlack(any[s], all[s]) == 0) {
          Keep(band, s, kWhiteColumns.data(), pool);
        } else if (words_.AllBlack(any[s], all[s]) == ~std::uint64_t{0}) {
          Keep(band, s, kBlackColumns.data(), pool);
        } else {
          Keep(band, s,
               Block(
                   64, [&](std::size_t r) { return words_.RawInner(row[r], s); }, block),
               pool);
        }
      }
      Keep(band, words_.Last(),
           Block(
               64, [&](std::size_t r) { return words_.RawLast(row[r]); }, block),
           pool);
    }
  }

  // Writes the column lines of strips [first, last); every band is done.
  // A strip's blocks of one colour in a row are one step of its columns,
  // whatever their number: in drawings most of a column is such stretches.
  void ScanColumns(std::size_t first, std::size_t last, TextBuffer& text, RowWindow& window) const {
    const auto width = static_cast<std::size_t>(mask_.Width());
    const auto height = static_cast<std::size_t>(mask_.Height());
    const std::size_t short_rows = height % 64;
    const RowSpan short_span =
        short_rows != 0 ? Load(window, height - short_rows, short_rows) : RowSpan{nullptr, 0};
    std::vector<Stretch> stretches;
    std::vector<const std::uint64_t*> strip_cells;
    std::uint64_t short_block[64];
    const std::uint64_t* short_cell = nullptr;
    for (std::size_t s = first; s < last; ++s) {
      const std::uint64_t* const* cells = cells_.Data() + s * row_blocks_;
      stretches.clear();
      for (std::size_t b = 0; b < row_blocks_; ++b) {
        const std::uint64_t* cell = cells[b];
        if (b + 1 == row_blocks_ && short_rows != 0) {
          cell = Block(
              short_rows, [&](std::size_t r) { return words_.Raw(short_span.Row(r), s); },
              short_block);
          short_cell = cell;
        }
        const bool white = cell == kWhiteColumns.data();
        if (white || cell == kBlackColumns.data()) {
          const std::uint64_t black = white ? 0 : 64;
          if (!stretches.empty() && stretches.back().columns == nullptr &&
              (stretches.back().black == 0) == white) {
            stretches.back().black += black;
          } else {
            stretches.push_back({nullptr, black});
          }
        } else {
          stretches.push_back({cell, 0});
        }
      }
      const std::size_t columns = std::min<std::size_t>(64, width - s * 64);
      if (stretches.size() * 2 > row_blocks_) {
        // Mostly mixed blocks, as noise makes: each column is a line of
        // words, one a block, for the line scan chosen for the machine (a
        // block of one colour holds its column words too).
        strip_cells.assign(cells, cells + row_blocks_);
        if (short_rows != 0) strip_cells.back() = short_cell;
        for (std::size_t c = 0; c < columns; ++c) {
          char* out = text.Room(RoomForLine(height));
          const std::size_t word = c ^ 7;
          text.SetEnd(
              Kernel::ScanLine([&strip_cells, word](std::size_t b) { return strip_cells[b][word]; },
                               row_blocks_, out));
        }
        continue;
      }
      for (std::size_t c = 0; c < columns; ++c) {
        // Each block's column words were written long ago, by either
        // thread: a cache line of them serves eight columns, and the next
        // line of every block is asked for while these eight are written.
        if (c % 8 == 0 && c + 8 < columns) {
          for (const Stretch& stretch : stretches) {
            if (stretch.columns != nullptr) __builtin_prefetch(stretch.columns + c + 8);
          }
        }
        char* out = text.Room(RoomForLine(height));
        std::uint64_t open = 0;
        for (const Stretch& stretch : stretches) {
          if (stretch.columns != nullptr) {
            out = ScanWord(stretch.columns[c ^ 7], open, out);
          } else if (stretch.black != 0) {
            open += stretch.black;
          } else {
            out = PutRunOrNothing(out, open);
            open = 0;
          }
        }
        text.SetEnd(EndLine(open, out));
      }
    }
  }

 private:
  // One step down a strip's columns: a mixed block's column words, or a
  // stretch of blocks of one colour and its black pixels (0: white).
  struct Stretch {
    const std::uint64_t* columns;
    std::uint64_t black;
  };

  // The column words of a block whose `rows` rows raw(r) gives (rows past
  // them count as white): a shared block when all its pixels are of one
  // colour, otherwise `into`, transposed. Transposed as they lie, the
  // column words come out in row order, but the column of pixel c of the
  // strip is word c ^ 7, as each byte holds its pixels highest bit first.
  template <typename Raw>
  const std::uint64_t* Block(std::size_t rows, const Raw& raw, std::uint64_t into[64]) const {
    std::uint64_t any = 0;
    std::uint64_t all = rows == 64 ? ~std::uint64_t{0} : 0;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::uint64_t w = raw(r);
      into[r] = w;
      any |= w;
      all &= w;
    }
    if (any == 0) return kWhiteColumns.data();
    if (all == ~std::uint64_t{0}) return kBlackColumns.data();
    for (std::size_t r = rows; r < 64; ++r)
      into[r] = 0;
    Kernel::Transpose64(into);
    return into;
  }

  // Rows [first, first + count) where this thread can read them: in the
  // bitmap's memory, or read from the file into the thread's window.
  RowSpan Load(RowWindow& window, std::size_t first, std::size_t count) const {
    const PackedRows& rows = mask_.Packed();
    if (rows.file == nullptr) return {words_.Row(first), rows.stride};
    std::uint8_t* into = window.Reserve(BlockBytes(std::uint64_t{count} * rows.row_bytes));
    const auto height = static_cast<std::size_t>(mask_.Height());
    rows.file->ReadStored(rows.top_down ? first : height - first - count, count, into);
    const auto step = static_cast<std::ptrdiff_t>(rows.row_bytes);
    if (rows.top_down) return {into, step};
    return {into + (count - 1) * rows.row_bytes, -step};
  }

  // Keeps the column words of a full band's block for the column pass.
  void Keep(std::size_t band, std::size_t s, const std::uint64_t* block, BlockPool& pool) {
    const std::uint64_t* cell = block;
    if (block != kWhiteColumns.data() && block != kBlackColumns.data()) {
      std::uint64_t* kept = pool.Take();
      std::memcpy(kept, block, 64 * sizeof(std::uint64_t));
      cell = kept;
    }
    cells_[s * row_blocks_ + band] = cell;
  }

  const BlackMask& mask_;
  PackedWords words_;
  std::size_t strips_;
  std::size_t row_blocks_;
  // For each strip, top to bottom, the column words of each of its full
  // blocks (a last band of fewer than 64 rows has none).
  PageArray<const std::uint64_t*> cells_;
};

}  // namespace
}  // namespace nuvrel
