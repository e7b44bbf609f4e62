// The BMP reader's front: the file and information headers, the colour table
// and bit-field masks, every size checked before memory is taken, and the
// choice of picture form; the pixels are left to the row and run-length
// decoders.
#include "bmp/bmpreader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

#include "bmp/bmprle.h"
#include "bmp/bmprows.h"
#include "platform/exceptions.h"

// The BMP files this reader takes. All numbers are little-endian.
//
// File header, 14 bytes:
//    0  "BM"
//    2  u32 file size (not used: writers get it wrong)
//    6  two u16, reserved
//   10  u32 offset of the pixel data from the start of the file
// Bitmap header, its size first:
//   14  u32 header size: 12 (core header) or 40 and more (information header)
//   Core header (12 bytes):
//   18  u16 width, u16 height (rows bottom-up), u16 planes, u16 bits a pixel
//       (1, 4, 8 or 24; 16 and 32 are taken as well, with their default masks)
//       The colour table follows: 3-byte entries (blue, green, red), running
//       up to the pixel data (at most 2^bits entries are used).
//   Information header (40 bytes and more; a larger one has fields this
//   reader skips: the 52-byte and larger ones hold the bit-field masks at 54):
//   18  i32 width, i32 height (negative: rows top-down)
//   26  u16 planes, u16 bits a pixel, u32 compression (0 none, 1 RLE8, 2 RLE4,
//       3 bit-field masks), u32 image size (not used), two i32 densities
//       (not used), u32 colours used (0: 2^bits for 1, 4 and 8 bits),
//       u32 colours important (not used)
//   With a header of fewer than 52 bytes and bit-field masks, the three u32
//   masks (red, green, blue) follow the header. Then the colour table:
//   `colours used` 4-byte entries (blue, green, red, reserved).
// Pixel data, at the offset: rows of pixels left to right, each padded to a
// multiple of 4 bytes, the bottom row first unless the height is negative;
// or run-length data (bmprle.cpp).
//
// A pixel is black when its red, green and blue are all zero: the colour
// table entry it selects for 1, 4 and 8 bits; for 16 and 32 bits, when all
// bits of the red, green and blue masks are zero in it (default masks 5-5-5
// for 16 bits, the low three bytes for 32 bits); for 24 bits, when its three
// bytes are zero.
//
// Choices where files go beyond the format:
// - A colour index past the end of the colour table is black, as the widely
//   trusted decoders take it: nothing gives the pixel a colour.
// - A height of 0 is not a valid picture: the system cannot make a bitmap
//   without rows, so it fails like a width of 0. An empty file is the only
//   picture of 0 x 0. A height of -2^31 has no row count and fails the same.
// - Only the pixel data of an uncompressed picture must be whole; run-length
//   data may end anywhere, and what it has not painted by then stays black.
// - Run-length pictures may be stored top-down as well; a negative height
//   means the first line of the data is the top row.

namespace nuvrel {
namespace {

using bmp::BlackTable;

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMasksInHeaderSize = 52;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

[[noreturn]] void Truncated() {
  throw EReadError(kStreamReadError);
}
[[noreturn]] void Invalid() {
  throw EInvalidGraphic(kInvalidBitmap);
}

std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t I32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(U32(p));
}

struct Header {
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows, always positive once checked
  bool top_down = false;
  int bits = 0;
  std::uint32_t compression = kBiRgb;
  // Red, green and blue masks together: for 16 and 32 bits a pixel is black
  // when none of these bits is set.
  std::uint32_t colour_bits = 0;
  BlackTable black{};
};

// Bytes from one uncompressed row to the next: rows are padded to 4 bytes.
// Width * bits fits easily in 64 bits.
std::uint64_t RowStride(const Header& h) {
  return (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.bits) + 31) / 32 * 4;
}

// Whether an uncompressed picture's rows are lent rather than decoded: 1
// bit a pixel, one colour black and the other not.
bool Lendable(const Header& h) {
  return h.bits == 1 && h.black[0] != h.black[1];
}

bool KnownBits(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Fills the black table from `entries` colour table entries of `entry_size`
// bytes each (blue, green, red first). Indices past the table stay black.
void ReadColourTable(const std::uint8_t* table, std::uint64_t entries, int entry_size,
                     BlackTable& black) {
  black.fill(1);
  const std::uint64_t used = std::min<std::uint64_t>(entries, black.size());
  for (std::uint64_t i = 0; i < used; ++i) {
    const std::uint8_t* e = table + i * entry_size;
    black[i] = (e[0] | e[1] | e[2]) == 0;
  }
}

// Reads and checks everything before the pixel data. Returns the offset of
// the pixel data, not yet checked against the size of the file.
std::uint64_t ReadHeaders(std::span<const std::uint8_t> bytes, Header& h) {
  const std::uint8_t* p = bytes.data();
  const std::uint64_t size = bytes.size();
  if (size < kFileHeaderSize) Truncated();
  if (p[0] != 'B' || p[1] != 'M') Invalid();
  const std::uint64_t pixel_offset = U32(p + 10);

  if (size < kFileHeaderSize + 4) Truncated();
  const std::uint32_t header_size = U32(p + 14);
  if (header_size != kCoreHeaderSize && header_size < kInfoHeaderSize) Invalid();
  std::uint64_t headers_end = kFileHeaderSize + header_size;
  if (size < headers_end) Truncated();

  const bool core = header_size == kCoreHeaderSize;
  std::int64_t height = 0;
  int planes = 0;
  std::uint32_t colours_used = 0;
  if (core) {
    h.width = U16(p + 18);
    height = U16(p + 20);
    planes = U16(p + 22);
    h.bits = U16(p + 24);
  } else {
    h.width = I32(p + 18);
    height = I32(p + 22);
    planes = U16(p + 26);
    h.bits = U16(p + 28);
    h.compression = U32(p + 30);
    colours_used = U32(p + 46);
  }

  if (planes != 1) Invalid();
  if (!KnownBits(h.bits)) Invalid();
  switch (h.compression) {
    case kBiRgb:
      break;
    case kBiRle8:
      if (h.bits != 8) Invalid();
      break;
    case kBiRle4:
      if (h.bits != 4) Invalid();
      break;
    case kBiBitfields:
      if (h.bits != 16 && h.bits != 32) Invalid();
      break;
    default:
      Invalid();
  }
  if (h.width <= 0) Invalid();
  if (height == 0 || height == std::numeric_limits<std::int32_t>::min()) Invalid();
  h.top_down = height < 0;
  h.height = static_cast<std::int32_t>(height < 0 ? -height : height);

  if (h.compression == kBiBitfields) {
    const std::uint8_t* masks = p + kFileHeaderSize + kInfoHeaderSize;
    if (header_size < kMasksInHeaderSize) {
      headers_end += 12;
      if (size < headers_end) Truncated();
      masks = p + kFileHeaderSize + header_size;
    }
    h.colour_bits = U32(masks) | U32(masks + 4) | U32(masks + 8);
  } else if (h.bits == 16) {
    h.colour_bits = 0x7FFF;
  } else {
    h.colour_bits = 0xFFFFFF;
  }

  if (pixel_offset < headers_end) Invalid();

  // The colour table. Declared entries must all be in the file, used or not.
  std::uint64_t entries = 0;
  int entry_size = 4;
  if (core) {
    entry_size = 3;
    if (h.bits <= 8) {
      entries = std::min<std::uint64_t>(std::uint64_t{1} << h.bits,
                                        (pixel_offset - headers_end) / entry_size);
    }
  } else {
    entries = colours_used;
    if (entries == 0 && h.bits <= 8) entries = std::uint64_t{1} << h.bits;
  }
  if (entries > (size - headers_end) / entry_size) Truncated();
  if (h.bits <= 8) ReadColourTable(p + headers_end, entries, entry_size, h.black);
  return pixel_offset;
}

// Runs `decode`, which writes all of `mask` on this thread, while, where
// the splitter finds it worth a second part, that part brings in the mask's
// fresh pages ahead of it; that part stops once the decoding is done.
template <typename Decode>
void WithPagesAhead(BlackMask& mask, const Splitter& splitter, Decode decode) {
  if (splitter.PartsFor(SplitWork::kPagesAhead, {0, mask.PageBytes()}) < 2) {
    decode();
    return;
  }
  std::atomic<bool> done{false};
  splitter.RunInParts(2, [&](int part) {
    if (part == 0) {
      decode();
      done.store(true, std::memory_order_relaxed);
    } else {
      mask.BringInPages(done);
    }
  });
}

BlackMask Read(std::span<const std::uint8_t> bytes, const BmpLimits& limits, bool compact,
               const Splitter& splitter) {
  if (bytes.empty()) return BlackMask(0, 0);
  Header h;
  const std::uint64_t pixel_offset = ReadHeaders(bytes, h);
  const std::uint64_t size = bytes.size();
  if (pixel_offset > size) Truncated();
  const std::uint64_t available = size - pixel_offset;

  if (h.compression == kBiRle8 || h.compression == kBiRle4) {
    // The picture may be far larger than its data: its memory is bounded by
    // the limit, not by the file.
    const std::uint64_t mask_bytes = BlackMask::BytesFor(h.width, h.height);
    if (mask_bytes > limits.max_rle_mask_bytes) throw EOutOfMemory(kOutOfMemory);
    const auto pixels = static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(h.height);
    if (compact && pixels >= limits.rle_edges_from_pixels && h.width > 0 &&
        static_cast<std::uint64_t>(h.width) * limits.rle_edges_mask_bytes_per_column <=
            mask_bytes &&
        available <= mask_bytes / limits.rle_edges_data_share) {
      const std::uint64_t most = mask_bytes / limits.rle_edges_share;
      if (std::optional<EdgeRows> rows =
              bmp::DecodeRleEdges(bytes.subspan(pixel_offset), h.bits, h.black, h.top_down, h.width,
                                  h.height, most, most)) {
        return BlackMask::FromEdges(h.width, h.height, std::move(*rows));
      }
    }
    BlackMask mask(h.width, h.height);
    const std::span<const std::uint8_t> data = bytes.subspan(pixel_offset);
    if (splitter.PartsFor(SplitWork::kRunLength, {available, mask_bytes}) > 1) {
      // Two parts bring in the mask's fresh pages themselves.
      bmp::DecodeRle(data, h.bits, h.black, h.top_down, mask, splitter);
    } else {
      WithPagesAhead(mask, splitter,
                     [&] { bmp::DecodeRle(data, h.bits, h.black, h.top_down, mask, OneThread()); });
    }
    return mask;
  }

  // The total is checked by division so that it cannot overflow.
  const std::uint64_t stride = RowStride(h);
  if (static_cast<std::uint64_t>(h.height) > available / stride) Truncated();
  if (compact && Lendable(h)) {
    const std::uint8_t* first = bytes.data() + pixel_offset;
    const auto step = static_cast<std::ptrdiff_t>(stride);
    PackedRows rows;
    rows.top = h.top_down ? first : first + (h.height - 1) * step;
    rows.stride = h.top_down ? step : -step;
    rows.row_bytes = static_cast<std::size_t>(stride);
    rows.black_is_zero = h.black[0] != 0;
    return BlackMask::Borrow(h.width, h.height, rows);
  }
  // Rows are independent: a large picture's may be decoded in parts, which
  // bring in the mask's fresh pages themselves.
  BlackMask mask(h.width, h.height);
  const bmp::RowDecoder rows(h.bits, h.colour_bits, h.black);
  const std::uint8_t* data = bytes.data() + pixel_offset;
  if (h.height >= 2 &&
      splitter.PartsFor(SplitWork::kRows, {stride * static_cast<std::uint64_t>(h.height), 0}) > 1) {
    bmp::DecodeRows(rows, data, stride, h.width, h.height, h.top_down, mask, splitter);
  } else {
    WithPagesAhead(mask, splitter, [&] {
      bmp::DecodeRowRange(rows, data, stride, h.width, h.height, h.top_down, mask, 0, h.height);
    });
  }
  return mask;
}

}  // namespace

BlackMask ReadBmp(std::span<const std::uint8_t> bytes, const BmpLimits& limits,
                  const Splitter& splitter) {
  return Read(bytes, limits, false, splitter);
}

BlackMask ReadBmpCompact(std::span<const std::uint8_t> bytes, const BmpLimits& limits,
                         const Splitter& splitter) {
  return Read(bytes, limits, true, splitter);
}

namespace {

// The headers of an uncompressed picture in a file of `file_size` bytes
// that begins with `head`, when they and the colour table lie in `head` and
// the file holds every row: then the reader, given the whole file, reads
// the same headers and decodes those rows. Every check of the headers asks
// only that the file be long enough, so headers that pass in `head` pass in
// the whole file.
bool PlanUncompressed(std::span<const std::uint8_t> head, std::uint64_t file_size, Header& h,
                      std::uint64_t& pixel_offset, std::uint64_t& stride) {
  if (head.empty() || head.size() > file_size) return false;
  try {
    pixel_offset = ReadHeaders(head, h);
  } catch (const Exception&) {
    return false;
  }
  if (h.compression != kBiRgb && h.compression != kBiBitfields) return false;
  if (pixel_offset > file_size) return false;
  stride = RowStride(h);
  return static_cast<std::uint64_t>(h.height) <= (file_size - pixel_offset) / stride;
}

}  // namespace

std::optional<BmpRows> PlanBmpRows(std::span<const std::uint8_t> head, std::uint64_t file_size) {
  Header h;
  std::uint64_t pixel_offset = 0;
  std::uint64_t stride = 0;
  if (!PlanUncompressed(head, file_size, h, pixel_offset, stride) || h.bits < 4) {
    return std::nullopt;
  }
  BmpRows rows(bmp::RowDecoder(h.bits, h.colour_bits, h.black));
  rows.width_ = h.width;
  rows.height_ = h.height;
  rows.top_down_ = h.top_down;
  rows.pixel_offset_ = pixel_offset;
  rows.stride_ = stride;
  return rows;
}

std::optional<BmpPackedPlan> PlanBmpPackedRows(std::span<const std::uint8_t> head,
                                               std::uint64_t file_size) {
  Header h;
  std::uint64_t pixel_offset = 0;
  std::uint64_t stride = 0;
  if (!PlanUncompressed(head, file_size, h, pixel_offset, stride) || !Lendable(h)) {
    return std::nullopt;
  }
  BmpPackedPlan plan;
  plan.width = h.width;
  plan.height = h.height;
  plan.top_down = h.top_down;
  plan.black_is_zero = h.black[0] != 0;
  plan.pixel_offset = pixel_offset;
  plan.stride = stride;
  return plan;
}

void BmpRows::Decode(const std::uint8_t* data, std::int32_t first, std::int32_t count,
                     BlackMask& mask) const {
  bmp::DecodeRowRange(decoder_, data, stride_, width_, height_, top_down_, mask, first,
                      first + count);
}

}  // namespace nuvrel
