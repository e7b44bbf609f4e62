// A small BMP writer for the pictures the tool draws: --mark's in 24 bits a
// pixel, --fix's black-and-white ones in 1 bit a pixel with a two-colour
// table; uncompressed, bottom-up, as every viewer reads. Kept apart from the
// reader, which it shares nothing with.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nuvrel {

// The BMP file of a width x height picture given as red, green, blue bytes,
// row-major from the top row. The caller has checked that the size fits in
// memory and in the format's 32-bit fields.
std::string EncodeBmp24(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb);

// The BMP file of a width x height black-and-white picture given as one byte
// a cell, nonzero black, row-major from the top row: 1 bit a pixel, the
// colour table black (0) then white (1). A picture without cells is an
// empty file, which the reader takes as a picture of 0 x 0.
std::string EncodeBmp1(std::int32_t width, std::int32_t height,
                       std::span<const std::uint8_t> cells);

// The size of the file EncodeBmp1 writes, in 64 bits, so that a caller can
// refuse a picture whose file the format's 32-bit fields cannot describe.
std::uint64_t Bmp1FileBytes(std::int32_t width, std::int32_t height);

}  // namespace nuvrel
