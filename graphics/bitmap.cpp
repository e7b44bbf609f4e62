// Loading a picture: the file read whole, or a few rows at a time on two
// threads, or left open for a large 1-bit picture's rows; the reader does
// the decoding with the threads lent to it here.
#include "graphics/bitmap.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bmp/bmpreader.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/pages.h"
#include "platform/threadpolicy.h"

namespace nuvrel {

TColor TCanvas::Pixels(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return clWhite;
  return bitmap_.Mask().IsBlack(x, y) ? clBlack : clWhite;
}

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

namespace {

// Files from threads::kRowsAsReadFrom on whose rows can be decoded as they
// are read are read a few rows at a time: the whole file in memory of its
// own would cost as many fresh pages as the file has bytes (the system
// zeroes each one), where a buffer used over and over costs none and stays
// in the cache.
// What the headers and colour table of such a file are looked for in.
constexpr std::size_t kHeadBytes = std::size_t{64} << 10;
// The rows one thread reads at a time: as many as fit here, at least one.
constexpr std::uint64_t kChunkBytes = std::uint64_t{512} << 10;

// Reads stored rows [first, end) a chunk at a time and decodes them. A file
// that ends before its rows do was cut short by another program: a read
// error, as when the whole file is read.
void ReadRows(const TFileStream& stream, const BmpRows& rows, std::int32_t first, std::int32_t end,
              BlackMask& mask) {
  if (first >= end) return;
  const std::uint64_t stride = rows.Stride();
  const std::uint64_t per_chunk = std::max<std::uint64_t>(1, kChunkBytes / stride);
  // Large pages: the buffer is written over and over.
  const PageBuffer pages(BlockBytes(per_chunk * stride), 0);
  auto* const buffer = static_cast<std::uint8_t*>(pages.Data());
  for (std::int32_t r = first; r < end;) {
    const auto count = static_cast<std::int32_t>(
        std::min<std::uint64_t>(per_chunk, static_cast<std::uint64_t>(end - r)));
    const auto bytes = static_cast<std::size_t>(static_cast<std::uint64_t>(count) * stride);
    const std::uint64_t at = rows.PixelOffset() + static_cast<std::uint64_t>(r) * stride;
    if (stream.ReadAt(at, {buffer, bytes}) != bytes) throw EReadError(kStreamReadError);
    rows.Decode(buffer, r, count, mask);
    r += count;
  }
}

// The mask of a large uncompressed picture, its rows read and decoded a few
// at a time, in parts on threads of their own (the two halves); nothing
// when it is not such a picture.
std::optional<BlackMask> LoadRowsAsRead(const TFileStream& stream,
                                        std::span<const std::uint8_t> head, std::uint64_t size) {
  const std::optional<BmpRows> rows = PlanBmpRows(head, size);
  if (!rows) return std::nullopt;
  // The parts bring in the mask's fresh pages themselves.
  BlackMask mask(rows->Width(), rows->Height());
  const int parts = std::min<std::int32_t>(threads::kRowsAsReadThreads, rows->Height());
  ThreadSplitter().RunInParts(parts, [&](int part) {
    ReadRows(stream, *rows, static_cast<std::int32_t>(std::int64_t{rows->Height()} * part / parts),
             static_cast<std::int32_t>(std::int64_t{rows->Height()} * (part + 1) / parts), mask);
  });
  return mask;
}

// The rows of a large 1-bit picture, left in its file: the clue generator
// reads them a few at a time as it needs them, so they take no memory of
// their own but the reader's buffers.
class FileRows final : public PackedRowFile {
 public:
  FileRows(std::unique_ptr<TFileStream> stream, std::uint64_t pixel_offset, std::uint64_t row_bytes)
      : stream_(std::move(stream)), pixel_offset_(pixel_offset), row_bytes_(row_bytes) {}

  void ReadStored(std::uint64_t first, std::uint64_t count, std::uint8_t* into) const override {
    const std::size_t bytes = BlockBytes(count * row_bytes_);
    if (stream_->ReadAt(pixel_offset_ + first * row_bytes_, {into, bytes}) != bytes) {
      throw EReadError(kStreamReadError);
    }
  }

 private:
  std::unique_ptr<TFileStream> stream_;
  std::uint64_t pixel_offset_;
  std::uint64_t row_bytes_;
};

}  // namespace

void TBitmap::LoadFromFile(const std::string& file_name) {
  std::unique_ptr<FileBytes> bytes;
  {
    auto stream = std::make_unique<TFileStream>(file_name, FileMode::kOpenRead);
    const std::optional<std::uint64_t> size = stream->RegularFileSize();
    if (size && *size >= threads::kRowsAsReadFrom) {
      std::vector<std::uint8_t> head(kHeadBytes);
      head.resize(stream->ReadAt(0, head));
      if (std::optional<BlackMask> rows = LoadRowsAsRead(*stream, head, *size)) {
        Take(std::move(*rows), nullptr, nullptr);
        return;
      }
      if (const std::optional<BmpPackedPlan> plan = PlanBmpPackedRows(head, *size)) {
        auto file = std::make_unique<FileRows>(std::move(stream), plan->pixel_offset, plan->stride);
        PackedRows rows;
        rows.row_bytes = static_cast<std::size_t>(plan->stride);
        rows.black_is_zero = plan->black_is_zero;
        rows.file = file.get();
        rows.top_down = plan->top_down;
        Take(BlackMask::Borrow(plan->width, plan->height, rows), nullptr, std::move(file));
        return;
      }
    }
    bytes = stream->ReadAll();
  }
  // A file cut short by another program while it was read gives a read
  // error, whatever the reader made of the bytes that were lost.
  BlackMask mask;
  try {
    mask = ReadBmpCompact(bytes->Bytes(), {}, ThreadSplitter());
  } catch (const Exception&) {
    if (!bytes->Intact()) throw EReadError(kStreamReadError);
    throw;
  }
  if (!bytes->Intact()) throw EReadError(kStreamReadError);
  const bool lends = mask.IsPacked();
  Take(std::move(mask), lends ? std::move(bytes) : nullptr, nullptr);
}

void TBitmap::Take(BlackMask mask, std::unique_ptr<FileBytes> source,
                   std::unique_ptr<PackedRowFile> row_file) {
  // The old mask may borrow from the old bytes or file: it goes before they
  // do.
  mask_ = std::move(mask);
  source_ = std::move(source);
  row_file_ = std::move(row_file);
}

void TBitmap::EnsureIntact() const {
  if (source_ && !source_->Intact()) throw EReadError(kStreamReadError);
}

void TBitmap::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  Take(ReadBmp(bytes, {}, ThreadSplitter()), nullptr, nullptr);
}

void TBitmap::Assign(BlackMask mask) {
  Take(std::move(mask), nullptr, nullptr);
}

}  // namespace nuvrel
