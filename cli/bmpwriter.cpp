// The 24-bit BMP writer: a 14-byte file header, a 40-byte information
// header, then the rows from the bottom up, blue, green, red, each padded
// to a multiple of 4 bytes.
#include "cli/bmpwriter.h"

namespace nuvrel {

namespace {

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string EncodeBmp24(std::int32_t width, std::int32_t height,
                        std::span<const std::uint8_t> rgb) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::size_t row_bytes = (w * 3 + 3) / 4 * 4;
  const std::size_t pixel_bytes = row_bytes * h;
  std::string out;
  out.reserve(54 + pixel_bytes);
  out += "BM";
  Put(out, static_cast<std::uint32_t>(54 + pixel_bytes), 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  Put(out, 40, 4);
  Put(out, static_cast<std::uint32_t>(width), 4);
  Put(out, static_cast<std::uint32_t>(height), 4);
  Put(out, 1, 2);
  Put(out, 24, 2);
  Put(out, 0, 4);  // uncompressed
  Put(out, static_cast<std::uint32_t>(pixel_bytes), 4);
  Put(out, 2835, 4);  // 72 dots an inch, both ways
  Put(out, 2835, 4);
  Put(out, 0, 4);
  Put(out, 0, 4);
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

}  // namespace nuvrel
