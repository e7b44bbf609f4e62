// The row decoder's tables and its choice of kernel, once per picture, and
// the rows of a picture handed to it. The kernels themselves are in the
// files of their instruction sets (bmprows_kernels.h).
#include "bmp/bmprows.h"

#include <algorithm>

#include "bmp/bmprows_kernels.h"
#include "cpu/isa.h"

namespace nuvrel::bmp {
namespace {

void FillTables(RowTables& t) {
  const int bits = t.bits;
  const BlackTable& black = t.black;
  if (bits > 8) return;
  const int per_byte = 8 / bits;
  const unsigned index_mask = (1u << bits) - 1;
  for (unsigned b = 0; b < 256; ++b) {
    unsigned out = 0;
    for (int k = 0; k < per_byte; ++k)
      out |= static_cast<unsigned>(black[(b >> (8 - bits * (k + 1))) & index_mask]) << k;
    t.byte_bits[b] = static_cast<std::uint8_t>(out);
  }
  if (bits == 1) {
    t.one_bit_fixed = black[0] == black[1];
    t.one_bit_xor = black[0] ? ~std::uint64_t{0} : 0;
    return;
  }
  if (bits == 8) {
    // Any set of black indices, through two lookups of 16 entries: the low
    // nibble picks a byte of bits, the high nibble one bit of it.
    for (int low = 0; low < 16; ++low) {
      unsigned first = 0;
      unsigned second = 0;
      for (int high = 0; high < 8; ++high) {
        first |= static_cast<unsigned>(black[high * 16 + low] != 0) << high;
        second |= static_cast<unsigned>(black[(high + 8) * 16 + low] != 0) << high;
      }
      t.nibble_table[low] = static_cast<std::uint8_t>(first);
      t.nibble_table[16 + low] = static_cast<std::uint8_t>(second);
    }
  } else {
    // Each index looked up in a table of 16 flags.
    for (int i = 0; i < 16; ++i)
      t.index_flags[i] = black[i] ? 0x80 : 0;
  }
  // Few black indices, or few that are not black: compare 16 pixels at a
  // time with each of them. Indices from `range_from` up (those past a
  // short colour table, usually) are black too, found by one comparison.
  const int entries = 1 << bits;
  int from = entries;
  while (from > 0 && black[from - 1])
    --from;
  int black_below = 0;
  int white_count = 0;
  for (int i = 0; i < entries; ++i) {
    black_below += i < from && black[i];
    white_count += !black[i];
  }
  if (black_below <= 4 || white_count <= 4) {
    t.compare_ok = true;
    t.invert = black_below > 4 || from == 0;
    t.range_from = t.invert ? entries : from;
    for (int i = 0; i < t.range_from; ++i) {
      if ((black[i] != 0) != t.invert) t.compare[t.compare_count++] = static_cast<std::uint8_t>(i);
    }
  }
}

// The kernel of the best set at or below `isa` that has one for `t`.
RowDecoder::DecodeFn KernelFor(const RowTables& t, cpu::Isa isa) {
  RowDecoder::DecodeFn fn = nullptr;
  if (isa >= cpu::Isa::kAvx2) fn = Avx2RowKernel(t);
  if (fn == nullptr && isa >= cpu::Isa::kSse2) fn = Sse2RowKernel(t);
  if (fn == nullptr) fn = PortableRowKernel(t);
  return fn;
}

}  // namespace

RowDecoder::RowDecoder(int bits, std::uint32_t colour_bits, const BlackTable& black) {
  tables_.bits = bits;
  tables_.colour_bits = colour_bits;
  tables_.black = black;
  FillTables(tables_);
  decode_ = KernelFor(tables_, cpu::Chosen());
}

void DecodeRowRange(const RowDecoder& rows, const std::uint8_t* data, std::uint64_t stride,
                    std::int32_t width, std::int32_t height, bool top_down, BlackMask& mask,
                    std::int32_t first, std::int32_t end) {
  for (std::int32_t r = first; r < end; ++r) {
    rows.Decode(data + static_cast<std::uint64_t>(r - first) * stride, width,
                mask.Row(top_down ? r : height - 1 - r));
  }
}

void DecodeRows(const RowDecoder& rows, const std::uint8_t* data, std::uint64_t stride,
                std::int32_t width, std::int32_t height, bool top_down, BlackMask& mask,
                const Splitter& splitter) {
  const std::int32_t parts =
      height < 2 ? 1
                 : std::min<std::int32_t>(
                       height, splitter.PartsFor(SplitWork::kRows,
                                                 {stride * static_cast<std::uint64_t>(height), 0}));
  if (parts <= 1) {
    DecodeRowRange(rows, data, stride, width, height, top_down, mask, 0, height);
    return;
  }
  // Each part writes rows of its own and reads only its rows.
  splitter.RunInParts(parts, [&](int part) {
    const auto first = static_cast<std::int32_t>(std::int64_t{height} * part / parts);
    const auto end = static_cast<std::int32_t>(std::int64_t{height} * (part + 1) / parts);
    DecodeRowRange(rows, data + static_cast<std::uint64_t>(first) * stride, stride, width, height,
                   top_down, mask, first, end);
  });
}

}  // namespace nuvrel::bmp
