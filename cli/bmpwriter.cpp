// The BMP writer: a 14-byte file header, a 40-byte information header,
// for 1 bit a pixel a colour table of two entries, then the rows from the
// bottom up (blue, green, red for 24 bits; the cells' bits from the highest
// of each byte for 1 bit), each padded to a multiple of 4 bytes.
#include "cli/bmpwriter.h"

#include <algorithm>

namespace nuvrel {

namespace {

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The two headers of an uncompressed picture whose pixel data starts at
// `offset` and takes `pixel_bytes`.
void PutHeaders(std::string& out, std::int32_t width, std::int32_t height, std::uint16_t bits,
                std::uint32_t colours, std::size_t offset, std::size_t pixel_bytes) {
  out += "BM";
  Put(out, static_cast<std::uint32_t>(offset + pixel_bytes), 4);
  Put(out, 0, 4);
  Put(out, static_cast<std::uint32_t>(offset), 4);
  Put(out, 40, 4);
  Put(out, static_cast<std::uint32_t>(width), 4);
  Put(out, static_cast<std::uint32_t>(height), 4);
  Put(out, 1, 2);
  Put(out, bits, 2);
  Put(out, 0, 4);  // uncompressed
  Put(out, static_cast<std::uint32_t>(pixel_bytes), 4);
  Put(out, 2835, 4);  // 72 dots an inch, both ways
  Put(out, 2835, 4);
  Put(out, colours, 4);
  Put(out, 0, 4);
}

std::uint64_t Bmp1RowBytes(std::int32_t width) {
  return (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
}

constexpr std::size_t kBmp1Offset = 14 + 40 + 2 * 4;

}  // namespace

std::string EncodeBmp24(std::int32_t width, std::int32_t height,
                        std::span<const std::uint8_t> rgb) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::size_t row_bytes = (w * 3 + 3) / 4 * 4;
  const std::size_t pixel_bytes = row_bytes * h;
  std::string out;
  out.reserve(54 + pixel_bytes);
  PutHeaders(out, width, height, 24, 0, 54, pixel_bytes);
  for (std::size_t y = h; y-- > 0;) {
    const std::uint8_t* row = rgb.data() + y * w * 3;
    for (std::size_t x = 0; x < w; ++x) {
      out += static_cast<char>(row[x * 3 + 2]);
      out += static_cast<char>(row[x * 3 + 1]);
      out += static_cast<char>(row[x * 3]);
    }
    out.append(row_bytes - w * 3, '\0');
  }
  return out;
}

std::uint64_t Bmp1FileBytes(std::int32_t width, std::int32_t height) {
  if (width == 0 || height == 0) return 0;
  return kBmp1Offset + Bmp1RowBytes(width) * static_cast<std::uint64_t>(height);
}

std::string EncodeBmp1(std::int32_t width, std::int32_t height,
                       std::span<const std::uint8_t> cells) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // The format has no picture without cells; the reader takes an empty
  // file as one.
  if (w == 0 || h == 0) return {};
  const auto row_bytes = static_cast<std::size_t>(Bmp1RowBytes(width));
  std::string out;
  out.reserve(kBmp1Offset + row_bytes * h);
  PutHeaders(out, width, height, 1, 2, kBmp1Offset, row_bytes * h);
  Put(out, 0x000000, 4);  // 0: black
  Put(out, 0xFFFFFF, 4);  // 1: white
  std::string row(row_bytes, '\0');
  for (std::size_t y = h; y-- > 0;) {
    std::fill(row.begin(), row.end(), '\0');
    for (std::size_t x = 0; x < w; ++x) {
      if (cells[y * w + x] == 0) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out += row;
  }
  return out;
}

}  // namespace nuvrel
