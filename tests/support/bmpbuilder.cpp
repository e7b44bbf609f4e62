// BMP files built in memory from a grid, in every layout the reader takes,
// with header fields the tests can override.
#include "tests/support/bmpbuilder.h"

#include <algorithm>
#include <cstddef>

namespace nuvrel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first whatever the host's byte order, over bytes that must already exist:
// 0x4D42 becomes 0x42, 0x4D. Bits above the low 16 are dropped.
void Put16(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Overwrites four existing bytes, low byte first. A negative number cast to unsigned keeps its
// two's complement pattern, so -2 is stored as FE FF FF FF.
void Put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The first row gives the width of the whole grid. The other rows must be at least as long, since
// IsBlack indexes them without a check.
int GridWidth(const Grid& grid) {
  return grid.empty() ? 0 : static_cast<int>(grid[0].size());
}
int GridHeight(const Grid& grid) {
  return static_cast<int>(grid.size());
}

bool IsBlack(const Grid& grid, int x, int y) {
  return grid[y][x] == '#';
}

// Neither value list may be empty, because its size is the divisor. With black values {1, 5, 14},
// a black cell at (2, 3) takes index 5 % 3 = 2, which is 14.
std::uint32_t CellValue(const Grid& grid, const BmpLayout& layout, int x, int y) {
  const std::vector<std::uint32_t>& values =
      IsBlack(grid, x, y) ? layout.black_values : layout.white_values;
  return values[static_cast<std::size_t>(x + y) % values.size()];
}

// Grid row of the n-th row stored in the file.
int GridRow(const Grid& grid, const BmpLayout& layout, int stored) {
  // Bottom-up files store the last grid row first: with three rows, stored row 0 is grid row 2.
  return layout.top_down ? stored : GridHeight(grid) - 1 - stored;
}

Bytes EncodeRows(const Grid& grid, const BmpLayout& layout) {
  const int width = GridWidth(grid);
  const int height = GridHeight(grid);
  const int bits = layout.bits;
  // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits, and (72 +
  // 31) / 32 * 4 gives 12 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // The padding gets its value here, before the pixels are written; the loops below touch only the
  // bits that belong to a cell.
  Bytes out(stride * height, layout.noisy_padding ? 0xFF : 0x00);
  for (int r = 0; r < height; ++r) {
    const int y = GridRow(grid, layout, r);
    std::uint8_t* row = out.data() + stride * r;
    if (bits < 8) {
      // Pixels packed from the high bits down; clear the bits of the pixels
      // that are there so noisy padding stays in the bits past the width.
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel of a byte takes its highest bits. At 4 bits, x = 0 gives a shift of 4
        // and x = 1 a shift of 0; at 1 bit, x = 0 gives 7.
        const int shift = 8 - bits * (x % (8 / bits) + 1);
        const std::uint8_t field = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
        std::uint8_t& byte = row[x * bits / 8];
        // The final mask also keeps a value too large for its pixel from spilling into the
        // neighbouring ones.
        byte = static_cast<std::uint8_t>((byte & ~field) |
                                         ((CellValue(grid, layout, x, y) << shift) & field));
      }
    } else {
      const int bytes = bits / 8;
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = CellValue(grid, layout, x, y);
        // Low byte first, so a 24-bit value 0x010203 is stored as 03 02 01: blue, green, red.
        for (int i = 0; i < bytes; ++i)
          row[x * bytes + i] = static_cast<std::uint8_t>(v >> (8 * i));
      }
    }
  }
  return out;
}

// Run-length encoding of one stored line's cells [begin, end), all painted.
// Uses encoded runs where three or more pixels repeat (for RLE4: alternate
// between two indices) and absolute runs for stretches without repeats.
class RleWriter {
 public:
  // Codes are appended to the caller's vector through a reference, so that vector must outlive the
  // writer.
  RleWriter(const BmpLayout& layout, Bytes& out)
      : rle4_(layout.compression == kBiRle4), out_(out) {}

  // Works greedily from left to right. For RLE8 the cells 7 7 7 2 3 become the encoded run (3, 7),
  // then (1, 2) and (1, 3), because the two cells left over are too few for an absolute run.
  void Segment(const std::vector<std::uint32_t>& idx, int begin, int end) {
    int i = begin;
    while (i < end) {
      const int run = RunAt(idx, i, end);
      if (run >= 3) {
        Encoded(idx, i, run);
        i += run;
        continue;
      }
      int j = i;
      // The stretch ends where a run of three or more starts, or at 255 cells, the most a count
      // byte can hold. It takes in at least the cell at i, whose run is already known to be
      // shorter than three, so the outer loop moves forward.
      while (j < end && j - i < 255 && RunAt(idx, j, end) < 3)
        ++j;
      // After a zero byte, the counts 0, 1 and 2 mean end of line, end of picture and delta. An
      // absolute run therefore needs at least three cells, and shorter stretches go out as encoded
      // runs of one.
      if (j - i >= 3) {
        Absolute(idx, i, j - i);
      } else {
        for (int k = i; k < j; ++k)
          Encoded(idx, k, 1);
      }
      i = j;
    }
  }
  void EndOfLine() { Code(0, 0); }
  void EndOfPicture() { Code(0, 1); }
  // Moves the decoder right by dx and on by dy stored lines. Both must lie in 0 to 255, as Code
  // keeps only the low byte of each.
  void Delta(int dx, int dy) {
    Code(0, 2);
    Code(dx, dy);
  }

 private:
  // Counts the cells from i that one encoded run can paint, from 1 to 255; i must be below end.
  // For RLE4 the odd positions are compared with the second cell, so 1 5 1 5 2 gives 4, and two
  // neighbouring cells of any indices give at least 2.
  int RunAt(const std::vector<std::uint32_t>& idx, int i, int end) const {
    int n = 1;
    while (i + n < end && n < 255) {
      // idx[i + 1] is read only when n is odd, first at n = 1, where the loop condition has
      // already shown that i + 1 is below end.
      const std::uint32_t want = rle4_ && (n & 1) ? idx[i + 1] : idx[i];
      if (idx[i + n] != want) break;
      ++n;
    }
    return n;
  }
  void Encoded(const std::vector<std::uint32_t>& idx, int i, int n) {
    if (!rle4_) {
      Code(n, idx[i]);
    } else {
      // A run of one has no second cell to read, so the first index fills both halves. The RLE4
      // run 1 5 1 5 is written as 04 15.
      const std::uint32_t second = n > 1 ? idx[i + 1] : idx[i];
      Code(n, (idx[i] & 15) << 4 | (second & 15));
    }
  }
  // n must be 3 to 255, or the count byte would be read as another code. The indices follow one a
  // byte for RLE8 and two a byte, high half first, for RLE4.
  void Absolute(const std::vector<std::uint32_t>& idx, int i, int n) {
    Code(0, n);
    std::size_t bytes = 0;
    if (!rle4_) {
      for (int k = 0; k < n; ++k)
        out_.push_back(static_cast<std::uint8_t>(idx[i + k]));
      bytes = n;
    } else {
      for (int k = 0; k < n; k += 2) {
        // With an odd count the last low half belongs to no cell and is written as zero.
        const std::uint32_t low = k + 1 < n ? idx[i + k + 1] & 15 : 0;
        out_.push_back(static_cast<std::uint8_t>((idx[i + k] & 15) << 4 | low));
      }
      bytes = (n + 1) / 2;
    }
    // Absolute data must fill a whole number of 16-bit words, or the decoder would read the next
    // code one byte off. Five RLE4 cells take (5 + 1) / 2 = 3 bytes, so one zero byte follows.
    if (bytes & 1) out_.push_back(0);
  }
  void Code(std::uint32_t a, std::uint32_t b) {
    out_.push_back(static_cast<std::uint8_t>(a));
    out_.push_back(static_cast<std::uint8_t>(b));
  }

  bool rle4_;
  // Not owned: EncodeRle's result, which grows with each code.
  Bytes& out_;
};

// Walks the rows in stored order. Without skipping, each line is painted in full; with skipping,
// only the stretches of cells that are not black are painted, and the moves between them are
// worked out from the decoder's position.
Bytes EncodeRle(const Grid& grid, const BmpLayout& layout) {
  const int width = GridWidth(grid);
  const int height = GridHeight(grid);
  Bytes out;
  RleWriter rle(layout, out);
  std::vector<std::uint32_t> idx(width);
  // Position of the decoder while skipping: stored line and column.
  int line = 0;
  int x = 0;
  for (int r = 0; r < height; ++r) {
    const int y = GridRow(grid, layout, r);
    // The indices of the whole line are filled in, black cells too, even if skipping then paints
    // only part of them.
    for (int c = 0; c < width; ++c)
      idx[c] = CellValue(grid, layout, c, y);
    if (!layout.rle_skip_black) {
      rle.Segment(idx, 0, width);
      // The last line gets no end-of-line code, since the end of picture closes it.
      if (r + 1 < height) rle.EndOfLine();
      continue;
    }
    int c = 0;
    while (c < width) {
      if (IsBlack(grid, c, y)) {
        ++c;
        continue;
      }
      // The segment [c, end) holds no black cell, so Segment can paint it without a break.
      int end = c;
      while (end < width && !IsBlack(grid, end, y))
        ++end;
      // Move from (x, line) to (c, r): end of line where it must go left,
      // deltas (at most 255 each way) otherwise.
      while (line < r || x < c) {
        if (line < r && c < x) {
          rle.EndOfLine();
          ++line;
          x = 0;
        } else {
          // Neither step is negative here: either c is not left of x, or the line is already r and
          // the loop condition gives x < c. A distance of 300 columns takes two deltas, 255 and
          // 45.
          const int dx = std::min(255, c - x);
          const int dy = std::min(255, r - line);
          rle.Delta(dx, dy);
          x += dx;
          line += dy;
        }
      }
      rle.Segment(idx, c, end);
      // The decoder stands just past the last painted cell, in line r, which the loop above has
      // already reached.
      x = end;
      c = end;
    }
  }
  // Black rows after the last painted segment get no codes of their own when skipping; this code
  // ends the picture over them.
  rle.EndOfPicture();
  return out;
}

}  // namespace

// The choice rests on the layout's own compression, not on an override in `fields`. Bit field
// layouts are stored as plain rows, since their masks change only the headers.
std::vector<std::uint8_t> EncodePixels(const Grid& grid, const BmpLayout& layout) {
  if (layout.compression == kBiRle8 || layout.compression == kBiRle4) {
    return EncodeRle(grid, layout);
  }
  return EncodeRows(grid, layout);
}

// Works out the offsets first, then appends the pixels to a zeroed header area, and fills in
// headers, masks, table and gap last. Header sizes other than 12 must be at least 40, because the
// fields below reach byte 50 of the file and the table starts right behind the header.
std::vector<std::uint8_t> BuildBmp(const Grid& grid, const BmpLayout& layout) {
  const bool core = layout.header_size == 12;
  // The core header has 16-bit sizes and a table of 3-byte entries without the reserved byte.
  const std::size_t entry = core ? 3 : 4;
  const std::size_t masks_after =
      layout.compression == kBiBitfields && layout.header_size < 52 ? 12 : 0;
  // 14 is the size of the file header. With a 40-byte header and masks behind it, the table starts
  // at 14 + 40 + 12 = 66.
  const std::size_t table_at = 14 + layout.header_size + masks_after;
  const std::size_t pixels_at = table_at + layout.palette.size() * entry + layout.gap;
  const Bytes pixels = layout.pixel_data ? *layout.pixel_data : EncodePixels(grid, layout);

  // Header bytes that are not set below stay zero. The pixels go in before the fields are written,
  // so out.size() is already the true file size.
  Bytes out(pixels_at, 0);
  out.insert(out.end(), pixels.begin(), pixels.end());
  const BmpFields& f = layout.fields;
  const std::int32_t width = f.width.value_or(GridWidth(grid));
  // A negative height marks a file stored from the top row down.
  const std::int32_t height =
      f.height.value_or(layout.top_down ? -GridHeight(grid) : GridHeight(grid));

  Put16(out, 0, f.signature.value_or(0x4D42));
  Put32(out, 2, f.file_size.value_or(static_cast<std::uint32_t>(out.size())));
  Put32(out, 10, f.pixel_offset.value_or(static_cast<std::uint32_t>(pixels_at)));
  Put32(out, 14, f.header_size.value_or(layout.header_size));
  if (core) {
    Put16(out, 18, static_cast<std::uint32_t>(width));
    Put16(out, 20, static_cast<std::uint32_t>(height));
    Put16(out, 22, f.planes.value_or(1));
    Put16(out, 24, f.bits.value_or(layout.bits));
  } else {
    Put32(out, 18, static_cast<std::uint32_t>(width));
    Put32(out, 22, static_cast<std::uint32_t>(height));
    Put16(out, 26, f.planes.value_or(1));
    Put16(out, 28, f.bits.value_or(layout.bits));
    Put32(out, 30, f.compression.value_or(layout.compression));
    Put32(out, 34, f.image_size.value_or(static_cast<std::uint32_t>(pixels.size())));
    Put32(out, 38, 2835);  // 72 dots an inch, both ways
    Put32(out, 42, 2835);
    Put32(out, 46,
          f.colours_used.value_or(
              layout.colours_used_zero ? 0 : static_cast<std::uint32_t>(layout.palette.size())));
    if (layout.compression == kBiBitfields) {
      // Both places come to byte 54 for a 40-byte header; a header of 52 bytes or more has the
      // masks inside it at that same byte.
      const std::size_t masks_at = masks_after ? 14 + layout.header_size : 14 + 40;
      Put32(out, masks_at, layout.red_mask);
      Put32(out, masks_at + 4, layout.green_mask);
      Put32(out, masks_at + 8, layout.blue_mask);
    }
  }
  // Table entries are stored blue first, the reverse of the order in Rgb.
  for (std::size_t i = 0; i < layout.palette.size(); ++i) {
    std::uint8_t* e = out.data() + table_at + i * entry;
    e[0] = layout.palette[i].blue;
    e[1] = layout.palette[i].green;
    e[2] = layout.palette[i].red;
    if (!core) e[3] = layout.palette_reserved;
  }
  // The gap ends exactly where the pixels begin. With 40 entries of 4 bytes behind a 40-byte
  // header and a gap of 7, the table covers bytes 54 to 213, the gap 214 to 220, and the pixels
  // start at 221.
  std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(pixels_at - layout.gap), layout.gap, 0xA5);
  return out;
}

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// 16 entries: black at 1, 5 and 14; dark but not black at 2, 3 and 4.
std::vector<Rgb> Palette16() {
  // The filler colour is not black, so an entry is black only where it is set so below.
  std::vector<Rgb> p(16, Rgb{200, 180, 160});
  p[0] = kWhite;
  p[1] = p[5] = p[14] = kBlack;
  p[2] = {1, 0, 0};
  p[3] = {0, 1, 0};
  p[4] = {0, 0, 1};
  p[6] = {128, 128, 128};
  return p;
}

// `size` entries: black at 0, 17 and size - 1; dark at 1, 2 and 3.
std::vector<Rgb> Palette256(std::size_t size) {
  // The size must be at least 18, as entry 17 is set whatever the size.
  std::vector<Rgb> p(size);
  // The constant blue of 77 keeps each filler entry from being black, whatever its index; the
  // special entries then overwrite theirs.
  for (std::size_t i = 0; i < size; ++i)
    p[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 77};
  p[0] = p[17] = p[size - 1] = kBlack;
  p[1] = {1, 0, 0};
  p[2] = {0, 1, 0};
  p[3] = {0, 0, 1};
  return p;
}

// `black_first` swaps the table and the indices together, so the same picture comes out with black
// at index 0 or at index 1.
BmpLayout Pal1(std::uint32_t header_size, bool black_first) {
  BmpLayout l;
  l.header_size = header_size;
  l.bits = 1;
  l.palette = black_first ? std::vector<Rgb>{kBlack, kWhite} : std::vector<Rgb>{kWhite, kBlack};
  l.black_values = {black_first ? 0u : 1u};
  l.white_values = {black_first ? 1u : 0u};
  return l;
}

// Needs at least 7 entries, since index 6 is used. Cutting the table to 10 removes entry 14, so
// that index is offered as black only when the table still holds it.
BmpLayout Pal4(std::uint32_t header_size, std::size_t entries) {
  BmpLayout l;
  l.header_size = header_size;
  l.bits = 4;
  l.palette = Palette16();
  l.palette.resize(entries);
  l.black_values = {1, 5};
  if (entries > 14) l.black_values.push_back(14);
  l.white_values = {0, 2, 3, 4, 6};
  return l;
}

// Needs at least 22 entries, so that index 20 stays clear of the last one, which is black. With 40
// entries the last black index is 39 and the last other index 38.
BmpLayout Pal8(std::uint32_t header_size, std::size_t entries) {
  BmpLayout l;
  l.header_size = header_size;
  l.bits = 8;
  l.palette = Palette256(entries);
  l.black_values = {0, 17, static_cast<std::uint32_t>(entries - 1)};
  l.white_values = {1, 2, 3, 20, static_cast<std::uint32_t>(entries - 2)};
  return l;
}

// Many black and many other entries: every fourth entry is black.
BmpLayout ManyBlacks(std::uint16_t bits, std::size_t entries) {
  BmpLayout l;
  l.bits = bits;
  for (std::size_t i = 0; i < entries; ++i)
    l.palette.push_back(i % 4 == 0 ? kBlack : Rgb{static_cast<std::uint8_t>(i), 0, 0});
  l.black_values = {0, 4, 8, static_cast<std::uint32_t>(entries - 4)};
  l.white_values = {1, 2, 3, static_cast<std::uint32_t>(entries - 1)};
  return l;
}

// A full table of black entries but three.
BmpLayout FewWhites() {
  BmpLayout l;
  l.bits = 8;
  l.palette.assign(256, kBlack);
  l.palette[3] = {0, 0, 1};
  l.palette[100] = kWhite;
  l.palette[254] = {1, 0, 0};
  // 99 and 101 sit on either side of the white entry 100, and 255 follows the dark entry 254, so
  // being off by one index changes the colour.
  l.black_values = {0, 99, 101, 255};
  l.white_values = {3, 100, 254};
  return l;
}

// Leaves the compression at kBiRgb, so the channels have their fixed places and no masks are
// written.
BmpLayout Direct(std::uint32_t header_size, std::uint16_t bits) {
  BmpLayout l;
  l.header_size = header_size;
  l.bits = bits;
  switch (bits) {
    case 16:  // 5-5-5, the top bit is no colour
      l.black_values = {0x0000, 0x8000};
      // The first three values set just the lowest bit of blue, green and red: the darkest colours
      // that are not black.
      l.white_values = {0x0001, 0x0020, 0x0400, 0x7FFF};
      break;
    case 24:
      l.black_values = {0x000000};
      l.white_values = {0x000001, 0x000100, 0x010000, 0xFFFFFF};
      break;
    case 32:  // the fourth byte is no colour
      l.black_values = {0x00000000, 0xFF000000, 0x5A000000};
      // The last value has a full fourth byte and a blue of 1, so it is not black although its
      // colour is nearly so.
      l.white_values = {0x00000001, 0x00000100, 0x00010000, 0xFF000001};
      break;
  }
  return l;
}

// Each black value must have no bit inside the three masks and each white value at least one. With
// the 4-4-4 masks, 0xF000 is black because its bits lie outside all of them.
BmpLayout Masks(std::uint32_t header_size, std::uint16_t bits, std::uint32_t red,
                std::uint32_t green, std::uint32_t blue, std::vector<std::uint32_t> black,
                std::vector<std::uint32_t> white) {
  BmpLayout l;
  l.header_size = header_size;
  l.bits = bits;
  l.compression = kBiBitfields;
  l.red_mask = red;
  l.green_mask = green;
  l.blue_mask = blue;
  l.black_values = std::move(black);
  l.white_values = std::move(white);
  return l;
}

// The palette helper sets the bit depth, so it must agree with the compression chosen next: 8 goes
// with RLE8, any other value with RLE4.
BmpLayout Rle(std::uint16_t bits, bool skip_black, bool top_down) {
  BmpLayout l = bits == 8 ? Pal8(40, 40) : Pal4(40, 16);
  l.compression = bits == 8 ? kBiRle8 : kBiRle4;
  l.rle_skip_black = skip_black;
  l.top_down = top_down;
  return l;
}

// The layout is taken by value, so the change edits a copy and the result can stand directly in
// the list below.
template <typename Change>
BmpLayout With(BmpLayout l, Change change) {
  change(l);
  return l;
}

}  // namespace

// Layouts that set colours_used_zero have full tables of 2, 16 or 256 entries, as a count of zero
// stands for 2^bits. Layouts with the core header have neither a top-down order nor a compression,
// which that header cannot express.
std::vector<NamedLayout> StandardLayouts() {
  return {
      {"core_pal1", Pal1(12, false)},
      {"core_pal4", Pal4(12, 16)},
      {"core_pal8_short_table", Pal8(12, 40)},
      {"core_rgb24", Direct(12, 24)},
      {"pal1", Pal1(40, false)},
      {"pal1_noisy", With(Pal1(40, false), [](BmpLayout& l) { l.noisy_padding = true; })},
      {"pal1_black_first", With(Pal1(40, true), [](BmpLayout& l) { l.colours_used_zero = true; })},
      {"pal4_short_table_noisy", With(Pal4(40, 10), [](BmpLayout& l) { l.noisy_padding = true; })},
      {"pal4_full_table", With(Pal4(40, 16), [](BmpLayout& l) { l.colours_used_zero = true; })},
      {"pal8", Pal8(40, 40)},
      {"pal8_full_table_reserved_noise", With(Pal8(40, 256),
                                              [](BmpLayout& l) {
                                                // The reserved byte of each entry is set to 0xFF, so
                                                // a black entry is not four zero bytes here.
                                                l.colours_used_zero = true;
                                                l.palette_reserved = 0xFF;
                                              })},
      {"pal4_many_blacks", ManyBlacks(4, 16)},
      {"pal8_many_blacks", ManyBlacks(8, 64)},
      {"pal8_few_whites", FewWhites()},
      {"pal8_gap", With(Pal8(40, 40), [](BmpLayout& l) { l.gap = 7; })},
      {"rgb16_555", Direct(40, 16)},
      {"rgb24_noisy", With(Direct(40, 24), [](BmpLayout& l) { l.noisy_padding = true; })},
      {"rgb32", Direct(40, 32)},
      {"bitfields16_565",
       Masks(40, 16, 0xF800, 0x07E0, 0x001F, {0x0000}, {0x0001, 0x0020, 0x0800, 0xFFFF})},
      {"bitfields16_444",
       Masks(40, 16, 0x0F00, 0x00F0, 0x000F, {0x0000, 0xF000, 0x3000}, {0x0100, 0x0010, 0x0001})},
      {"bitfields32", Masks(40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, {0xFF000000, 0},
                            {0x00000001, 0x00000100, 0x00010000})},
      {"v2_52_bitfields16",
       Masks(52, 16, 0x7C00, 0x03E0, 0x001F, {0x8000}, {0x0001, 0x0020, 0x0400})},
      {"v3_56_bitfields32_10bit", Masks(56, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, {0xC0000000, 0},
                                        {0x00000001, 0x00100000, 0x00000400, 0x40000001})},
      {"h64_pal8", Pal8(64, 40)},
      {"v4_108_bitfields32_xbgr", Masks(108, 32, 0x000000FF, 0x0000FF00, 0x00FF0000,
                                        {0xFF000000, 0}, {0x01000001, 0x00000100, 0x00010000})},
      {"v5_124_rgb24", Direct(124, 24)},
      {"v5_124_rgb16", Direct(124, 16)},
      {"h200_pal4", Pal4(200, 16)},
      {"top_down_pal1", With(Pal1(40, false), [](BmpLayout& l) { l.top_down = true; })},
      {"top_down_pal8", With(Pal8(40, 40), [](BmpLayout& l) { l.top_down = true; })},
      {"top_down_rgb24", With(Direct(40, 24), [](BmpLayout& l) { l.top_down = true; })},
      {"top_down_bitfields32",
       With(Masks(40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, {0}, {0x00000001, 0x00010000}),
            [](BmpLayout& l) { l.top_down = true; })},
      {"rle8", Rle(8, false, false)},
      {"rle8_skip_black", Rle(8, true, false)},
      {"rle8_top_down", Rle(8, false, true)},
      {"rle4", Rle(4, false, false)},
      {"rle4_skip_black", Rle(4, true, false)},
      {"rle4_top_down_skip_black", Rle(4, true, true)},
  };
}

}  // namespace nuvrel::test
