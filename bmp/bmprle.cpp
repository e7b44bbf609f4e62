// Run-length data (RLE8, RLE4) painted into a word mask, or gathered as its
// rows' edges for a drawing of long runs; its own file because the codes'
// walk, the split between two parts and the edge form share nothing with
// uncompressed rows.
#include "bmp/bmprle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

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
    if (start + count < 64) {
      bits_ |= (pattern & LowBits(count)) << start;
      x_ += count;
      return;
    }
    // The rest of this word, then whole words (a pattern whose period
    // divides 64 starts every word alike), then the start of the last.
    const unsigned first = 64 - start;
    row_[x_ >> 6] = bits_ | (pattern & LowBits(first)) << start;
    x_ += first;
    count -= first;
    pattern = RotateRight(pattern, first);
    std::uint64_t* word = row_ + (x_ >> 6);
    const std::uint64_t whole = count / 64;
    for (std::uint64_t i = 0; i < whole; ++i)
      word[i] = pattern;
    x_ += whole * 64;
    count -= whole * 64;
    bits_ = pattern & LowBits(count);
    x_ += count;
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

// Paints lines [first, end) all black (rows in memory order either way).
void FillBlack(BlackMask& mask, bool top_down, std::int64_t first, std::int64_t end) {
  const std::size_t words = mask.WordsPerRow();
  if (words == 0 || first >= end) return;
  const std::uint64_t last = LowBits(mask.Width() % 64 == 0 ? 64 : mask.Width() % 64);
  const std::int64_t height = mask.Height();
  const std::int64_t top = top_down ? first : height - end;
  for (std::int64_t y = top; y < top + (end - first); ++y) {
    std::uint64_t* row = mask.Row(static_cast<std::int32_t>(y));
    std::memset(row, 0xFF, (words - 1) * sizeof(std::uint64_t));
    row[words - 1] = last;
  }
}

// Between the two threads that share a picture's data: the first decodes
// from the start; the second looks for a line start past the middle and,
// unless the first has got there already, claims the lines from it on.
// One atomic holds either how far the first has got, -(line + 1), or, once
// claimed, the line the second starts at (0 or more). Both sides change it
// by compare-and-swap only, so exactly one of them decodes each line.
struct Handover {
  static constexpr std::int64_t kFirstIsDone = std::numeric_limits<std::int64_t>::min();
  std::atomic<std::int64_t> state{-1};
};

// The lines one decoding thread paints, from `first` on: each is painted
// black as the data reaches it, so that what the data skips stays black and
// every row is written by the thread that decodes it, while in the cache.
class Lines {
 public:
  Lines(BlackMask& mask, bool top_down, std::int64_t first, Handover* handover)
      : mask_(mask), top_down_(top_down), filled_(first), handover_(handover) {}

  std::uint64_t* Row(std::int64_t line) const {
    return mask_.Row(
        static_cast<std::int32_t>(top_down_ ? line : std::int64_t{mask_.Height()} - 1 - line));
  }

  // Moves on to `line` (below the height): false when the second thread has
  // claimed it, and this one must stop.
  bool Enter(std::int64_t line) {
    if (handover_ != nullptr) {
      std::int64_t state = handover_->state.load(std::memory_order_acquire);
      while (state < 0 && !handover_->state.compare_exchange_weak(state, -(line + 1))) {
      }
      if (state >= 0 && line >= state) return false;
    }
    FillBlack(mask_, top_down_, filled_, line + 1);
    filled_ = std::max(filled_, line + 1);
    return true;
  }

  // Paints black the lines of this part the data never reached.
  void Finish() {
    std::int64_t end = mask_.Height();
    if (handover_ != nullptr) {
      std::int64_t state = handover_->state.load(std::memory_order_acquire);
      while (state < 0 && !handover_->state.compare_exchange_weak(state, Handover::kFirstIsDone)) {
      }
      if (state >= 0) end = state;
    }
    FillBlack(mask_, top_down_, filled_, end);
  }

 private:
  BlackMask& mask_;
  bool top_down_;
  std::int64_t filled_;
  Handover* handover_;
};

// Paints a mask's lines: each line's words through a LineWriter.
class MaskPainter {
 public:
  static constexpr bool kSkipsRuns = false;
  MaskPainter(const BlackMask& mask, Lines& lines)
      : out_(static_cast<std::uint64_t>(mask.Width())), lines_(lines) {}

  bool Enter(std::int64_t line) { return lines_.Enter(line); }
  void Start(std::int64_t line, std::uint64_t x) { out_.Start(lines_.Row(line), x); }
  std::uint64_t X() const { return out_.X(); }
  void Flush() { out_.Flush(); }
  void Run(std::uint64_t count, std::uint64_t pattern) { out_.Run(count, pattern); }
  void Put(std::uint64_t count, std::uint64_t bits) { out_.Put(count, bits); }

 private:
  LineWriter out_;
  Lines& lines_;
};

// Decodes codes from the start of line `line` (its left edge) to the end of
// `data`, or until the painter's Enter says stop. The painter is told which
// line (Enter, once a line, in rising order, below the height) and where in
// it (Start) the painting goes on, and paints from there to the right
// (Run, Put); X() is where it has got to. A painter with kSkipsRuns may
// step over codes itself first (SkipRuns), from a code's start to another's.
// The painter is taken and given back by value: a copy of its own, which
// nothing else can reach, keeps its position in registers while the painting
// stores through pointers of its type.
// `words` decodes the indices of absolute runs 64 at a time, as it does a
// row's, where the data holds that many.
template <int kBits, typename Painter>
Painter Decode(std::span<const std::uint8_t> data, std::int64_t line, const BlackTable& black,
               const RowDecoder& words, std::uint64_t width, std::int64_t height, Painter out) {
  if (!out.Enter(line)) return out;
  out.Start(line, 0);
  const std::uint8_t* in = data.data();
  const std::size_t size = data.size();
  std::size_t i = 0;
  while (size - i >= 2) {
    if constexpr (Painter::kSkipsRuns) {
      i = out.SkipRuns(in, i, size);
      if (size - i < 2) break;
    }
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
        if (++line >= height || !out.Enter(line)) return out;
        out.Start(line, 0);
        break;
      case 1:
        out.Flush();
        return out;
      case 2: {
        if (size - i < 2) {
          out.Flush();
          return out;
        }
        out.Flush();
        const std::uint64_t x = out.X() + in[i];
        if (in[i + 1] != 0) {
          line += in[i + 1];
          if (line >= height || !out.Enter(line)) return out;
        }
        out.Start(line, x);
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
          const std::uint8_t* p = run + done * kBits / 8;
          const auto readable = static_cast<std::size_t>(in + size - p);
          if (readable >= 64 * kBits / 8) {
            // The pixels past the run are cut off when the bits are painted.
            words.Decode(p, 64, &bits);
          } else if constexpr (kBits == 8) {
            // Eight pixels a step while the data has eight more bytes; those
            // past the run are cut off when the bits are painted.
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
            for (std::size_t k = 0; k < chunk; k += 2) {
              bits |= static_cast<std::uint64_t>(black[p[k / 2] >> 4]) << k |
                      static_cast<std::uint64_t>(black[p[k / 2] & 15]) << (k + 1);
            }
          }
          out.Put(chunk, bits);
        }
        if (present < bytes) {
          out.Flush();
          return out;
        }
        i += std::min(bytes + (bytes & 1), size - i);
        break;
      }
    }
  }
  out.Flush();
  return out;
}

// Records each line's edges (EdgeRows) instead of its bits. Pixels it is not
// told of are black, as in a mask; lines are ended on the next Enter and by
// Finish. Once the edges would pass `most`, Enter says stop and Full() says
// why: the rows are then of no use.
class EdgePainter {
 public:
  static constexpr bool kSkipsRuns = true;

  EdgePainter(int bits, const BlackTable& black, std::uint64_t width, std::int64_t height,
              EdgeRows& rows)
      : width_(width), height_(height), rows_(rows) {
    for (unsigned v = 0; v < 256; ++v) {
      colour_[v] = bits == 8 ? black[v] : black[v >> 4] == black[v & 15] ? black[v >> 4] : kMixed;
    }
  }

  // Steps over the encoded runs from `i` on that go on in the colour the
  // line has reached, within the line: they only move along it. Drawings
  // are mostly such runs (a run is at most 255 pixels long).
  std::size_t SkipRuns(const std::uint8_t* in, std::size_t i, std::size_t size) {
    const std::uint8_t colour = black_ ? 1 : 0;
    std::uint64_t x = x_;
    while (size - i >= 2 && in[i] != 0 && colour_[in[i + 1]] == colour && x + in[i] <= width_) {
      x += in[i];
      i += 2;
    }
    x_ = x;
    return i;
  }

  bool Full() const { return full_; }

  bool Enter(std::int64_t line) {
    if (line_ >= 0) EndLine();
    while (++line_ < line)
      BlackLine();
    x_ = 0;
    black_ = false;
    return !full_;
  }
  void Start(std::int64_t, std::uint64_t x) {
    x = std::min(x, width_);
    if (x > x_) Fill(true, x - x_);
  }
  std::uint64_t X() const { return x_; }
  void Flush() {}
  void Run(std::uint64_t count, std::uint64_t pattern) {
    count = std::min(count, width_ - x_);
    if (pattern == 0 || pattern == ~std::uint64_t{0}) {
      Fill(pattern != 0, count);
      return;
    }
    // Two colours by turns (RLE4): an edge before every pixel, but before
    // the first only if it changes the colour. Rows that alternate so are
    // noise, and seldom fit: when they do not, nothing more is pushed.
    if (count == 0) return;
    const bool first = pattern & 1u;
    std::uint64_t k = first == black_ ? 1 : 0;
    if (count - k > rows_.Room()) {
      full_ = true;
      return;
    }
    for (; k < count; ++k)
      Push(x_ + k);
    x_ += count;
    black_ = count % 2 != 0 ? first : !first;
  }
  void Put(std::uint64_t count, std::uint64_t bits) {
    count = std::min(count, width_ - x_);
    for (std::uint64_t done = 0; done < count;) {
      const bool black = (bits >> done) & 1u;
      const std::uint64_t rest = (black ? ~bits : bits) >> done;
      const std::uint64_t same =
          rest == 0 ? 64 - done : static_cast<std::uint64_t>(std::countr_zero(rest));
      const std::uint64_t n = std::min(same, count - done);
      Fill(black, n);
      done += n;
    }
  }

  // Ends the last line entered and makes every line after it black.
  void Finish() {
    if (line_ >= 0) EndLine();
    while (++line_ < height_)
      BlackLine();
  }

 private:
  void Push(std::uint64_t x) {
    if (!rows_.Push(static_cast<std::uint32_t>(x))) full_ = true;
  }
  void Fill(bool black, std::uint64_t n) {
    if (n == 0) return;
    if (black != black_) {
      Push(x_);
      black_ = black;
    }
    x_ += n;
  }
  // The rest of the line is black, as the data left it.
  void EndLine() {
    Fill(true, width_ - x_);
    if (black_) Push(width_);
    rows_.EndRow(static_cast<std::uint64_t>(line_));
  }
  void BlackLine() {
    Push(0);
    Push(width_);
    rows_.EndRow(static_cast<std::uint64_t>(line_));
  }

  static constexpr std::uint8_t kMixed = 2;  // RLE4: one of its two indices black
  std::uint64_t width_;
  std::int64_t height_;
  EdgeRows& rows_;
  std::array<std::uint8_t, 256> colour_;  // 0 white, 1 black or kMixed
  std::int64_t line_ = -1;
  std::uint64_t x_ = 0;
  bool black_ = false;
  bool full_ = false;
};

// Where a second thread can take over: the first line start (just after an
// end of line) at which the work before it reaches `share` of the whole,
// found by stepping over the codes without painting them. The work counts a
// byte of data as one and a line as an eighth of its bytes in the mask (the
// painting of its long runs).
struct Split {
  std::size_t offset = 0;  // 0: no split, one thread decodes it all
  std::int64_t line = 0;
};

// The first code at or after `i` (a code boundary) that is not an encoded
// run: its count byte is 0. The encoded runs before it are stepped over four
// at a time, by looking for a zero byte at the even offsets of eight.
std::size_t NextEscape(const std::uint8_t* in, std::size_t size, std::size_t i) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kCountBytes = 0x0080008000800080u;
    while (size - i >= 8) {
      std::uint64_t v;
      std::memcpy(&v, in + i, sizeof v);
      // Flags every zero byte; a byte of 1 just above a zero one may be
      // flagged too, so the byte found is checked.
      const std::uint64_t zero = (v - kOnes) & ~v & kCountBytes;
      if (zero == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(zero)) / 8;
      if (in[i] == 0) return i;
      i += 2;
    }
  }
  while (size - i >= 2 && in[i] != 0)
    i += 2;
  return i;
}

template <int kBits>
Split FindSplit(std::span<const std::uint8_t> data, const BlackMask& mask, double share) {
  const std::uint8_t* in = data.data();
  const std::size_t size = data.size();
  const std::int64_t height = mask.Height();
  const std::uint64_t line_work = mask.Stride();
  const auto from = static_cast<std::uint64_t>(
      share * static_cast<double>(size + line_work * static_cast<std::uint64_t>(height)));
  std::int64_t line = 0;
  std::size_t i = 0;
  for (;;) {
    i = NextEscape(in, size, i);
    if (size - i < 2) return {};
    const unsigned value = in[i + 1];
    i += 2;
    if (value == 0) {
      if (++line >= height) return {};
      if (i + line_work * static_cast<std::uint64_t>(line) >= from) return {i, line};
    } else if (value == 1) {
      return {};
    } else if (value == 2) {
      if (size - i < 2) return {};
      line += in[i + 1];
      if (line >= height) return {};
      i += 2;
    } else {
      const std::size_t bytes = kBits == 8 ? value : (value + 1) / 2;
      if (size - i < bytes + (bytes & 1)) return {};
      i += bytes + (bytes & 1);
    }
  }
}

// The share of the work the first part is meant to do: the second first
// steps over the codes of the first share, which costs about a fifth of
// decoding them, before it starts on its own.
constexpr double kFirstShare = 0.55;

template <int kBits>
void DecodeOn(std::span<const std::uint8_t> data, const BlackTable& black, bool top_down,
              BlackMask& mask, const Splitter& splitter) {
  const auto width = static_cast<std::uint64_t>(mask.Width());
  const RowDecoder words(kBits, 0, black);
  const int parts = splitter.PartsFor(
      SplitWork::kRunLength, {data.size(), BlackMask::BytesFor(mask.Width(), mask.Height())});
  if (parts < 2) {
    Lines lines(mask, top_down, 0, nullptr);
    Decode<kBits>(data, 0, black, words, width, mask.Height(), MaskPainter(mask, lines));
    lines.Finish();
    return;
  }
  // The first part decodes from the start and the second from a line start
  // past the middle, unless the first has got there already: run in turn,
  // either the first does it all and the second finds it done, or the
  // second claims its lines and the first stops where they begin.
  Handover handover;
  splitter.RunInParts(2, [&](int part) {
    if (part == 0) {
      Lines lines(mask, top_down, 0, &handover);
      Decode<kBits>(data, 0, black, words, width, mask.Height(), MaskPainter(mask, lines));
      lines.Finish();
      return;
    }
    if (handover.state.load(std::memory_order_acquire) == Handover::kFirstIsDone) return;
    const Split split = FindSplit<kBits>(data, mask, kFirstShare);
    if (split.offset == 0) return;
    std::int64_t state = handover.state.load(std::memory_order_acquire);
    do {
      // The first part is at the split already, or done.
      if (state >= 0 || -(state + 1) >= split.line) return;
    } while (!handover.state.compare_exchange_weak(state, split.line));
    Lines lines(mask, top_down, split.line, nullptr);
    Decode<kBits>(data.subspan(split.offset), split.line, black, words, width, mask.Height(),
                  MaskPainter(mask, lines));
    lines.Finish();
  });
}

}  // namespace

std::optional<EdgeRows> DecodeRleEdges(std::span<const std::uint8_t> data, int bits,
                                       const BlackTable& black, bool top_down, std::int32_t width,
                                       std::int32_t height, std::uint64_t most_edges,
                                       std::uint64_t most_column_runs) {
  // No row has more than width + 1 edges.
  EdgeRows rows(std::min(most_edges, (static_cast<std::uint64_t>(width) + 1) *
                                         static_cast<std::uint64_t>(height)),
                static_cast<std::uint64_t>(height), top_down);
  {
    const EdgePainter start(bits, black, static_cast<std::uint64_t>(width), height, rows);
    const RowDecoder words(bits, 0, black);
    EdgePainter painter =
        bits == 8
            ? Decode<8>(data, 0, black, words, static_cast<std::uint64_t>(width), height, start)
            : Decode<4>(data, 0, black, words, static_cast<std::uint64_t>(width), height, start);
    painter.Finish();
    if (painter.Full()) return std::nullopt;
  }
  // Every column run starts once, where a row is black below one that is
  // not (or at the first row); the order of the rows makes no difference.
  std::uint64_t runs = 0;
  const auto count = [&runs](std::uint32_t a, std::uint32_t b) { runs += b - a; };
  for (std::uint64_t r = 0; r < static_cast<std::uint64_t>(height); ++r) {
    ForEachChange(r == 0 ? std::span<const std::uint32_t>() : rows.Stored(r - 1), rows.Stored(r),
                  count, [](std::uint32_t, std::uint32_t) {});
    if (runs > most_column_runs) return std::nullopt;
  }
  return rows;
}

void DecodeRle(std::span<const std::uint8_t> data, int bits, const BlackTable& black, bool top_down,
               BlackMask& mask, const Splitter& splitter) {
  if (mask.Width() <= 0 || mask.Height() <= 0) return;
  if (bits == 8) {
    DecodeOn<8>(data, black, top_down, mask, splitter);
  } else {
    DecodeOn<4>(data, black, top_down, mask, splitter);
  }
}

}  // namespace nuvrel::bmp
