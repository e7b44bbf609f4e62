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

class RlePainter {
 public:
  RlePainter(BlackMask& mask, bool top_down)
      : mask_(mask), width_(mask.Width()), height_(mask.Height()), top_down_(top_down) {
    SelectLine();
  }

  // False once the position has left the bottom of the picture.
  bool NextLines(std::uint64_t lines) {
    line_ += lines;
    if (line_ >= static_cast<std::uint64_t>(height_)) return false;
    SelectLine();
    return true;
  }
  void ToLeftEdge() { x_ = 0; }
  void Skip(std::uint64_t pixels) { x_ += pixels; }

  // Paints `count` pixels from the current position with one value.
  void Fill(std::uint64_t count, bool black) {
    const std::uint64_t begin = std::min<std::uint64_t>(x_, width_);
    const std::uint64_t end = std::min<std::uint64_t>(x_ + count, width_);
    x_ += count;
    if (begin >= end) return;
    std::uint64_t first = begin >> 6;
    const std::uint64_t last = (end - 1) >> 6;
    const std::uint64_t head = ~std::uint64_t{0} << (begin & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((end - 1) & 63));
    if (first == last) {
      Put(first, head & tail, black);
      return;
    }
    Put(first, head, black);
    for (++first; first < last; ++first)
      row_[first] = black ? ~std::uint64_t{0} : 0;
    Put(last, tail, black);
  }

  // Paints one pixel and moves on.
  void Pixel(bool black) {
    if (x_ < static_cast<std::uint64_t>(width_)) Put(x_ >> 6, std::uint64_t{1} << (x_ & 63), black);
    ++x_;
  }

 private:
  void SelectLine() {
    const std::int64_t y =
        top_down_ ? static_cast<std::int64_t>(line_)
                  : static_cast<std::int64_t>(height_) - 1 - static_cast<std::int64_t>(line_);
    row_ = mask_.Row(static_cast<std::int32_t>(y));
  }
  void Put(std::uint64_t word, std::uint64_t bits, bool black) {
    row_[word] = black ? (row_[word] | bits) : (row_[word] & ~bits);
  }

  BlackMask& mask_;
  const std::int32_t width_;
  const std::int32_t height_;
  const bool top_down_;
  std::uint64_t line_ = 0;
  std::uint64_t x_ = 0;
  std::uint64_t* row_ = nullptr;
};

void FillAllBlack(BlackMask& mask) {
  const std::size_t words = mask.WordsPerRow();
  if (words == 0) return;
  const int rest = mask.Width() % 64;
  const std::uint64_t last = rest == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << rest) - 1;
  for (std::int32_t y = 0; y < mask.Height(); ++y) {
    std::uint64_t* row = mask.Row(y);
    std::memset(row, 0xFF, (words - 1) * sizeof(std::uint64_t));
    row[words - 1] = last;
  }
}

}  // namespace

void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask) {
  FillAllBlack(mask);
  if (mask.Width() <= 0 || mask.Height() <= 0) return;
  RlePainter paint(mask, top_down);
  const std::uint8_t* in = data.data();
  const std::size_t size = data.size();
  std::size_t i = 0;
  while (size - i >= 2) {
    const unsigned count = in[i];
    const unsigned value = in[i + 1];
    i += 2;
    if (count > 0) {
      if (bits == 8) {
        paint.Fill(count, black[value]);
      } else {
        const bool high = black[value >> 4];
        const bool low = black[value & 15];
        if (high == low) {
          paint.Fill(count, high);
        } else {
          for (unsigned k = 0; k < count; ++k)
            paint.Pixel((k & 1) ? low : high);
        }
      }
      continue;
    }
    switch (value) {
      case 0:
        paint.ToLeftEdge();
        if (!paint.NextLines(1)) return;
        break;
      case 1:
        return;
      case 2:
        if (size - i < 2) return;
        paint.Skip(in[i]);
        if (in[i + 1] != 0 && !paint.NextLines(in[i + 1])) return;
        i += 2;
        break;
      default: {
        // Absolute run of `value` pixels. Data that ends inside it paints the
        // pixels that are there and ends the picture.
        const std::size_t bytes = bits == 8 ? value : (value + 1) / 2;
        const std::size_t present = std::min(bytes, size - i);
        const std::uint8_t* run = in + i;
        if (bits == 8) {
          for (std::size_t k = 0; k < present; ++k)
            paint.Pixel(black[run[k]]);
        } else {
          const std::size_t pixels = std::min<std::size_t>(value, present * 2);
          for (std::size_t k = 0; k < pixels; ++k)
            paint.Pixel(black[(k & 1) ? (run[k >> 1] & 15) : (run[k >> 1] >> 4)]);
        }
        if (present < bytes) return;
        i += std::min(bytes + (bytes & 1), size - i);
        break;
      }
    }
  }
}

}  // namespace nuvrel::bmp
