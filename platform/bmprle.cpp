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

std::uint64_t RotateRight(std::uint64_t v, unsigned n) {
  n &= 63;
  return n == 0 ? v : (v >> n) | (v << (64 - n));
}

// Paints one line from the left, a word at a time: the bits of the word
// being painted gather in a register and go to memory once, when the word is
// full or the painting moves elsewhere. Pixels left unpainted keep what the
// line holds (black). Nothing is written past the width.
class LineWriter {
 public:
  explicit LineWriter(std::uint64_t width) : width_(width) {}

  void Start(std::uint64_t* row, std::uint64_t x) {
    row_ = row;
    x_ = std::min(x, width_);
    // The pixels of this word before x: painted earlier, or black.
    const unsigned offset = x_ & 63;
    bits_ = offset != 0 ? row_[x_ >> 6] & LowBits(offset) : 0;
  }

  std::uint64_t X() const { return x_; }

  // Writes the partly painted word back, keeping the pixels past x as they are.
  void Flush() {
    const unsigned offset = x_ & 63;
    if (offset != 0) row_[x_ >> 6] = (row_[x_ >> 6] & ~LowBits(offset)) | bits_;
  }

  // Paints `count` pixels with a pattern whose period divides 64 (bit k for
  // the k-th pixel). Pixels past the width are dropped.
  void Run(std::uint64_t count, std::uint64_t pattern) {
    const unsigned start = x_ & 63;
    if (start + count < 64 && x_ + count <= width_) [[likely]] {
      // Most runs end inside the word they start in.
      bits_ |= (pattern & ((std::uint64_t{1} << count) - 1)) << start;
      x_ += count;
      return;
    }
    count = std::min(count, width_ - x_);
    while (count != 0) {
      const unsigned offset = x_ & 63;
      const std::uint64_t take = std::min<std::uint64_t>(count, 64 - offset);
      bits_ |= (pattern & LowBits(take)) << offset;
      x_ += take;
      count -= take;
      if (offset + take == 64) {
        row_[(x_ - 1) >> 6] = bits_;
        bits_ = 0;
        pattern = RotateRight(pattern, static_cast<unsigned>(take));
      }
    }
  }

  // Paints `count` (at most 64) pixels from the low bits of `bits`.
  void Put(std::uint64_t count, std::uint64_t bits) {
    count = std::min(count, width_ - x_);
    if (count == 0) return;
    bits &= LowBits(count);
    const unsigned offset = x_ & 63;
    const std::uint64_t word = x_ >> 6;
    bits_ |= bits << offset;
    x_ += count;
    if (offset + count >= 64) {
      // The word is full; what spilled past it starts the next.
      row_[word] = bits_;
      bits_ = offset != 0 ? bits >> (64 - offset) : 0;
    }
  }

 private:
  std::uint64_t width_;
  std::uint64_t* row_ = nullptr;
  std::uint64_t x_ = 0;
  std::uint64_t bits_ = 0;
};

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
  LineWriter out(width);
  out.Start(row_of(0), 0);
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
      out.Run(count, pattern);
      continue;
    }
    switch (value) {
      case 0:
        out.Flush();
        if (++line >= height) return;
        out.Start(row_of(line), 0);
        break;
      case 1:
        out.Flush();
        return;
      case 2: {
        if (size - i < 2) {
          out.Flush();
          return;
        }
        out.Flush();
        const std::uint64_t x = out.X() + in[i];
        if (in[i + 1] != 0) {
          line += in[i + 1];
          if (line >= height) return;
        }
        out.Start(row_of(line), x);
        i += 2;
        break;
      }
      default: {
        // Absolute run of `value` pixels. Data that ends inside it paints the
        // pixels that are there and ends the picture.
        const std::size_t bytes = kBits == 8 ? value : (value + 1) / 2;
        const std::size_t present = std::min(bytes, size - i);
        const std::size_t pixels = kBits == 8 ? present : std::min<std::size_t>(value, present * 2);
        const std::uint8_t* run = in + i;
        for (std::size_t done = 0; done < pixels && out.X() < width; done += 64) {
          const std::size_t chunk = std::min<std::size_t>(64, pixels - done);
          std::uint64_t bits = 0;
          if constexpr (kBits == 8) {
            // Eight pixels a step while the data has eight more bytes; those
            // past the run are cut off when the bits are painted.
            const std::uint8_t* p = run + done;
            const std::size_t readable = size - i - done;
            std::size_t k = 0;
            for (; k < chunk && k + 8 <= readable; k += 8) {
              const unsigned eight = black[p[k]] | black[p[k + 1]] << 1 | black[p[k + 2]] << 2 |
                                     black[p[k + 3]] << 3 | black[p[k + 4]] << 4 |
                                     black[p[k + 5]] << 5 | black[p[k + 6]] << 6 |
                                     black[p[k + 7]] << 7;
              bits |= static_cast<std::uint64_t>(eight) << k;
            }
            for (; k < chunk; ++k)
              bits |= static_cast<std::uint64_t>(black[p[k]]) << k;
          } else {
            const std::uint8_t* p = run + done / 2;
            for (std::size_t k = 0; k < chunk; k += 2) {
              bits |= static_cast<std::uint64_t>(black[p[k / 2] >> 4]) << k |
                      static_cast<std::uint64_t>(black[p[k / 2] & 15]) << (k + 1);
            }
          }
          out.Put(chunk, bits);
        }
        if (present < bytes) {
          out.Flush();
          return;
        }
        i += std::min(bytes + (bytes & 1), size - i);
        break;
      }
    }
  }
  out.Flush();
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
