// The BMP reader: a pure function from a file's bytes to its black mask.
// It does no file access and starts no thread: the bitmap hands it the
// bytes of the whole file, or, for a large file, its first bytes and its
// size, from which the reader says where the rows lie so that the bitmap
// can read them a few at a time; and work that can be split is split by
// the Splitter its caller hands it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "bmp/bmprows.h"
#include "platform/splitter.h"
#include "picture/blackmask.h"

namespace nuvrel {

// What the caller lets a picture cost, and when ReadBmpCompact keeps a
// run-length picture as its rows' edges rather than a mask.
struct BmpLimits {
  // Largest black mask, in bytes, that a run-length compressed picture may
  // ask for. Uncompressed pictures need no such limit: their pixel data must
  // be in the file before any memory is taken for them.
  std::uint64_t max_rle_mask_bytes = std::uint64_t{512} << 20;
  // Smallest run-length picture, in pixels, that ReadBmpCompact may keep as
  // its rows' edges: below it the mask costs too little to be worth a look.
  std::uint64_t rle_edges_from_pixels = std::uint64_t{1} << 20;
  // A drawing of long runs is kept as its rows' edges only while its edges,
  // and the changes from each row to the next (the column runs they start),
  // each number at most the mask's bytes over `rle_edges_share` (16: each
  // takes at most a quarter of the mask's bytes at 4 bytes apiece); while
  // the mask has at least `rle_edges_mask_bytes_per_column` bytes a column
  // (what reading the edges back a column at a time costs); and while its
  // data is at most the mask's bytes over `rle_edges_data_share`: larger
  // data is seldom of such runs, and the mask is made straight away.
  std::uint64_t rle_edges_share = 16;
  std::uint64_t rle_edges_mask_bytes_per_column = 16;
  std::uint64_t rle_edges_data_share = 4;
};

// Decodes a BMP file. An empty input is a picture of 0 x 0.
// Failures, each with its fixed message:
//   EReadError      "Stream read error"          the file ends too early
//   EInvalidGraphic "Bitmap image is not valid"  not a BMP this reader takes
//   EOutOfMemory    "Out of memory"              the picture is too large
// Nothing else is thrown; any other exception is a bug in the reader.
// Work that can be split is cut into the parts `splitter` finds it worth:
// the plain OneThread does it all on the calling thread.
BlackMask ReadBmp(std::span<const std::uint8_t> bytes, const BmpLimits& limits = {},
                  const Splitter& splitter = OneThread());

// The same picture, kept in the form that costs least to make and to read:
// - an uncompressed 1-bit picture whose two colours are one black and one
//   not is not decoded: the mask borrows its rows from `bytes`
//   (BlackMask::Borrow), which must outlive it. A file's 1-bit rows already
//   are a black mask, and leaving them in place saves the memory and the
//   time of a second copy;
// - a large run-length picture of long runs (a drawing) keeps its rows'
//   edges (BlackMask::FromEdges) rather than a bit for each of its pixels,
//   which can be thousands of times its data.
BlackMask ReadBmpCompact(std::span<const std::uint8_t> bytes, const BmpLimits& limits = {},
                         const Splitter& splitter = OneThread());

// Where an uncompressed picture's rows lie in its file and how they become
// mask rows, for a bitmap that reads a large file a few rows at a time
// rather than whole: the rows are then read into a buffer used over and
// over, and only the mask takes fresh memory.
class BmpRows {
 public:
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // Where the first stored row starts, and the bytes from one to the next.
  std::uint64_t PixelOffset() const { return pixel_offset_; }
  std::uint64_t Stride() const { return stride_; }
  // Decodes `count` rows as the file stores them, from stored row `first`
  // on, out of `data` (their bytes, Stride() apart), into `mask`, a mask of
  // Width() x Height(). Rows apart may be decoded at the same time, by
  // parts the caller runs.
  void Decode(const std::uint8_t* data, std::int32_t first, std::int32_t count,
              BlackMask& mask) const;

 private:
  friend std::optional<BmpRows> PlanBmpRows(std::span<const std::uint8_t> head,
                                            std::uint64_t file_size);
  BmpRows(const bmp::RowDecoder& decoder) : decoder_(decoder) {}

  bmp::RowDecoder decoder_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool top_down_ = false;
  std::uint64_t pixel_offset_ = 0;
  std::uint64_t stride_ = 0;
};

// The rows of the picture in a file of `file_size` bytes that begins with
// `head`, when the picture is uncompressed with 4 bits a pixel or more, its
// headers and colour table lie in `head` and the file holds all its rows:
// decoding those rows then gives exactly the mask ReadBmp gives for the
// whole file. Nothing otherwise, and ReadBmp of the whole file says why.
std::optional<BmpRows> PlanBmpRows(std::span<const std::uint8_t> head, std::uint64_t file_size);

// Where the rows of a 1-bit picture lie in its file, for one that
// ReadBmpCompact lends rather than decodes; worked out from the file's
// first bytes as PlanBmpRows does, and nothing for any other file. A bitmap
// can then lend the rows from the file itself (PackedRows::file): the
// mask they make is exactly the one ReadBmpCompact makes of the whole
// file.
struct BmpPackedPlan {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool top_down = false;
  bool black_is_zero = false;
  std::uint64_t pixel_offset = 0;
  std::uint64_t stride = 0;
};
std::optional<BmpPackedPlan> PlanBmpPackedRows(std::span<const std::uint8_t> head,
                                               std::uint64_t file_size);

}  // namespace nuvrel
