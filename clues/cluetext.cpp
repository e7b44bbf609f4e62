#include "clues/cluetext.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "platform/exceptions.h"

namespace nuvrel {

namespace {

// The text under construction: a byte buffer grown in large steps, written
// through a raw pointer so that a number costs a few stores.
class TextBuffer {
 public:
  // Room for at least `more` bytes past the end.
  void Reserve(std::size_t more) {
    if (capacity_ - size_ >= more) return;
    std::size_t wanted = std::max(capacity_ * 2, size_ + more);
    text_.resize(wanted);
    capacity_ = wanted;
  }
  void Put(char c) { text_[size_++] = c; }
  // Writes n (at least 1) in decimal and one space; needs 11 bytes of room.
  void PutRun(std::uint32_t n) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    char* out = text_.data() + size_;
    for (int i = 0; i < count; ++i)
      out[i] = digits[count - 1 - i];
    out[count] = ' ';
    size_ += static_cast<std::size_t>(count) + 1;
  }
  void PutLineEnd() {
    text_[size_++] = '\r';
    text_[size_++] = '\n';
  }
  void PutDecimal(std::uint32_t n) {
    PutRun(n);
    --size_;  // the header line has no space after its numbers
  }
  std::string Take() {
    text_.resize(size_);
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Writes the runs of a line of `length` bits held in `words` (bit i of the
// line is bit i % 64 of word i / 64; bits past the length are zero) and the
// line end.
void ScanLine(const std::uint64_t* words, std::size_t length, TextBuffer& text) {
  const std::size_t count = (length + 63) / 64;
  std::size_t i = 0;
  std::uint64_t w = count != 0 ? words[0] : 0;
  for (;;) {
    // Find the next black pixel.
    while (w == 0) {
      if (++i >= count) {
        text.Reserve(2);
        text.PutLineEnd();
        return;
      }
      w = words[i];
    }
    const std::size_t start = i * 64 + static_cast<std::size_t>(std::countr_zero(w));
    // Find the first pixel after it that is not black.
    std::uint64_t clear = ~w & (~std::uint64_t{0} << (start & 63));
    while (clear == 0) {
      if (++i >= count) break;
      clear = ~words[i];
    }
    const std::size_t end =
        i >= count ? length
                   : std::min(length, i * 64 + static_cast<std::size_t>(std::countr_zero(clear)));
    text.Reserve(11);
    text.PutRun(static_cast<std::uint32_t>(end - start));
    if (end >= length) {
      text.Reserve(2);
      text.PutLineEnd();
      return;
    }
    // Continue with the bits from `end` on.
    w = words[i] & (~std::uint64_t{0} << (end & 63));
  }
}

// Transposes a 64 x 64 bit block in place: bit j of word i moves to bit i of
// word j.
void Transpose64(std::uint64_t block[64]) {
  std::uint64_t mask = 0x00000000FFFFFFFFull;
  for (int width = 32; width != 0; width >>= 1, mask ^= mask << width) {
    for (int k = 0; k < 64; k = ((k | width) + 1) & ~width) {
      const std::uint64_t t = ((block[k] >> width) ^ block[k | width]) & mask;
      block[k] ^= t << width;
      block[k | width] ^= t;
    }
  }
}

void BuildColumns(const BlackMask& mask, TextBuffer& text) {
  const std::int32_t width = mask.Width();
  const std::int32_t height = mask.Height();
  const std::size_t row_blocks = (static_cast<std::size_t>(height) + 63) / 64;
  // The columns of one 64-column strip, each as a line of `height` bits.
  std::vector<std::uint64_t> columns(64 * row_blocks);
  std::uint64_t block[64];
  for (std::size_t strip = 0; strip < mask.WordsPerRow(); ++strip) {
    for (std::size_t rb = 0; rb < row_blocks; ++rb) {
      const std::size_t y0 = rb * 64;
      const std::size_t rows = std::min<std::size_t>(64, static_cast<std::size_t>(height) - y0);
      for (std::size_t r = 0; r < rows; ++r)
        block[r] = mask.Row(static_cast<std::int32_t>(y0 + r))[strip];
      for (std::size_t r = rows; r < 64; ++r)
        block[r] = 0;
      Transpose64(block);
      for (std::size_t c = 0; c < 64; ++c)
        columns[c * row_blocks + rb] = block[c];
    }
    const std::size_t strip_width =
        std::min<std::size_t>(64, static_cast<std::size_t>(width) - strip * 64);
    for (std::size_t c = 0; c < strip_width; ++c) {
      ScanLine(columns.data() + c * row_blocks, static_cast<std::size_t>(height), text);
    }
  }
}

}  // namespace

std::string BuildClueText(const TBitmap& bitmap) {
  const BlackMask& mask = bitmap.Mask();
  try {
    TextBuffer text;
    text.Reserve(24 + 2 * (static_cast<std::size_t>(mask.Width()) +
                           static_cast<std::size_t>(mask.Height())));
    text.PutDecimal(static_cast<std::uint32_t>(mask.Width()));
    text.Put(' ');
    text.PutDecimal(static_cast<std::uint32_t>(mask.Height()));
    text.PutLineEnd();
    BuildColumns(mask, text);
    for (std::int32_t y = 0; y < mask.Height(); ++y) {
      ScanLine(mask.Row(y), static_cast<std::size_t>(mask.Width()), text);
    }
    return text.Take();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  }
}

}  // namespace nuvrel
