// The benchmark's pictures: each case drawn row by row straight into a BMP
// file, with its clue text worked out from the drawn pixels by the shared
// reference, never from a decoded file.
#include "bench/cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "tests/support/reference.h"

namespace nuvrel::bench {

namespace {

// A small, fast random source, seeded per row so that every row can be
// drawn on its own.
struct Random {
  // Next adds an odd constant modulo 2^64, so the state runs through all 2^64 values before it
  // repeats.
  std::uint64_t state;
  // The seed is mixed first: states of neighbouring seeds would otherwise be
  // one step apart, and neighbouring rows the same row shifted.
  explicit Random(std::uint64_t seed) : state(Mix(seed)) {}
  // The step comes before the mixing, so a zero state, which Mix maps to zero, does not get stuck.
  std::uint64_t Next() { return Mix(state += 0x9E3779B97F4A7C15ull); }
  static std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1 by remainder; n must not be 0.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
};

// Low byte first, as BMP stores numbers, whatever the machine's own order; the caller guarantees
// two bytes of room.
void Put16Raw(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  Put16Raw(out.data() + at, v);
}
// Low byte first as well. Signed fields arrive cast to unsigned, which keeps their two's
// complement bits.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The two index lists split the positions of `colours` between them. Drawing code takes a
// remainder by a list's size, so neither may be empty.
struct Palette {
  std::vector<std::uint32_t> colours;  // 0x00RRGGBB
  std::vector<std::uint8_t> black_indices;
  std::vector<std::uint8_t> other_indices;
};

// 256 entries, several of them black, some of the rest as dark as a colour
// can be without being black.
Palette MixedPalette() {
  Palette p;
  // The seed is fixed, so every call returns the same table and the 8-bit and run-length pictures
  // share it.
  Random random(99);
  const std::uint8_t black[] = {0, 17, 99, 200, 255};
  for (int i = 0; i < 256; ++i) {
    std::uint32_t colour = static_cast<std::uint32_t>(random.Next() & 0xFFFFFF);
    // Six entries get a single channel of value 1: i = 1 gives 0x000100, i = 51 gives 0x000001, i
    // = 101 gives 0x010000. A reader that takes nearly black for black fails on them.
    if (i % 50 == 1) colour = 0x000001u << (8 * (i % 3));
    // A random zero would be a black entry listed among the others, and the clue text would then
    // disagree with the file.
    if (colour == 0) colour = 0x808080;
    // Decided last, so that it overrides whatever colour was drawn. The first and last entries of
    // the table are among the black ones.
    if (std::find(std::begin(black), std::end(black), i) != std::end(black)) {
      colour = 0;
      p.black_indices.push_back(static_cast<std::uint8_t>(i));
    } else {
      p.other_indices.push_back(static_cast<std::uint8_t>(i));
    }
    p.colours.push_back(colour);
  }
  return p;
}

// Headers for an information header of 40 bytes, with room for the pixels.
std::vector<std::uint8_t> Headers(std::int32_t width, std::int32_t height, bool top_down,
                                  std::uint16_t bits, std::uint32_t compression,
                                  const std::vector<std::uint32_t>& palette,
                                  std::uint64_t pixel_bytes) {
  // File header, information header, then four bytes a table entry: 54 without a table, 62 with
  // two colours, 1078 with 256.
  const std::size_t offset = 14 + 40 + 4 * palette.size();
  // The vector starts zeroed, so the header fields not set below, and the padding at the end of
  // rows, are zero.
  std::vector<std::uint8_t> out(offset + pixel_bytes);
  out[0] = 'B';
  out[1] = 'M';
  // The field has 32 bits; a larger size is capped rather than wrapped round to a small one.
  Put32(out, 2, static_cast<std::uint32_t>(std::min<std::uint64_t>(out.size(), 0xFFFFFFFFu)));
  Put32(out, 10, static_cast<std::uint32_t>(offset));
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<std::uint32_t>(width));
  // A negative height is how BMP marks rows stored from the top down.
  Put32(out, 22, static_cast<std::uint32_t>(top_down ? -height : height));
  Put16(out, 26, 1);
  Put16(out, 28, bits);
  Put32(out, 30, compression);
  Put32(out, 34, static_cast<std::uint32_t>(std::min<std::uint64_t>(pixel_bytes, 0xFFFFFFFFu)));
  Put32(out, 46, static_cast<std::uint32_t>(palette.size()));
  // Written low byte first, 0x00RRGGBB becomes blue, green, red, zero, the order of a BMP table
  // entry.
  for (std::size_t i = 0; i < palette.size(); ++i)
    Put32(out, 54 + 4 * i, palette[i]);
  return out;
}

// An uncompressed picture: `draw` fills row y (0 at the top) with one byte a
// pixel saying black or not, and its stored bytes.
using DrawRow = std::function<void(std::int32_t y, std::uint8_t* black, std::uint8_t* stored)>;

void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  // The result of fclose counts too, because buffered bytes may reach the disk only then and a
  // full disk would show up there.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0)
    throw std::runtime_error("cannot write " + name);
}

void WriteText(const std::string& name, const std::string& text) {
  WriteFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Rows are drawn from the top down, the order in which the reference takes them, and each goes
// straight to its place in the file image. `draw` must set all `width` entries of `black`, since
// that buffer still holds the previous row, and must keep to the row's own bytes in `stored`.
void MakeUncompressed(const std::string& base, std::int32_t width, std::int32_t height,
                      bool top_down, std::uint16_t bits, const std::vector<std::uint32_t>& palette,
                      const DrawRow& draw) {
  // Rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits: (120 + 31) /
  // 32 = 4 words, so 16 bytes, the last one padding.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  std::vector<std::uint8_t> file = Headers(width, height, top_down, bits, 0, palette,
                                           stride * static_cast<std::uint64_t>(height));
  const std::size_t offset = file.size() - stride * static_cast<std::uint64_t>(height);
  test::ReferenceScan reference(width, height);
  std::vector<std::uint8_t> black(static_cast<std::size_t>(width));
  for (std::int32_t y = 0; y < height; ++y) {
    // Bottom-up files hold the lowest row first: with a height of 4, row 0 is stored as row 3.
    const std::int32_t stored_row = top_down ? y : height - 1 - y;
    std::uint8_t* stored = file.data() + offset + stride * static_cast<std::uint64_t>(stored_row);
    draw(y, black.data(), stored);
    reference.AddRow(black.data());
  }
  WriteFile(base + ".bmp", file);
  WriteText(base + ".txt", reference.Text());
}

// Random pixels, half of them black, the rest of any other colour.
void MakeRgb24(const std::string& base, std::int32_t size) {
  MakeUncompressed(base, size, size, false, 24, {},
                   [size](std::int32_t y, std::uint8_t* black, std::uint8_t* stored) {
                     Random random(static_cast<std::uint64_t>(y) + 1);
                     for (std::int32_t x = 0; x < size; ++x) {
                       const std::uint64_t r = random.Next();
                       // The colour comes from bits 8 to 31 and the choice of black from bit 0, so
                       // the two don't depend on each other.
                       std::uint32_t colour = static_cast<std::uint32_t>(r >> 8) & 0xFFFFFF;
                       // Zero is replaced before black is chosen, so that bit 0 alone decides
                       // which pixels are black.
                       if (colour == 0) colour = 1;
                       if (r & 1) colour = 0;
                       black[x] = colour == 0;
                       // BMP stores blue first, then green, then red.
                       stored[3 * x] = static_cast<std::uint8_t>(colour);
                       stored[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
                       stored[3 * x + 2] = static_cast<std::uint8_t>(colour >> 16);
                     }
                   });
}

// Runs of 1 to 48 pixels, black or coloured, stored top-down; the fourth
// byte of every pixel is noise, black pixels included.
void MakeRgb32(const std::string& base, std::int32_t size) {
  MakeUncompressed(
      base, size, size, true, 32, {},
      [size](std::int32_t y, std::uint8_t* black, std::uint8_t* stored) {
        Random random(static_cast<std::uint64_t>(y) + 1000);
        for (std::int32_t x = 0; x < size;) {
          const std::uint64_t r = random.Next();
          // The last run is cut at the row's end: at x = 5990 of 6000, a run of 30 becomes 10.
          const std::int32_t length =
              std::min<std::int32_t>(size - x, 1 + static_cast<std::int32_t>(r % 48));
          // Bit 6 chooses black and bits 16 to 39 give the colour.
          std::uint32_t colour = (r & 64) ? 0 : static_cast<std::uint32_t>(r >> 16) & 0xFFFFFF;
          if ((r & 64) == 0 && colour == 0) colour = 0x010000;
          for (std::int32_t i = 0; i < length; ++i, ++x) {
            black[x] = colour == 0;
            // Drawn afresh for each pixel, so a black run is not a run of equal 32-bit values; a
            // reader has to mask the top byte before it compares with zero.
            const std::uint32_t pixel = colour | (static_cast<std::uint32_t>(random.Next()) << 24);
            // Copied because pixels start at offset 54 and need not be aligned for a 32-bit store.
            // On a little-endian machine the bytes land as blue, green, red, noise.
            std::memcpy(stored + 4 * x, &pixel, 4);
          }
        }
      });
}

// Runs of 1 to 24 pixels of one table entry each, half of them from the
// several black entries.
void MakePal8(const std::string& base, std::int32_t size) {
  const Palette palette = MixedPalette();
  MakeUncompressed(base, size, size, false, 8, palette.colours,
                   [&palette, size](std::int32_t y, std::uint8_t* black, std::uint8_t* stored) {
                     Random random(static_cast<std::uint64_t>(y) + 2000);
                     for (std::int32_t x = 0; x < size;) {
                       const std::uint64_t r = random.Next();
                       const std::int32_t length =
                           std::min<std::int32_t>(size - x, 1 + static_cast<std::int32_t>(r % 24));
                       const bool is_black = (r >> 8) & 1;
                       // Blackness is chosen first and the entry second; a plain draw from the
                       // table would make only 5 pixels in 256 black.
                       const auto& pool = is_black ? palette.black_indices : palette.other_indices;
                       const std::uint8_t index = pool[(r >> 16) % pool.size()];
                       std::memset(black + x, is_black, static_cast<std::size_t>(length));
                       std::memset(stored + x, index, static_cast<std::size_t>(length));
                       x += length;
                     }
                   });
}

// 4 bits: runs of 1 to 16 pixels of one of 16 table entries, 3 of them
// black; a run may start and end inside a byte.
void MakePal4(const std::string& base, std::int32_t size) {
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> is_black_entry(16, 0);
  Random table(44);
  for (int i = 0; i < 16; ++i) {
    // Kept beside the colours so that drawing looks blackness up by index, without comparing
    // colours.
    const bool black = i == 0 || i == 5 || i == 11;
    is_black_entry[i] = black;
    std::uint32_t colour = static_cast<std::uint32_t>(table.Next() & 0xFFFFFF);
    if (colour == 0) colour = 0x010000;
    colours.push_back(black ? 0 : colour);
  }
  MakeUncompressed(
      base, size, size, false, 4, colours,
      [&is_black_entry, size](std::int32_t y, std::uint8_t* black, std::uint8_t* stored) {
        Random random(static_cast<std::uint64_t>(y) + 4000);
        // Pixels are ORed in half a byte at a time, so the bytes must start at zero. The size is
        // rounded up for an odd width.
        std::memset(stored, 0, (static_cast<std::size_t>(size) + 1) / 2);
        for (std::int32_t x = 0; x < size;) {
          const std::uint64_t r = random.Next();
          const std::int32_t length =
              std::min<std::int32_t>(size - x, 1 + static_cast<std::int32_t>(r % 16));
          const auto index = static_cast<std::uint8_t>((r >> 8) & 15);
          for (std::int32_t i = 0; i < length; ++i, ++x) {
            black[x] = is_black_entry[index];
            // The left pixel of a pair takes the high half: entry 5 at x = 6 puts 0x50 in byte 3,
            // and at x = 7 adds 0x05 to it.
            stored[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
          }
        }
      });
}

// 16 bits, 5-5-5: runs of 1 to 30 pixels, half black; the unused top bit is
// noise, black pixels included.
void MakeRgb16(const std::string& base, std::int32_t size) {
  MakeUncompressed(base, size, size, false, 16, {},
                   [size](std::int32_t y, std::uint8_t* black, std::uint8_t* stored) {
                     Random random(static_cast<std::uint64_t>(y) + 5000);
                     for (std::int32_t x = 0; x < size;) {
                       const std::uint64_t r = random.Next();
                       const std::int32_t length =
                           std::min<std::int32_t>(size - x, 1 + static_cast<std::int32_t>(r % 30));
                       const bool is_black = (r >> 8) & 1;
                       std::uint32_t colour = static_cast<std::uint32_t>(r >> 16) & 0x7FFF;
                       // The lowest bit of the red field, so the replacement is as dark as a
                       // colour can be here without being black.
                       if (colour == 0) colour = 0x0400;
                       if (is_black) colour = 0;
                       for (std::int32_t i = 0; i < length; ++i, ++x) {
                         // Takes another bit of r for each pixel, from bit 32 up. Runs have at
                         // most 30 pixels, so no bit serves twice, and the colour's bits 16 to 30
                         // are not touched.
                         const std::uint32_t noise = (r >> (32 + i % 32)) & 1;
                         black[x] = is_black;
                         // A black pixel is therefore stored as 0x0000 or 0x8000, and both must be
                         // read as black.
                         Put16Raw(stored + 2 * x, static_cast<std::uint16_t>(colour | noise << 15));
                       }
                     }
                   });
}

// Filled discs and bars on white, two colours, white first in the table.
void MakeMono1(const std::string& base, std::int32_t size) {
  struct Disc {
    std::int64_t cx, cy, r;
  };
  // x1 and y1 lie just outside the bar.
  struct Bar {
    std::int32_t x0, y0, x1, y1;
  };
  Random random(7);
  std::vector<Disc> discs;
  std::vector<Bar> bars;
  // Lengths are given for a side of 40000 and shrink with the picture: 100 becomes 50 at 20000.
  const auto scale = [size](std::int64_t v) { return v * size / 40000; };
  for (int i = 0; i < 400; ++i) {
    // Values in braces are evaluated from left to right, so the three draws come in a fixed order
    // and the picture is the same with every compiler.
    discs.push_back({random.Below(size), random.Below(size), scale(100 + random.Below(2400))});
  }
  for (int i = 0; i < 120; ++i) {
    const std::int32_t a = random.Below(size);
    const std::int32_t b = random.Below(size);
    const auto thick = static_cast<std::int32_t>(scale(20 + random.Below(600)));
    const auto along = static_cast<std::int32_t>(scale(2000 + random.Below(30000)));
    // Even bars lie flat and odd ones stand upright; both are cut at the right and bottom edges.
    if (i % 2 == 0)
      bars.push_back({a, b, std::min(size, a + along), std::min(size, b + thick)});
    else
      bars.push_back({a, b, std::min(size, a + thick), std::min(size, b + along)});
  }
  // White is entry 0 and black entry 1, so a set bit in the file means a black pixel.
  MakeUncompressed(base, size, size, false, 1, {0xFFFFFF, 0x000000},
                   [&, size](std::int32_t y, std::uint8_t* black, std::uint8_t* stored) {
                     // Shapes only ever add black, so the previous row has to be wiped first.
                     std::memset(black, 0, static_cast<std::size_t>(size));
                     for (const Disc& d : discs) {
                       const std::int64_t dy = y - d.cy;
                       // Skips discs that don't reach this row, and keeps `room` from going
                       // negative before the square root.
                       if (dy * dy > d.r * d.r) continue;
                       const std::int64_t room = d.r * d.r - dy * dy;
                       // Finds the largest dx with dx * dx <= room. With r = 5 and dy = 2, room is
                       // 21 and dx is 4, so the row is black from cx - 4 to cx + 4. The loops
                       // correct any rounding of the floating-point root, so the result is exact.
                       auto dx = static_cast<std::int64_t>(std::sqrt(static_cast<double>(room)));
                       while (dx * dx > room)
                         --dx;
                       while ((dx + 1) * (dx + 1) <= room)
                         ++dx;
                       const std::int64_t x0 = std::max<std::int64_t>(0, d.cx - dx);
                       const std::int64_t x1 = std::min<std::int64_t>(size - 1, d.cx + dx);
                       if (x0 <= x1)
                         std::memset(black + x0, 1, static_cast<std::size_t>(x1 - x0 + 1));
                     }
                     for (const Bar& b : bars) {
                       if (y >= b.y0 && y < b.y1 && b.x0 < b.x1)
                         std::memset(black + b.x0, 1, static_cast<std::size_t>(b.x1 - b.x0));
                     }
                     for (std::int32_t x = 0; x < size; x += 8) {
                       std::uint8_t byte = 0;
                       // The leftmost pixel is the highest bit: black at x = 0 alone gives 0x80.
                       // This relies on `black` holding exactly 0 or 1. Past the row's end the
                       // bits stay 0.
                       for (std::int32_t i = 0; i < 8 && x + i < size; ++i)
                         byte |= static_cast<std::uint8_t>(black[x + i] << (7 - i));
                       stored[x / 8] = byte;
                     }
                   });
}

// Run-length 8 bits: runs of 1 to 40 pixels of one table entry, half black,
// stored bottom-up as encoded runs, with absolute runs for stretches of
// single pixels.
void MakeRle8(const std::string& base, std::int32_t size) {
  // Encoded rows differ in length, so their places in the file aren't known while drawing. Each
  // row is encoded into a buffer of its own, from the top down for the reference, and the buffers
  // are joined in reverse once the total size is known.
  const Palette palette = MixedPalette();
  test::ReferenceScan reference(size, size);
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(size));
  std::vector<std::uint8_t> black(static_cast<std::size_t>(size));
  std::vector<std::uint8_t> index(static_cast<std::size_t>(size));
  for (std::int32_t y = 0; y < size; ++y) {
    Random random(static_cast<std::uint64_t>(y) + 3000);
    for (std::int32_t x = 0; x < size;) {
      const std::uint64_t r = random.Next();
      // One run in four is a stretch of single pixels of changing entries.
      const bool singles = (r & 3) == 0;
      const std::int32_t length =
          std::min<std::int32_t>(size - x, 1 + static_cast<std::int32_t>((r >> 2) % 40));
      for (std::int32_t i = 0; i < length; ++i, ++x) {
        // A new entry is drawn for every pixel of a stretch but only for the first pixel of a run;
        // the others copy their left neighbour.
        const std::uint64_t q = singles || i == 0 ? random.Next() : 0;
        if (singles || i == 0) {
          const bool is_black = q & 1;
          const auto& pool = is_black ? palette.black_indices : palette.other_indices;
          index[x] = pool[(q >> 8) % pool.size()];
          black[x] = is_black;
        } else {
          index[x] = index[x - 1];
          black[x] = black[x - 1];
        }
      }
    }
    reference.AddRow(black.data());
    std::vector<std::uint8_t>& out = rows[static_cast<std::size_t>(y)];
    // Encodes the finished indices, not the runs as drawn, so neighbouring runs that happen to
    // share an entry are merged.
    for (std::int32_t x = 0; x < size;) {
      std::int32_t same = 1;
      // The count is one byte: 300 equal pixels become a run of 255 and one of 45.
      while (x + same < size && same < 255 && index[x + same] == index[x])
        ++same;
      if (same >= 2) {
        out.push_back(static_cast<std::uint8_t>(same));
        out.push_back(index[x]);
        x += same;
        continue;
      }
      // Gather single pixels up to the next pair of equal ones.
      std::int32_t n = 1;
      // Stops before a pixel that equals the one after it, leaving that pair to an encoded run.
      // For entries A B C D D it stops at n = 3.
      while (x + n < size && n < 255 && (x + n + 1 >= size || index[x + n] != index[x + n + 1]))
        ++n;
      // After a zero byte, the values 0, 1 and 2 are RLE8 commands, so an absolute run needs at
      // least 3 pixels. One or two are written as runs of length 1.
      if (n >= 3) {
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), index.begin() + x, index.begin() + x + n);
        // Absolute runs are padded to an even number of bytes: 5 pixels take 2 + 5 + 1.
        if (n % 2) out.push_back(0);
      } else {
        for (std::int32_t i = 0; i < n; ++i) {
          out.push_back(1);
          out.push_back(index[x + i]);
        }
      }
      x += n;
    }
    // Two zeros end the row.
    out.push_back(0);
    out.push_back(0);
  }
  // Starts at 2 for the end-of-picture mark written after the last row.
  std::uint64_t data_size = 2;
  for (const auto& row : rows)
    data_size += row.size();
  // Compression 1 is RLE8, a form BMP allows only for bottom-up pictures.
  std::vector<std::uint8_t> file = Headers(size, size, false, 8, 1, palette.colours, data_size);
  std::size_t at = file.size() - data_size;
  for (std::int32_t y = size - 1; y >= 0; --y) {
    const auto& row = rows[static_cast<std::size_t>(y)];
    std::memcpy(file.data() + at, row.data(), row.size());
    at += row.size();
  }
  // Zero and one end the picture. They fill the last two bytes, which `data_size` set aside.
  file[at] = 0;
  file[at + 1] = 1;
  WriteFile(base + ".bmp", file);
  WriteText(base + ".txt", reference.Text());
}

// `make` gets the output path without its extension and the side in pixels, and writes both the
// .bmp and the .txt.
struct Maker {
  CaseInfo info;
  void (*make)(const std::string& base, std::int32_t size);
};

// Built on first use. A new case needs only a line here, but it must be square, because MakeCase
// passes on the width alone.
const std::vector<Maker>& Makers() {
  static const std::vector<Maker> makers = {
      {{"rgb24-8000", "24 bits, random pixels, half black", 8000, 8000}, MakeRgb24},
      {{"rgb32-6000", "32 bits top-down, runs of 1-48, noise in the 4th byte", 6000, 6000},
       MakeRgb32},
      {{"pal8-10000", "8 bits, runs of 1-24, 5 black table entries", 10000, 10000}, MakePal8},
      {{"mono1-40000", "1 bit, filled discs and bars, white first", 40000, 40000}, MakeMono1},
      {{"rle8-4000", "RLE8, runs of 1-40 and absolute stretches", 4000, 4000}, MakeRle8},
      {{"pal4-12000", "4 bits, runs of 1-16, 3 black table entries of 16", 12000, 12000}, MakePal4},
      {{"rgb16-8000", "16 bits 5-5-5, runs of 1-30, noise in the top bit", 8000, 8000}, MakeRgb16},
      // Quarter-size twins, for the growth of time with the pixels.
      {{"rgb24-4000", "as rgb24-8000, a quarter of the pixels", 4000, 4000}, MakeRgb24},
      {{"mono1-20000", "as mono1-40000, a quarter of the pixels", 20000, 20000}, MakeMono1},
  };
  return makers;
}

}  // namespace

// Copies the public part of the table once, in the same order. The reference stays valid until the
// program ends.
const std::vector<CaseInfo>& Cases() {
  static const std::vector<CaseInfo> cases = [] {
    std::vector<CaseInfo> list;
    for (const Maker& m : Makers())
      list.push_back(m.info);
    return list;
  }();
  return cases;
}

// Compares whole names, case included. The folder must already exist, since opening a file does
// not create it; a failed write comes out as an exception, not as false.
bool MakeCase(const std::string& name, const std::string& folder) {
  for (const Maker& m : Makers()) {
    if (name == m.info.name) {
      m.make(folder + "/" + name, m.info.width);
      return true;
    }
  }
  return false;
}

}  // namespace nuvrel::bench
