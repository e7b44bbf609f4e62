#include "platform/bmprle.h"

#include <algorithm>
#include <cstring>

namespace nuvrel::bmp {

// The run-length data is a sequence of two-byte codes:
//   n v      (n > 0) encoded run: n pixels. RLE8: all of index v. RLE4: the
//            high and the low nibble of v, alternating, high first.
//   0 0      end of line: next line, back to its left edge.
//   0 1      end of picture.
//   0 2 dx dy  delta: move dx pixels right and dy lines on.
//   0 n ...  (n >= 3) absolute run: n indices follow, one a byte (RLE8) or
//            two a byte, high nibble first (RLE4), padded to an even number
//            of bytes.
// The picture starts all black and the codes paint over it, so what the data
// skips (a delta, an early end of line or of picture, data that runs out)
// stays black, as the platform paints it. Pixels past the right edge are
// dropped: a run does not wrap onto the next line. A line past the last one
// ends the picture. Every code consumes at least two bytes of input and does
// at most 255 pixels of work, so hostile data costs time in proportion to its
// length.

namespace {

std::uint64_t LowBits(std::uint64_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Writes the low `n` (1 to 64) bits of `bits` at pixel x of a row `width`
// pixels wide; what falls past the width is dropped.
void PutBits(std::uint64_t* row, std::uint64_t width, std::uint64_t x, std::uint64_t n,
             std::uint64_t bits) {
  if (x >= width) return;
  if (n > width - x) n = width - x;
  const std::uint64_t keep = LowBits(n);
  bits &= keep;
  const unsigned offset = x & 63;
  std::uint64_t* word = row + (x >> 6);
  word[0] = (word[0] & ~(keep << offset)) | (bits << offset);
  if (offset != 0 && offset + n > 64) {
    word[1] = (word[1] & ~(keep >> (64 - offset))) | (bits >> (64 - offset));
  }
}

// Paints `count` pixels from x with a pattern whose period divides 64.
void PutPattern(std::uint64_t* row, std::uint64_t width, std::uint64_t x, std::uint64_t count,
                std::uint64_t pattern) {
  for (std::uint64_t done = 0; done < count && x + done < width; done += 64)
    PutBits(row, width, x + done, std::min<std::uint64_t>(64, count - done), pattern);
}

void FillAllBlack(BlackMask& mask) {
  const std::size_t words = mask.WordsPerRow();
  if (words == 0) return;
  const std::uint64_t last = LowBits(mask.Width() % 64 == 0 ? 64 : mask.Width() % 64);
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    std::uint64_t* row = mask.Row(y);
    std::memset(row, 0xFF, (words - 1) * sizeof(std::uint64_t));
    row[words - 1] = last;
  }
}

template <int kBits>
void Decode(std::span<const std::uint8_t> data, const BlackTable& black, bool top_down,
            BlackMask& mask) {
  const std::uint64_t width = static_cast<std::uint64_t>(mask.Width());
  const std::int64_t height = mask.Height();
  auto row_of = [&](std::int64_t line) {
    return mask.Row(static_cast<std::int32_t>(top_down ? line : height - 1 - line));
  };
  std::int64_t line = 0;
  std::uint64_t x = 0;
  std::uint64_t* row = row_of(0);
  const std::uint8_t* in = data.data();
  const std::size_t size = data.size();
  std::size_t i = 0;
  while (size - i >= 2) {
    const unsigned count = in[i];
    const unsigned value = in[i + 1];
    i += 2;
    if (count > 0) {
      std::uint64_t pattern;
      if constexpr (kBits == 8) {
        pattern = black[value] ? ~std::uint64_t{0} : 0;
      } else {
        pattern = (black[value >> 4] ? 0x5555555555555555u : 0) |
                  (black[value & 15] ? 0xAAAAAAAAAAAAAAAAu : 0);
      }
      PutPattern(row, width, x, count, pattern);
      x += count;
      continue;
    }
    switch (value) {
      case 0:
        x = 0;
        if (++line >= height) return;
        row = row_of(line);
        break;
      case 1:
        return;
      case 2:
        if (size - i < 2) return;
        x += in[i];
        if (in[i + 1] != 0) {
          line += in[i + 1];
          if (line >= height) return;
          row = row_of(line);
        }
        i += 2;
        break;
      default: {
        // Absolute run of `value` pixels. Data that ends inside it paints the
        // pixels that are there and ends the picture.
        const std::size_t bytes = kBits == 8 ? value : (value + 1) / 2;
        const std::size_t present = std::min(bytes, size - i);
        const std::size_t pixels = kBits == 8 ? present : std::min<std::size_t>(value, present * 2);
        const std::uint8_t* run = in + i;
        for (std::size_t done = 0; done < pixels && x + done < width; done += 64) {
          const std::size_t chunk = std::min<std::size_t>(64, pixels - done);
          std::uint64_t bits = 0;
          for (std::size_t k = 0; k < chunk; ++k) {
            const std::size_t p = done + k;
            unsigned index;
            if constexpr (kBits == 8) {
              index = run[p];
            } else {
              index = (p & 1) ? (run[p >> 1] & 15) : (run[p >> 1] >> 4);
            }
            bits |= static_cast<std::uint64_t>(black[index]) << k;
          }
          PutBits(row, width, x + done, chunk, bits);
        }
        x += value;
        if (present < bytes) return;
        i += std::min(bytes + (bytes & 1), size - i);
        break;
      }
    }
  }
}

}  // namespace

void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask) {
  FillAllBlack(mask);
  if (mask.Width() <= 0 || mask.Height() <= 0) return;
  if (bits == 8) {
    Decode<8>(data, black, top_down, mask);
  } else {
    Decode<4>(data, black, top_down, mask);
  }
}

}  // namespace nuvrel::bmp
