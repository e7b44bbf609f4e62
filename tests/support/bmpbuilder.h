// Writes BMP files from pictures written as text, for the tests, the fuzz
// seed maker, the benchmarks and the front-end tests.
//
//   Grid grid = {"#..", "#.#"};               // '#' black, anything else not
//   auto bytes = BuildBmp(grid, BmpLayout{});  // 24 bits, 40-byte header
//   for (const NamedLayout& l : StandardLayouts()) BuildBmp(grid, l.layout);
//
// A layout says how the file is stored (header, bits a pixel, compression,
// row order) and which stored value each cell gets: a black cell at (x, y)
// takes black_values[(x + y) % size], any other cell white_values[(x + y) %
// size], so a layout with several values mixes them all in one picture. For
// 1, 4 and 8 bits the values are colour indices into `palette`; for 16, 24
// and 32 bits they are the raw pixel values. The caller keeps them honest:
// the builder writes what it is told.
//
// `fields` overrides what the headers say without changing what is written
// after them, so a test can make a file whose headers lie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/grid.h"

namespace nuvrel::test {

inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiRle8 = 1;
inline constexpr std::uint32_t kBiRle4 = 2;
inline constexpr std::uint32_t kBiBitfields = 3;

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// Header fields to write instead of the true ones. Unset fields are true.
struct BmpFields {
  std::optional<std::uint16_t> signature;  // the first two bytes, low byte first
  std::optional<std::uint32_t> file_size;
  std::optional<std::uint32_t> pixel_offset;
  std::optional<std::uint32_t> header_size;  // the field only; the layout's size is written
  std::optional<std::int32_t> width;         // the core header keeps the low 16 bits
  std::optional<std::int32_t> height;        // written as is: no sign flip for top_down
  std::optional<std::uint16_t> planes;
  std::optional<std::uint16_t> bits;
  std::optional<std::uint32_t> compression;
  std::optional<std::uint32_t> image_size;
  std::optional<std::uint32_t> colours_used;
};

struct BmpLayout {
  // 12 (core header), 40, or larger: 52, 56, 64, 108, 124 or any other size
  // (bytes past the known fields are written as zeros).
  std::uint32_t header_size = 40;
  std::uint16_t bits = 24;             // 1, 4, 8, 16, 24 or 32
  std::uint32_t compression = kBiRgb;  // kBiRgb, kBiRle8, kBiRle4, kBiBitfields
  bool top_down = false;               // negative height; the core header has none

  // The colour table, written in full; its size is the "colours used" field
  // unless `colours_used_zero` (then the table should have 2^bits entries).
  // With the core header the table runs up to the pixel data.
  std::vector<Rgb> palette;
  bool colours_used_zero = false;
  std::uint8_t palette_reserved = 0;  // the fourth byte of 4-byte entries

  std::vector<std::uint32_t> black_values = {0x000000};
  std::vector<std::uint32_t> white_values = {0xFFFFFF};

  // Red, green and blue masks for kBiBitfields: after a header of fewer than
  // 52 bytes, inside a larger one at its byte 40.
  std::uint32_t red_mask = 0;
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;

  // Uncompressed rows: fill the bytes and bits past the width with ones
  // instead of zeros.
  bool noisy_padding = false;
  // Run-length data: leave black cells unpainted (skipped with deltas, end of
  // line and end of picture) instead of writing them.
  bool rle_skip_black = false;
  // Bytes of 0xA5 between the colour table and the pixel data.
  std::uint32_t gap = 0;

  BmpFields fields;
  // Written as the pixel data instead of the encoded grid, when set.
  std::optional<std::vector<std::uint8_t>> pixel_data;
};

std::vector<std::uint8_t> BuildBmp(const Grid& grid, const BmpLayout& layout);

// The pixel data alone (rows or run-length codes) as BuildBmp writes it.
std::vector<std::uint8_t> EncodePixels(const Grid& grid, const BmpLayout& layout);

struct NamedLayout {
  std::string name;  // letters, digits and underscores: usable as a test or file name
  BmpLayout layout;
};

// One layout of every kind the reader takes: each header size, bit depth,
// compression and row order, with colours that are dark but not black,
// several black table entries, noise in unused bits and masks of each kind.
// A file built with any of them from a grid reads back as that grid.
std::vector<NamedLayout> StandardLayouts();

}  // namespace nuvrel::test
