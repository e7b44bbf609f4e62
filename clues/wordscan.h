// The portable scan of one word of a line: a word of one colour at a
// compare, a word of few runs by its transitions, a busy word a byte at a
// time through a table. Every kernel uses it (the AVX-512 one for the 1-bit
// rows' words, where it is quicker than its own), so it is a header of its
// own; internal linkage, for the reason numbertext.h gives.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "clues/numbertext.h"

namespace nuvrel {
namespace {

// What one byte of a line (8 pixels, lowest bit first) holds: the black
// pixels it starts with (which lengthen a run open before it), the black
// pixels it ends with (which start or lengthen a run going on after it), and
// the text of the runs wholly inside it, at most three runs of one digit.
struct alignas(16) ByteRuns {
  char inner[8];
  std::uint8_t lead;
  std::uint8_t trail;
  std::uint8_t inner_size;
};

// `msb_first`: the byte's first pixel is its highest bit, as in 1-bit files.
constexpr std::array<ByteRuns, 256> MakeByteRuns(bool msb_first) {
  std::array<ByteRuns, 256> table{};
  for (int index = 0; index < 256; ++index) {
    int b = index;
    if (msb_first) {
      b = 0;
      for (int i = 0; i < 8; ++i)
        b |= ((index >> i) & 1) << (7 - i);
    }
    ByteRuns& e = table[index];
    int lead = 0;
    while (lead < 8 && ((b >> lead) & 1))
      ++lead;
    int trail = 0;
    while (trail < 8 && ((b >> (7 - trail)) & 1))
      ++trail;
    e.lead = static_cast<std::uint8_t>(lead);
    e.trail = static_cast<std::uint8_t>(trail);
    if (lead == 8) continue;
    int size = 0;
    int run = 0;
    for (int i = lead; i < 8 - trail; ++i) {
      if ((b >> i) & 1) {
        ++run;
      } else if (run > 0) {
        e.inner[size++] = static_cast<char>('0' + run);
        e.inner[size++] = ' ';
        run = 0;
      }
    }
    e.inner_size = static_cast<std::uint8_t>(size);
  }
  return table;
}

constexpr std::array<ByteRuns, 256> kByteRuns = MakeByteRuns(false);
constexpr std::array<ByteRuns, 256> kByteRunsMsbFirst = MakeByteRuns(true);

// The number of set bits, by adding neighbouring fields (the machines this
// is built for need not have an instruction for it).
inline unsigned CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// A word with at least this many transitions goes a byte at a time.
constexpr unsigned kBusyWord = 12;

// Writes the runs that the 8 bytes of a word end, the first byte lowest,
// each through its entry in `table`; adds the run they leave open to `open`.
inline char* ScanBytes(std::uint64_t w, const ByteRuns* table, std::uint64_t& open, char* out) {
  for (int k = 0; k < 8; ++k, w >>= 8) {
    const ByteRuns& e = table[w & 0xFF];
    if (e.lead == 8) {
      open += 8;
      continue;
    }
    out = PutRunOrNothing(out, open + e.lead);
    std::memcpy(out, e.inner, 8);
    out += e.inner_size;
    open = e.trail;
  }
  return out;
}

// Writes the runs that a word of both colours ends and adds the run it
// leaves open to `open`, the black pixels of the run open before it.
inline char* ScanMixedWord(std::uint64_t w, std::uint64_t& open, char* out) {
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  const std::uint64_t carry = open != 0;
  std::uint64_t t = w ^ ((w << 1) | carry);
  if (CountBits(t) >= kBusyWord) return ScanBytes(w, kByteRuns.data(), open, out);
  if (carry != 0) {
    // The run open from the words before ends at the first transition.
    out = PutRun(out, open + static_cast<unsigned>(std::countr_zero(t)));
    t &= t - 1;
  }
  while ((t & (t - 1)) != 0) {
    const auto first = static_cast<unsigned>(std::countr_zero(t));
    t &= t - 1;
    const auto end = static_cast<unsigned>(std::countr_zero(t));
    t &= t - 1;
    out = PutRun(out, end - first);
  }
  // A transition left over starts a run that goes on past this word.
  open = (w >> 63) != 0 ? 64 - static_cast<unsigned>(std::countr_zero(t | kTop)) : 0;
  return out;
}

// Adds a word to the line: one of a colour at a compare.
inline char* ScanWord(std::uint64_t w, std::uint64_t& open, char* out) {
  if (w == ~std::uint64_t{0}) {
    open += 64;
    return out;
  }
  if (w == 0) {
    // A branch, not PutRunOrNothing: white words come in stretches, where
    // the run is already written, and the branch keeps the end of the text
    // from waiting on a table load word after word.
    if (open != 0) {
      out = PutRun(out, open);
      open = 0;
    }
    return out;
  }
  return ScanMixedWord(w, open, out);
}

}  // namespace
}  // namespace nuvrel
