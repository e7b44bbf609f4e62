// The passes over one picture in the form it is kept in (a mask of words,
// the rows of a 1-bit file, the edges of its rows), behind one interface:
// the form, and the kernel for a form of words, are chosen once per picture
// (MakePasses), and the engine only ever calls these. A file of its own so
// that the engine, the kernels and the edge passes share it and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture/blackmask.h"
#include "platform/textbuffer.h"

namespace nuvrel {

// One thread's passes: the memory they work in (a group's column words, a
// window the file's rows are read into, the pool of kept column words) is
// taken when it is made, and is the thread's own.
class PassWorker {
 public:
  virtual ~PassWorker() = default;
  // Writes the lines of the columns of strips [first, last) of 64.
  virtual void Columns(std::size_t first, std::size_t last, TextBuffer& text) = 0;
  // Writes the lines of rows [first, last).
  virtual void Rows(std::size_t first, std::size_t last, TextBuffer& text) = 0;
  // For pictures that ReadBandsFirst(): reads the bands [first, last) of 64
  // rows, keeping their blocks' column words for Columns, and writes their
  // row lines to `text` unless it is null.
  virtual void Bands(std::size_t /*first*/, std::size_t /*last*/, TextBuffer* /*text*/) {}
};

class PicturePasses {
 public:
  explicit PicturePasses(const BlackMask& mask) : mask_(mask) {}
  virtual ~PicturePasses() = default;
  PicturePasses(const PicturePasses&) = delete;
  PicturePasses& operator=(const PicturePasses&) = delete;

  const BlackMask& Mask() const { return mask_; }
  // A thread's passes, numbered 0 or 1. Throws EOutOfMemory.
  virtual std::unique_ptr<PassWorker> NewWorker(unsigned thread) = 0;
  // The most the lines of the columns of strips [first, last) take; of rows
  // [first, last). By default a line of L pixels takes RoomForLine(L).
  // Counted in 64 bits: an estimate that passes what a size_t counts is
  // still an estimate, not a wrapped one.
  virtual std::uint64_t ColumnRoom(std::size_t first, std::size_t last) const;
  virtual std::uint64_t RowRoom(std::size_t first, std::size_t last) const;
  // Every band is read (PassWorker::Bands) before any column is written,
  // and the row lines come from the bands a whole band at a time.
  virtual bool ReadBandsFirst() const { return false; }
  // For those: the bytes the row lines will take, judged from a few rows.
  virtual std::uint64_t RowTextEstimate(PassWorker& /*worker*/) const { return 0; }

 private:
  const BlackMask& mask_;
};

// The passes for the form `mask` is kept in, with the kernel cpu::Chosen()
// picks for a form of words. Throws EOutOfMemory.
std::unique_ptr<PicturePasses> MakePasses(const BlackMask& mask);

// The passes over a picture kept as its rows' edges (edgepasses.cpp): they
// use no instructions of any one processor.
std::unique_ptr<PicturePasses> MakeEdgePasses(const BlackMask& mask);

}  // namespace nuvrel
