// The working bitmap of a press: loaded from a BMP file, read by the clue
// generator. It is the loader around the BMP reader (bmp/): it opens the
// file, reads it whole or a few rows at a time, hands the bytes to the
// reader with the threads it lends it (ThreadSplitter, the only place that
// starts threads for reading), keeps the file of a large 1-bit picture
// whose rows the picture borrows, and says whether that file is still
// intact. It keeps the picture as its black mask (picture/), which is all
// the clue generator asks of it, so its canvas reports a black pixel as 0
// (clBlack) and every other pixel as clWhite.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "picture/blackmask.h"

namespace nuvrel {

using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

class TBitmap;
class FileBytes;

class TCanvas {
 public:
  explicit TCanvas(const TBitmap& bitmap) : bitmap_(bitmap) {}
  // The colour of the pixel at column x, row y counted from the top; clWhite
  // outside the picture, as nothing there is black.
  TColor Pixels(std::int32_t x, std::int32_t y) const;

 private:
  const TBitmap& bitmap_;
};

class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Opens the file for reading, hands its bytes to the BMP reader (work it
  // can split on threads) and closes it again, on success and on failure. Throws what the file
  // stream and the reader throw; the bitmap keeps its old picture on failure. A 1-bit picture keeps
  // the file's bytes (as the file stream gives them, not decoded into a mask) and reads its pixels
  // from them; a large one keeps the file itself open instead, and its rows are read from it as
  // they are asked for. A large uncompressed picture of more bits a pixel
  // is read and decoded a few rows at a time. A large run-length drawing
  // keeps its rows' edges rather than a mask (ReadBmpCompact).
  void LoadFromFile(const std::string& file_name);
  // Throws EReadError when the file a 1-bit picture is read from was cut
  // short by another program since it was loaded: the pixels read from it
  // since then cannot be trusted. Call it when done reading them.
  void EnsureIntact() const;
  // Reads a picture from bytes in memory, which it does not keep.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  // Replaces the picture with one already decoded.
  void Assign(BlackMask mask);

  std::int32_t Width() const { return mask_.Width(); }
  std::int32_t Height() const { return mask_.Height(); }
  const TCanvas& Canvas() const { return canvas_; }
  const BlackMask& Mask() const { return mask_; }

 private:
  // Replaces the picture with `mask` and what it borrows its rows from.
  void Take(BlackMask mask, std::unique_ptr<FileBytes> source,
            std::unique_ptr<PackedRowFile> row_file);

  // The file bytes, or the file, the mask borrows its rows from, if it
  // does; declared before the mask so that the mask goes first.
  std::unique_ptr<FileBytes> source_;
  std::unique_ptr<PackedRowFile> row_file_;
  BlackMask mask_;
  TCanvas canvas_;
};

}  // namespace nuvrel
