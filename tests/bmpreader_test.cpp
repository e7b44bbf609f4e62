// The BMP reader: every stored layout against the grid it was built from,
// the failures with their exact messages, every prefix of valid files,
// headers and run-length data that lie, and random damage; and, for each,
// rows decoded as they are read wherever the reader allows it.
#include "bmp/bmpreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/support/bmpbuilder.h"
#include "tests/support/grid.h"

namespace nuvrel::test {

// Test parameters print as their names.
void PrintTo(const NamedLayout& layout, std::ostream* os) {
  *os << layout.name;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// What a read ends in: a picture, or the class and message of its failure.
// Any other exception escapes and fails the test.
struct Outcome {
  std::string kind;  // "picture", "EReadError", "EInvalidGraphic", "EOutOfMemory"
  std::string message;
  BlackMask mask;
};

Outcome Read(const Bytes& bytes, const BmpLimits& limits = {}) {
  try {
    return {"picture", "", ReadBmp(bytes, limits)};
  } catch (const EReadError& e) {
    return {"EReadError", e.Message(), {}};
  } catch (const EInvalidGraphic& e) {
    return {"EInvalidGraphic", e.Message(), {}};
  } catch (const EOutOfMemory& e) {
    return {"EOutOfMemory", e.Message(), {}};
  }
}

std::string MessageOf(const std::string& kind) {
  if (kind == "EReadError") return "Stream read error";
  if (kind == "EInvalidGraphic") return "Bitmap image is not valid";
  if (kind == "EOutOfMemory") return "Out of memory";
  return "";
}

Grid GridOf(const BlackMask& mask) {
  Grid grid(mask.Height(), std::string(mask.Width(), '.'));
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    for (std::int32_t x = 0; x < mask.Width(); ++x) {
      if (mask.IsBlack(x, y)) grid[y][x] = '#';
    }
  }
  return grid;
}

// The clue generator counts on the bits past the width being zero.
bool PaddingClear(const BlackMask& mask) {
  const int rest = mask.Width() % 64;
  if (rest == 0) return true;
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    if (mask.Row(y)[mask.WordsPerRow() - 1] >> rest) return false;
  }
  return true;
}

// ---- Test pictures ----

Grid Pattern(int width, int height) {
  Grid grid(height, std::string(width, '.'));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool black = (x * 7 + y * 13) % 5 < 2 || x == 63 || x == 64 || x == width - 1;
      grid[y][x] = black ? '#' : '.';
    }
  }
  if (height > 2) grid[1] = std::string(width, '#');
  if (height > 3) grid[2] = std::string(width, '.');
  return grid;
}

Grid LongRuns() {
  return {std::string(300, '#'), std::string(300, '.'),
          std::string(70, '#') + std::string(130, '.') + std::string(100, '#')};
}

struct NamedGrid {
  std::string name;
  Grid grid;
};

std::vector<NamedGrid> TestGrids() {
  return {
      {"worked_example", {"#..", "#.#"}},
      {"one_black", {"#"}},
      {"one_white", {"."}},
      {"column", {"#", ".", "#", "#", ".", "."}},
      {"pattern_130x5", Pattern(130, 5)},
      {"pattern_64x3", Pattern(64, 3)},
      {"long_runs", LongRuns()},
  };
}

// ---- Every layout reads back as its grid ----

void PrintTo(const NamedGrid& grid, std::ostream* os) {
  *os << grid.name;
}

using LayoutCase = std::tuple<NamedLayout, NamedGrid>;

// Where the reader says a file's rows may be decoded as they are read (from
// its first `head_size` bytes), doing so a few rows at a time must give the
// very picture the reader gives for the whole file, which must be one.
void ExpectRowsAsReadAgree(const Bytes& bytes, const Outcome& whole, std::size_t head_size) {
  const std::span<const std::uint8_t> head(bytes.data(), std::min(head_size, bytes.size()));
  const std::optional<BmpRows> rows = PlanBmpRows(head, bytes.size());
  if (!rows) return;
  ASSERT_EQ(whole.kind, "picture") << "head of " << head.size() << " bytes";
  BlackMask mask(rows->Width(), rows->Height());
  for (std::int32_t r = 0; r < rows->Height(); r += 3) {
    const std::int32_t count = std::min(3, rows->Height() - r);
    rows->Decode(
        bytes.data() + rows->PixelOffset() + static_cast<std::uint64_t>(r) * rows->Stride(), r,
        count, mask);
  }
  ASSERT_EQ(mask.Width(), whole.mask.Width());
  ASSERT_EQ(mask.Height(), whole.mask.Height());
  EXPECT_EQ(GridOf(mask), GridOf(whole.mask));
  EXPECT_TRUE(PaddingClear(mask));
}

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ReadsBackTheGrid) {
  const auto& [layout, grid] = GetParam();
  const Bytes bytes = BuildBmp(grid.grid, layout.layout);
  const Outcome out = Read(bytes);
  ASSERT_EQ(out.kind, "picture") << out.message;
  EXPECT_EQ(out.mask.Width(), static_cast<std::int32_t>(grid.grid[0].size()));
  EXPECT_EQ(out.mask.Height(), static_cast<std::int32_t>(grid.grid.size()));
  EXPECT_EQ(GridOf(out.mask), grid.grid);
  EXPECT_TRUE(PaddingClear(out.mask));
  // Uncompressed pictures of 4 bits a pixel or more may be decoded as their
  // rows are read, once the head holds their headers and colour table.
  const bool rle = layout.layout.compression == kBiRle8 || layout.layout.compression == kBiRle4;
  EXPECT_EQ(PlanBmpRows(bytes, bytes.size()).has_value(), !rle && layout.layout.bits >= 4);
  ExpectRowsAsReadAgree(bytes, out, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Bmp, LayoutTest,
                         ::testing::Combine(::testing::ValuesIn(StandardLayouts()),
                                            ::testing::ValuesIn(TestGrids())),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

// A file written out byte by byte, so the builder and the reader cannot share
// a mistake: 3 x 2 pixels, 24 bits, bottom row first, rows padded to 12.
TEST(Bmp, KnownFileBytes) {
  const Bytes file = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file
                                                       // header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24,
      0,  // size, width, height, planes, bits
      0, 0, 0, 0, 24, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0,                    // bottom row: # . #
      0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,  // top row:    # . .
  };
  const Grid grid = {"#..", "#.#"};
  EXPECT_EQ(BuildBmp(grid, BmpLayout{}), file);
  const Outcome out = Read(file);
  ASSERT_EQ(out.kind, "picture") << out.message;
  EXPECT_EQ(GridOf(out.mask), grid);
}

// ---- Colour indices past the end of the colour table are black ----

struct IndexCase {
  std::string name;
  BmpLayout layout;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

class IndexPastTableTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexPastTableTest, IsBlack) {
  const Grid grid = Pattern(70, 4);
  const Outcome out = Read(BuildBmp(grid, GetParam().layout));
  ASSERT_EQ(out.kind, "picture") << out.message;
  EXPECT_EQ(GridOf(out.mask), grid);
  EXPECT_TRUE(PaddingClear(out.mask));
}

BmpLayout ShortTable(std::uint32_t header_size, std::uint16_t bits, std::uint32_t compression,
                     std::vector<std::uint32_t> black) {
  BmpLayout l;
  l.header_size = header_size;
  l.bits = bits;
  l.compression = compression;
  l.palette = {{255, 255, 255}, {1, 1, 1}, {0, 0, 9}};
  if (bits == 1) l.palette.resize(1);
  l.white_values = {0};
  if (bits > 1) l.white_values = {0, 1, 2};
  l.black_values = std::move(black);
  return l;
}

INSTANTIATE_TEST_SUITE_P(
    Bmp, IndexPastTableTest,
    ::testing::Values(IndexCase{"pal1_one_entry", ShortTable(40, 1, kBiRgb, {1})},
                      IndexCase{"pal4", ShortTable(40, 4, kBiRgb, {3, 7, 15})},
                      IndexCase{"pal8", ShortTable(40, 8, kBiRgb, {3, 200, 255})},
                      IndexCase{"core_pal8", ShortTable(12, 8, kBiRgb, {3, 100})},
                      IndexCase{"rle8", ShortTable(40, 8, kBiRle8, {3, 255})},
                      IndexCase{"rle4", ShortTable(40, 4, kBiRle4, {3, 15})}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

// ---- Failures and lying headers ----

TEST(Bmp, EmptyFileIsAnEmptyPicture) {
  const Outcome out = Read({});
  ASSERT_EQ(out.kind, "picture");
  EXPECT_EQ(out.mask.Width(), 0);
  EXPECT_EQ(out.mask.Height(), 0);
}

// A small valid file of one layout, with some header fields changed.
Bytes Lying(BmpLayout layout, void (*change)(BmpFields&)) {
  change(layout.fields);
  return BuildBmp({"#..", "#.#"}, layout);
}

BmpLayout Layout(std::uint32_t header_size, std::uint16_t bits,
                 std::uint32_t compression = kBiRgb) {
  BmpLayout l;
  l.header_size = header_size;
  l.bits = bits;
  l.compression = compression;
  if (bits <= 8) {
    l.palette = {{255, 255, 255}, {0, 0, 0}};
    l.black_values = {1};
    l.white_values = {0};
  }
  if (compression == kBiBitfields) {
    l.red_mask = bits == 16 ? 0xF800 : 0xFF0000;
    l.green_mask = bits == 16 ? 0x07E0 : 0x00FF00;
    l.blue_mask = bits == 16 ? 0x001F : 0x0000FF;
  }
  return l;
}

Bytes Truncate(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes OffsetAt(Bytes bytes, std::size_t offset) {
  for (int i = 0; i < 4; ++i)
    bytes[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  return bytes;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

struct FailureCase {
  std::string name;
  Bytes bytes;
  std::string kind;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, EndsInItsFailure) {
  // A small limit keeps hostile run-length pictures cheap.
  const Outcome out = Read(GetParam().bytes, BmpLimits{.max_rle_mask_bytes = 1 << 20});
  EXPECT_EQ(out.kind, GetParam().kind);
  EXPECT_EQ(out.message, MessageOf(GetParam().kind));
}

std::vector<FailureCase> FailureCases() {
  const Bytes rgb24 = BuildBmp({"#..", "#.#"}, Layout(40, 24));
  const Bytes rle8 = BuildBmp({"#..", "#.#"}, Layout(40, 8, kBiRle8));
  const Bytes fields32 = BuildBmp({"#..", "#.#"}, Layout(40, 32, kBiBitfields));
  using F = BmpFields;
  return {
      // Too short for the file header.
      {"one_byte", Text("B"), "EReadError"},
      {"thirteen_bytes", Truncate(rgb24, 13), "EReadError"},
      // Not a BMP.
      {"text_file", Text("This is a text file, not a picture.\n"), "EInvalidGraphic"},
      {"fourteen_bytes_not_bm", Text("GIF89a........"), "EInvalidGraphic"},
      {"signature_mb", Lying(Layout(40, 24), [](F& f) { f.signature = 0x424D; }),
       "EInvalidGraphic"},
      {"signature_ba", Lying(Layout(40, 24), [](F& f) { f.signature = 0x4142; }),
       "EInvalidGraphic"},
      // Ends inside the headers.
      {"file_header_only", Truncate(rgb24, 14), "EReadError"},
      {"file_header_and_size_only", Truncate(rgb24, 18), "EReadError"},
      {"header_size_past_end", Lying(Layout(40, 24), [](F& f) { f.header_size = 1000; }),
       "EReadError"},
      {"header_size_huge", Lying(Layout(40, 24), [](F& f) { f.header_size = 0xFFFFFFFF; }),
       "EReadError"},
      {"ends_in_masks", Truncate(fields32, 60), "EReadError"},
      // Header sizes.
      {"header_size_0", Lying(Layout(40, 24), [](F& f) { f.header_size = 0; }), "EInvalidGraphic"},
      {"header_size_11", Lying(Layout(40, 24), [](F& f) { f.header_size = 11; }),
       "EInvalidGraphic"},
      {"header_size_16", Lying(Layout(40, 24), [](F& f) { f.header_size = 16; }),
       "EInvalidGraphic"},
      {"header_size_39", Lying(Layout(40, 24), [](F& f) { f.header_size = 39; }),
       "EInvalidGraphic"},
      // Planes.
      {"planes_0", Lying(Layout(40, 24), [](F& f) { f.planes = 0; }), "EInvalidGraphic"},
      {"planes_2", Lying(Layout(40, 24), [](F& f) { f.planes = 2; }), "EInvalidGraphic"},
      {"core_planes_3", Lying(Layout(12, 24), [](F& f) { f.planes = 3; }), "EInvalidGraphic"},
      // Bit depths and compressions.
      {"bits_0", Lying(Layout(40, 24), [](F& f) { f.bits = 0; }), "EInvalidGraphic"},
      {"bits_2", Lying(Layout(40, 8), [](F& f) { f.bits = 2; }), "EInvalidGraphic"},
      {"bits_64", Lying(Layout(40, 32), [](F& f) { f.bits = 64; }), "EInvalidGraphic"},
      {"bits_30000", Lying(Layout(40, 1), [](F& f) { f.bits = 30000; }), "EInvalidGraphic"},
      {"core_bits_7", Lying(Layout(12, 8), [](F& f) { f.bits = 7; }), "EInvalidGraphic"},
      {"compression_jpeg", Lying(Layout(40, 24), [](F& f) { f.compression = 4; }),
       "EInvalidGraphic"},
      {"compression_png", Lying(Layout(40, 24), [](F& f) { f.compression = 5; }),
       "EInvalidGraphic"},
      {"compression_alpha_bitfields",
       Lying(Layout(40, 32, kBiBitfields), [](F& f) { f.compression = 6; }), "EInvalidGraphic"},
      {"compression_huge", Lying(Layout(40, 24), [](F& f) { f.compression = 0xFFFFFFFF; }),
       "EInvalidGraphic"},
      {"rle8_on_4_bits", Lying(Layout(40, 4, kBiRle4), [](F& f) { f.compression = kBiRle8; }),
       "EInvalidGraphic"},
      {"rle4_on_8_bits", Lying(Layout(40, 8, kBiRle8), [](F& f) { f.compression = kBiRle4; }),
       "EInvalidGraphic"},
      {"rle8_on_24_bits", Lying(Layout(40, 24), [](F& f) { f.compression = kBiRle8; }),
       "EInvalidGraphic"},
      {"masks_on_8_bits", Lying(Layout(40, 8), [](F& f) { f.compression = kBiBitfields; }),
       "EInvalidGraphic"},
      {"masks_on_24_bits", Lying(Layout(40, 24), [](F& f) { f.compression = kBiBitfields; }),
       "EInvalidGraphic"},
      // Widths and heights.
      {"width_0", Lying(Layout(40, 24), [](F& f) { f.width = 0; }), "EInvalidGraphic"},
      {"width_negative", Lying(Layout(40, 24), [](F& f) { f.width = -3; }), "EInvalidGraphic"},
      {"width_min", Lying(Layout(40, 24), [](F& f) { f.width = kInt32Min; }), "EInvalidGraphic"},
      {"height_0", Lying(Layout(40, 24), [](F& f) { f.height = 0; }), "EInvalidGraphic"},
      {"height_min", Lying(Layout(40, 24), [](F& f) { f.height = kInt32Min; }), "EInvalidGraphic"},
      {"rle_height_min", Lying(Layout(40, 8, kBiRle8), [](F& f) { f.height = kInt32Min; }),
       "EInvalidGraphic"},
      {"core_width_0", Lying(Layout(12, 24), [](F& f) { f.width = 0; }), "EInvalidGraphic"},
      {"core_height_0", Lying(Layout(12, 24), [](F& f) { f.height = 0; }), "EInvalidGraphic"},
      // Sizes the pixel data cannot back.
      {"width_max", Lying(Layout(40, 24), [](F& f) { f.width = kInt32Max; }), "EReadError"},
      {"height_max", Lying(Layout(40, 1), [](F& f) { f.height = kInt32Max; }), "EReadError"},
      {"height_max_top_down", Lying(Layout(40, 8), [](F& f) { f.height = -kInt32Max; }),
       "EReadError"},
      {"width_and_height_max_32_bits",
       Lying(Layout(40, 32, kBiBitfields),
             [](F& f) {
               f.width = kInt32Max;
               f.height = kInt32Max;
             }),
       "EReadError"},
      {"core_65535_square",
       Lying(Layout(12, 24),
             [](F& f) {
               f.width = 0xFFFF;
               f.height = 0xFFFF;
             }),
       "EReadError"},
      {"uncompressed_cut_by_one_byte", Truncate(rgb24, rgb24.size() - 1), "EReadError"},
      // Run-length pictures larger than the limit on their memory.
      {"rle_width_and_height_max",
       Lying(Layout(40, 8, kBiRle8),
             [](F& f) {
               f.width = kInt32Max;
               f.height = kInt32Max;
             }),
       "EOutOfMemory"},
      {"rle_height_max", Lying(Layout(40, 4, kBiRle4), [](F& f) { f.height = kInt32Max; }),
       "EOutOfMemory"},
      {"rle_width_max_top_down",
       Lying(Layout(40, 8, kBiRle8),
             [](F& f) {
               f.width = kInt32Max;
               f.height = -1;
             }),
       "EOutOfMemory"},
      // Pixel offsets.
      {"offset_0", Lying(Layout(40, 24), [](F& f) { f.pixel_offset = 0; }), "EInvalidGraphic"},
      {"offset_in_file_header", Lying(Layout(40, 24), [](F& f) { f.pixel_offset = 13; }),
       "EInvalidGraphic"},
      {"offset_in_info_header", Lying(Layout(40, 24), [](F& f) { f.pixel_offset = 53; }),
       "EInvalidGraphic"},
      {"offset_in_masks", Lying(Layout(40, 32, kBiBitfields), [](F& f) { f.pixel_offset = 60; }),
       "EInvalidGraphic"},
      {"offset_in_core_header", Lying(Layout(12, 24), [](F& f) { f.pixel_offset = 25; }),
       "EInvalidGraphic"},
      {"offset_past_end", Lying(Layout(40, 24), [](F& f) { f.pixel_offset = 1000; }), "EReadError"},
      {"offset_huge", Lying(Layout(40, 8), [](F& f) { f.pixel_offset = 0xFFFFFFFF; }),
       "EReadError"},
      {"rle_offset_past_end",
       Lying(Layout(40, 8, kBiRle8), [](F& f) { f.pixel_offset = 0x7FFFFFFF; }), "EReadError"},
      {"rle_offset_one_past_end", OffsetAt(rle8, rle8.size() + 1), "EReadError"},
      {"core_offset_huge", Lying(Layout(12, 8), [](F& f) { f.pixel_offset = 0xFFFFFFFF; }),
       "EReadError"},
      // Colour tables far larger than the file.
      {"colours_used_huge", Lying(Layout(40, 8), [](F& f) { f.colours_used = 0xFFFFFFFF; }),
       "EReadError"},
      {"colours_used_large", Lying(Layout(40, 8), [](F& f) { f.colours_used = 0x12345678; }),
       "EReadError"},
      {"colours_used_on_24_bits", Lying(Layout(40, 24), [](F& f) { f.colours_used = 100000; }),
       "EReadError"},
      {"rle_colours_used_huge",
       Lying(Layout(40, 4, kBiRle4), [](F& f) { f.colours_used = 0x40000000; }), "EReadError"},
      {"ends_in_colour_table", Truncate(BuildBmp({"#"}, Layout(40, 8)), 14 + 40 + 5), "EReadError"},
  };
}

INSTANTIATE_TEST_SUITE_P(Bmp, FailureTest, ::testing::ValuesIn(FailureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           return info.param.name;
                         });

// Fields that lie about nothing the reader needs: the picture loads.
TEST(Bmp, FieldsTheReaderDoesNotNeedMayLie) {
  const Grid grid = {"#..", "#.#"};
  for (void (*change)(BmpFields&) : {
           +[](BmpFields& f) { f.file_size = 0; },
           +[](BmpFields& f) { f.file_size = 0xFFFFFFFF; },
           +[](BmpFields& f) { f.image_size = 0; },
           +[](BmpFields& f) { f.image_size = 0x7EEEEEEE; },
       }) {
    for (const BmpLayout& layout : {Layout(40, 24), Layout(40, 8, kBiRle8), Layout(12, 1)}) {
      const Outcome out = Read(Lying(layout, change));
      ASSERT_EQ(out.kind, "picture") << out.message;
      EXPECT_EQ(GridOf(out.mask), grid);
    }
  }
}

TEST(Bmp, ColourTableLargerThanTheIndicesLoads) {
  // 300 entries on 8 bits: all in the file, the first 256 are used.
  BmpLayout layout = Layout(40, 8);
  layout.palette.assign(300, Rgb{9, 9, 9});
  layout.palette[7] = Rgb{0, 0, 0};
  layout.palette[299] = Rgb{0, 0, 0};
  layout.black_values = {7};
  layout.white_values = {0, 255};
  const Grid grid = Pattern(10, 3);
  const Outcome out = Read(BuildBmp(grid, layout));
  ASSERT_EQ(out.kind, "picture") << out.message;
  EXPECT_EQ(GridOf(out.mask), grid);
}

TEST(Bmp, CoreColourTableRunsUpToThePixelData) {
  // Two entries before the pixel data; index 2 and up are past the table.
  BmpLayout layout = Layout(12, 8);
  layout.black_values = {1, 2, 77};
  layout.white_values = {0};
  const Grid grid = Pattern(9, 4);
  const Outcome out = Read(BuildBmp(grid, layout));
  ASSERT_EQ(out.kind, "picture") << out.message;
  EXPECT_EQ(GridOf(out.mask), grid);
}

// ---- Run-length data that lies ----

struct RleCase {
  std::string name;
  std::uint16_t bits;
  bool top_down;
  Bytes data;
  Grid expected;  // top row first
};

void PrintTo(const RleCase& c, std::ostream* os) {
  *os << c.name;
}

class RleDataTest : public ::testing::TestWithParam<RleCase> {};

TEST_P(RleDataTest, PaintsWhatTheDataSays) {
  const RleCase& c = GetParam();
  // Index 0 white, 1 black, 2 dark but not black; 3 and up past the table.
  BmpLayout layout = Layout(40, c.bits, c.bits == 8 ? kBiRle8 : kBiRle4);
  layout.palette = {{255, 255, 255}, {0, 0, 0}, {0, 1, 0}};
  layout.top_down = c.top_down;
  layout.pixel_data = c.data;
  const Outcome out = Read(BuildBmp(c.expected, layout));
  ASSERT_EQ(out.kind, "picture") << out.message;
  EXPECT_EQ(GridOf(out.mask), c.expected);
  EXPECT_TRUE(PaddingClear(out.mask));
}

std::vector<RleCase> RleCases() {
  const std::string w300 = std::string(70, '.') + std::string(130, '#') + std::string(100, '.');
  return {
      {"runs_end_of_line_end_of_picture", 8, false, {2, 0, 1, 1, 0, 0, 3, 2, 0, 1}, {"...", "..#"}},
      {"top_down", 8, true, {2, 0, 1, 1, 0, 0, 3, 2, 0, 1}, {"..#", "..."}},
      {"run_past_line_end_is_clipped_not_wrapped", 8, false, {6, 0, 2, 1, 0, 1}, {"####", "...."}},
      {"run_past_line_end_then_end_of_line", 8, false, {6, 0, 0, 0, 4, 0, 0, 1}, {"....", "...."}},
      {"delta_past_line_end_drops_what_follows",
       8,
       false,
       {0, 2, 10, 0, 2, 0, 0, 0, 4, 0, 0, 1},
       {"....", "####"}},
      {"delta_right_and_up", 8, false, {0, 2, 1, 1, 1, 0, 0, 1}, {"##", "#.", "##"}},
      {"delta_past_picture_end_stops", 8, false, {2, 0, 0, 2, 0, 5, 2, 0, 2, 0}, {"##", ".."}},
      {"delta_with_data_cut", 8, false, {2, 0, 0, 2, 1}, {"##", ".."}},
      {"end_of_line_past_picture_end",
       8,
       false,
       {2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0},
       {"..", ".."}},
      {"early_end_of_line_leaves_black", 8, false, {1, 0, 0, 0, 1, 2, 0, 1}, {".##", ".##"}},
      {"early_end_of_picture_leaves_black", 8, false, {2, 0, 0, 1, 2, 0}, {"###", "..#"}},
      {"data_ends_without_end_of_picture", 8, false, {3, 0}, {"###", "..."}},
      {"empty_data", 8, false, {}, {"###", "###"}},
      {"single_byte_of_data", 8, false, {3}, {"###"}},
      {"absolute_run_with_padding",
       8,
       false,
       {0, 3, 0, 1, 2, 0, 0, 0, 0, 3, 1, 1, 1, 0},
       {"###", ".#."}},
      {"absolute_run_cut_by_end_of_data", 8, false, {0, 4, 0, 0}, {"..##"}},
      {"absolute_run_past_line_end", 8, false, {0, 5, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1}, {"..."}},
      {"index_past_table", 8, false, {2, 200, 0, 3, 0, 3, 0, 0}, {"##.#"}},
      {"long_runs_across_words", 8, false, {70, 0, 130, 1, 100, 0, 0, 1}, {w300}},
      {"long_run_clipped_across_words",
       8,
       false,
       {255, 0, 255, 2, 255, 1, 0, 1},
       {std::string(300, '.')}},
      {"rle4_alternating_run", 4, false, {5, 0x01, 0, 1}, {".#.#."}},
      {"rle4_alternating_dark_and_white", 4, false, {4, 0x20, 0, 1}, {"...."}},
      {"rle4_absolute_odd_counts",
       4,
       false,
       {0, 3, 0x01, 0x00, 0, 0, 0, 5, 0x10, 0x10, 0x10, 0},
       {"#.#", ".#."}},
      {"rle4_absolute_cut_mid_byte", 4, false, {0, 6, 0x10}, {"####", "#.##"}},
      {"rle4_index_past_table", 4, false, {4, 0x30, 0, 1}, {"#.#."}},
  };
}

INSTANTIATE_TEST_SUITE_P(Bmp, RleDataTest, ::testing::ValuesIn(RleCases()),
                         [](const ::testing::TestParamInfo<RleCase>& info) {
                           return info.param.name;
                         });

TEST(Bmp, RleLimitIsCheckedBeforeTheMemoryIsTaken) {
  BmpLayout layout = Layout(40, 8, kBiRle8);
  layout.fields.width = 64 * 1024;
  layout.fields.height = 1024;
  const Bytes bytes = BuildBmp({"."}, layout);  // a mask of 8 MiB
  EXPECT_EQ(Read(bytes, {.max_rle_mask_bytes = (8u << 20) - 1}).kind, "EOutOfMemory");
  const Outcome out = Read(bytes, {.max_rle_mask_bytes = 8u << 20});
  ASSERT_EQ(out.kind, "picture");
  EXPECT_EQ(out.mask.Width(), 64 * 1024);
  EXPECT_FALSE(out.mask.IsBlack(0, 1023));
  EXPECT_TRUE(out.mask.IsBlack(1, 1023));
  EXPECT_TRUE(out.mask.IsBlack(0, 0));
}

// With the limit lifted, a run-length picture's header can ask for more than
// any address space holds (2^59 bytes of mask, 2^57 of edges): out of
// memory, whether it would be a mask or its rows' edges, never a size that
// wrapped in a 32-bit size_t and memory too small for what is written.
TEST(Bmp, RleHeaderNoAddressSpaceHoldsIsOutOfMemory) {
  BmpLayout layout = Layout(40, 8, kBiRle8);
  layout.fields.width = kInt32Max;
  layout.fields.height = kInt32Max;
  const Bytes bytes = BuildBmp({"."}, layout);
  const BmpLimits lifted{.max_rle_mask_bytes = ~std::uint64_t{0}};
  EXPECT_THROW(ReadBmp(bytes, lifted), EOutOfMemory);
  EXPECT_THROW(ReadBmpCompact(bytes, lifted), EOutOfMemory);
}

// ---- Every prefix of a valid file ----

class PrefixTest : public ::testing::TestWithParam<NamedLayout> {};

TEST_P(PrefixTest, EveryPrefixFailsCleanlyOrPaintsOnlyWhatItHas) {
  const BmpLayout& layout = GetParam().layout;
  const Grid grid = Pattern(70, 4);
  const Bytes whole = BuildBmp(grid, layout);
  const bool rle = layout.compression == kBiRle8 || layout.compression == kBiRle4;
  const std::size_t pixel_offset = whole[10] | whole[11] << 8;
  for (std::size_t size = 1; size < whole.size(); ++size) {
    SCOPED_TRACE("prefix of " + std::to_string(size) + " bytes");
    const Bytes cut = Truncate(whole, size);
    const Outcome out = Read(cut);
    ExpectRowsAsReadAgree(cut, out, cut.size());
    if (!rle || size < pixel_offset) {
      ASSERT_EQ(out.kind, "EReadError");
      ASSERT_EQ(out.message, "Stream read error");
      continue;
    }
    // Run-length data that ends early leaves the rest black.
    ASSERT_EQ(out.kind, "picture");
    ASSERT_EQ(out.mask.Width(), 70);
    ASSERT_EQ(out.mask.Height(), 4);
    ASSERT_TRUE(PaddingClear(out.mask));
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 70; ++x) {
        if (grid[y][x] == '#') {
          ASSERT_TRUE(out.mask.IsBlack(x, y)) << x << "," << y;
        }
      }
    }
  }
  const Outcome out = Read(whole);
  ASSERT_EQ(out.kind, "picture");
  EXPECT_EQ(GridOf(out.mask), grid);
}

INSTANTIATE_TEST_SUITE_P(Bmp, PrefixTest, ::testing::ValuesIn(StandardLayouts()),
                         [](const ::testing::TestParamInfo<NamedLayout>& info) {
                           return info.param.name;
                         });

// ---- Random damage ----

// Damaged copies of every layout, with a fixed seed: bytes flipped and
// header fields set to extreme values. Each read must end in a picture with
// clear padding or in one of the three failures.
TEST(Bmp, RandomDamageFailsCleanly) {
  std::mt19937 random(20261212);
  const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 40, 12};
  const BmpLimits limits{.max_rle_mask_bytes = 1 << 20};
  for (const NamedLayout& layout : StandardLayouts()) {
    SCOPED_TRACE(layout.name);
    const Bytes whole = BuildBmp(Pattern(70, 4), layout.layout);
    for (int round = 0; round < 300; ++round) {
      Bytes bytes = whole;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int c = 0; c < changes; ++c) {
        const std::size_t at = random() % 2 ? random() % std::min<std::size_t>(bytes.size(), 70)
                                            : random() % bytes.size();
        if (random() % 3 == 0 && at + 4 <= bytes.size()) {
          const std::uint32_t v = extremes[random() % std::size(extremes)];
          for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        } else {
          bytes[at] = static_cast<std::uint8_t>(random());
        }
      }
      if (random() % 4 == 0) bytes.resize(random() % bytes.size());
      const Outcome out = Read(bytes, limits);
      for (const std::size_t head : {std::size_t{54}, std::size_t{100}, bytes.size()})
        ExpectRowsAsReadAgree(bytes, out, head);
      if (out.kind == "picture") {
        ASSERT_TRUE(PaddingClear(out.mask));
      } else {
        ASSERT_EQ(out.message, MessageOf(out.kind));
      }
    }
  }
}

}  // namespace
}  // namespace nuvrel::test
