// The rows of a 1-bit picture as its file stores them, which a black mask
// may borrow rather than decode (BlackMask::Borrow): in memory, or left in
// the file and read from it a few at a time. A file of its own because the
// reader, the loader and the clue generator all read this layout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nuvrel {

// Rows of a 1-bit picture left in its file and read from it when they are
// asked for, a few at a time, into memory of the reader's own.
class PackedRowFile {
 public:
  virtual ~PackedRowFile() = default;
  // Reads `count` rows in the file's order, from stored row `first` on,
  // into `into`, one after the other. Throws EReadError when the file no
  // longer holds them (another program cut it short).
  virtual void ReadStored(std::uint64_t first, std::uint64_t count, std::uint8_t* into) const = 0;
};

// The rows of a 1-bit picture as its file stores them: eight pixels a byte,
// the leftmost in the byte's highest bit, each row padded to a multiple of 4
// bytes whose bits past the width may hold anything.
struct PackedRows {
  const std::uint8_t* top = nullptr;  // the first byte of the top row
  std::ptrdiff_t stride = 0;          // bytes from a row to the one below it
  std::size_t row_bytes = 0;          // bytes of a row, padding included
  bool black_is_zero = false;         // a clear bit is black, a set one not
  // Instead of `top` and `stride`: the file the rows are read from, which
  // stores them bottom-up unless `top_down`.
  const PackedRowFile* file = nullptr;
  bool top_down = false;
};

// Swaps the bits of every byte end for end: 8 bytes of packed rows, loaded
// as they lie, become a mask word (leftmost pixel lowest), and back.
inline std::uint64_t ReverseBitsInBytes(std::uint64_t v) {
  v = ((v >> 1) & 0x5555555555555555u) | ((v & 0x5555555555555555u) << 1);
  v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
  return ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

}  // namespace nuvrel
