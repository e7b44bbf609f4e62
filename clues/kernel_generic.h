// The passes over a picture of words as one kernel builds them: included by
// each kernel file (kernel_portable.cpp, kernel_avx512.cpp) after it defines
// its scan of a line, its transpose of a 64 x 64 block and its sort of a
// 1-bit row's words, and so compiled once for each instruction set, with
// that set's flags. Everything here has internal linkage: each kernel file
// has its own copy.
//
// A kernel is a struct with
//   template <typename Words> static char* ScanLine(const Words& words,
//       std::size_t count, char* out);   // words(i) is the line's word i
//   static void Transpose64(std::uint64_t block[64]);
//   static void SortWords(const std::uint8_t* row, std::size_t count,
//       std::uint64_t* zero, std::uint64_t* ones, std::uint64_t* any,
//       std::uint64_t* all);
#pragma once

#include <algorithm>
#include <memory>

#include "clues/kernel.h"
#include "clues/maskpasses.h"
#include "clues/packedpasses.h"
#include "clues/passes.h"

namespace nuvrel {
namespace {

template <typename K>
class MaskWorker : public PassWorker {
 public:
  explicit MaskWorker(const BlackMask& mask) : mask_(mask), columns_(mask) { columns_.Reserve(); }
  void Columns(std::size_t first, std::size_t last, TextBuffer& text) override {
    for (std::size_t strip = first; strip < last; strip += kGroup)
      columns_.Scan(strip, std::min(kGroup, last - strip), text);
  }
  void Rows(std::size_t first, std::size_t last, TextBuffer& text) override {
    ScanRows<K>(mask_, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), text);
  }

 private:
  const BlackMask& mask_;
  ColumnScanner<K> columns_;
};

template <typename K>
class MaskPasses : public PicturePasses {
 public:
  using PicturePasses::PicturePasses;
  std::unique_ptr<PassWorker> NewWorker(unsigned /*thread*/) override {
    return std::make_unique<MaskWorker<K>>(Mask());
  }
};

template <typename K>
class PackedWorker : public PassWorker {
 public:
  PackedWorker(PackedPicture<K>& picture, BlockPool& pool) : picture_(picture), pool_(pool) {}
  void Columns(std::size_t first, std::size_t last, TextBuffer& text) override {
    picture_.ScanColumns(first, last, text, window_);
  }
  void Rows(std::size_t first, std::size_t last, TextBuffer& text) override {
    picture_.ScanRows(first, last, text, window_);
  }
  void Bands(std::size_t first, std::size_t last, TextBuffer* text) override {
    picture_.ScanBands(first, last, pool_, text, window_);
  }
  RowWindow& Window() { return window_; }

 private:
  PackedPicture<K>& picture_;
  BlockPool& pool_;
  RowWindow window_;
};

template <typename K>
class PackedPasses : public PicturePasses {
 public:
  explicit PackedPasses(const BlackMask& mask)
      : PicturePasses(mask), picture_(mask), pools_{BlockPool(mask), BlockPool(mask)} {}
  std::unique_ptr<PassWorker> NewWorker(unsigned thread) override {
    return std::make_unique<PackedWorker<K>>(picture_, pools_[thread]);
  }
  bool ReadBandsFirst() const override { return true; }
  std::uint64_t RowTextEstimate(PassWorker& worker) const override {
    return picture_.RowTextEstimate(static_cast<PackedWorker<K>&>(worker).Window());
  }

 private:
  PackedPicture<K> picture_;
  // The column words each thread keeps live as long as the picture's
  // passes: either thread's columns read them.
  BlockPool pools_[2];
};

template <typename K>
std::unique_ptr<PicturePasses> NewMaskPasses(const BlackMask& mask) {
  return std::make_unique<MaskPasses<K>>(mask);
}

template <typename K>
std::unique_ptr<PicturePasses> NewPackedPasses(const BlackMask& mask) {
  return std::make_unique<PackedPasses<K>>(mask);
}

template <typename K>
constexpr Kernel MakeKernel(cpu::Isa isa) {
  return Kernel{isa, &NewMaskPasses<K>, &NewPackedPasses<K>};
}

}  // namespace
}  // namespace nuvrel
