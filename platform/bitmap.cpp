#include "platform/bitmap.h"

#include "platform/bmpreader.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"

namespace nuvrel {

TColor TCanvas::Pixels(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return clWhite;
  return bitmap_.Mask().IsBlack(x, y) ? clBlack : clWhite;
}

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

void TBitmap::LoadFromFile(const std::string& file_name) {
  std::unique_ptr<FileBytes> bytes;
  {
    TFileStream stream(file_name, FileMode::kOpenRead);
    bytes = stream.ReadAll();
  }
  // A file cut short by another program while it was read gives a read
  // error, whatever the reader made of the bytes that were lost.
  BlackMask mask;
  try {
    mask = ReadBmpBorrowing(bytes->Bytes());
  } catch (const Exception&) {
    if (!bytes->Intact()) throw EReadError(kStreamReadError);
    throw;
  }
  if (!bytes->Intact()) throw EReadError(kStreamReadError);
  // The old mask may borrow from the old bytes: it goes before they do.
  mask_ = std::move(mask);
  if (mask_.IsPacked()) {
    source_ = std::move(bytes);
  } else {
    source_.reset();
  }
}

void TBitmap::EnsureIntact() const {
  if (source_ && !source_->Intact()) throw EReadError(kStreamReadError);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  mask_ = ReadBmp(bytes);
  source_.reset();
}

void TBitmap::Assign(BlackMask mask) {
  mask_ = std::move(mask);
  source_.reset();
}

}  // namespace nuvrel
