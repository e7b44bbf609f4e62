// The tool's BMP writer, read back by the reader: every cell of a 1-bit
// picture of widths around the byte and row-padding boundaries, and of the
// 24-bit pictures --mark draws, comes back as it was written.
#include "cli/bmpwriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bmp/bmpreader.h"

namespace nuvrel {
namespace {

std::span<const std::uint8_t> BytesOf(const std::string& file) {
  return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

TEST(BmpWriter, OneBitPicturesReadBackCellForCell) {
  std::mt19937 random(4);
  for (const std::int32_t width : {1, 7, 8, 9, 31, 32, 33, 65}) {
    for (const std::int32_t height : {1, 2, 5}) {
      std::vector<std::uint8_t> cells(static_cast<std::size_t>(width * height));
      for (std::uint8_t& cell : cells)
        cell = static_cast<std::uint8_t>(random() % 3);  // nonzero is black
      const std::string file = EncodeBmp1(width, height, cells);
      EXPECT_EQ(file.size(), Bmp1FileBytes(width, height)) << width << "x" << height;
      // 1 bit a pixel, two colours: black, then white.
      EXPECT_EQ(file[28], 1);
      EXPECT_EQ(file.substr(46, 4), std::string("\x02\0\0\0", 4));
      EXPECT_EQ(file.substr(54, 8), std::string("\0\0\0\0\xff\xff\xff\0", 8));
      const BlackMask mask = ReadBmp(BytesOf(file));
      ASSERT_EQ(mask.Width(), width);
      ASSERT_EQ(mask.Height(), height);
      for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
          EXPECT_EQ(mask.IsBlack(x, y), cells[static_cast<std::size_t>(y * width + x)] != 0)
              << width << "x" << height << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(BmpWriter, AOneBitPictureWithoutCellsIsAnEmptyFile) {
  EXPECT_EQ(EncodeBmp1(0, 0, {}), "");
  EXPECT_EQ(Bmp1FileBytes(0, 0), 0u);
  const BlackMask mask = ReadBmp({});
  EXPECT_EQ(mask.Width(), 0);
  EXPECT_EQ(mask.Height(), 0);
}

TEST(BmpWriter, TwentyFourBitPicturesReadBackBlackWhereAllThreeAreZero) {
  // Three pixels: black, white, and a blue with red and green zero.
  const std::vector<std::uint8_t> rgb = {0, 0, 0, 255, 255, 255, 0, 0, 170};
  const BlackMask mask = ReadBmp(BytesOf(EncodeBmp24(3, 1, rgb)));
  ASSERT_EQ(mask.Width(), 3);
  EXPECT_TRUE(mask.IsBlack(0, 0));
  EXPECT_FALSE(mask.IsBlack(1, 0));
  EXPECT_FALSE(mask.IsBlack(2, 0));
}

}  // namespace
}  // namespace nuvrel
