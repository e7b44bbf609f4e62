// A small BMP writer for the pictures the tool draws (--mark): 24 bits a
// pixel, uncompressed, bottom-up, as every viewer reads. Kept apart from the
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

}  // namespace nuvrel
