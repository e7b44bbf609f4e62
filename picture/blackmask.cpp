// The black mask's memory and its other forms (rows borrowed from a file,
// rows kept as edges), and the pages it brings in ahead of its writer.
#include "picture/blackmask.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/pages.h"

namespace nuvrel {

namespace {

// Pages brought in at a time by BringInPages.
constexpr std::size_t kFillStep = std::size_t{4} << 20;
constexpr std::size_t kLargePagesFrom = std::size_t{1} << 20;

}  // namespace

BlackMask::BlackMask(std::int32_t width, std::int32_t height)
    : width_(width),
      height_(height),
      words_per_row_((static_cast<std::size_t>(width) + 63) / 64),
      stride_(static_cast<std::size_t>(StrideFor(words_per_row_))) {
  if (height == 0) return;
  // The size in 64 bits first: in a 32-bit process a picture's header can
  // ask for more than a size_t counts.
  const std::size_t bytes = BlockBytes(BytesFor(width, height));
  // Rows without words still get a page, so that Row() is a real address
  // that callers may hand to memset with a length of 0.
  // From half a large page on, the mask is rounded up to whole large pages:
  // the rest of the last one costs less than its small pages' traps would.
  words_ = PageBuffer(std::max<std::size_t>(bytes, sizeof(std::uint64_t)), kLargePagesFrom);
}

void BlackMask::BringInPages(const std::atomic<bool>& stop) {
  char* const data = static_cast<char*>(words_.Data());
  for (std::size_t end = words_.Bytes(); end != 0 && !stop.load(std::memory_order_relaxed);) {
    const std::size_t begin = end > kFillStep ? end - kFillStep : 0;
    if (!PopulatePages(data + begin, end - begin)) return;
    end = begin;
  }
}

BlackMask::BlackMask() = default;

std::uint8_t BlackMask::PackedByte(std::int32_t byte, std::int32_t y) const {
  if (packed_.top != nullptr) return packed_.top[y * packed_.stride + byte];
  const std::uint64_t stored = packed_.top_down ? static_cast<std::uint64_t>(y)
                                                : static_cast<std::uint64_t>(height_ - 1 - y);
  std::vector<std::uint8_t> row(packed_.row_bytes);
  packed_.file->ReadStored(stored, 1, row.data());
  return row[static_cast<std::size_t>(byte)];
}

BlackMask BlackMask::Borrow(std::int32_t width, std::int32_t height, const PackedRows& rows) {
  BlackMask mask;
  mask.width_ = width;
  mask.height_ = height;
  mask.words_per_row_ = (static_cast<std::size_t>(width) + 63) / 64;
  mask.packed_ = rows;
  return mask;
}

BlackMask BlackMask::FromEdges(std::int32_t width, std::int32_t height, EdgeRows rows) {
  BlackMask mask;
  mask.width_ = width;
  mask.height_ = height;
  mask.words_per_row_ = (static_cast<std::size_t>(width) + 63) / 64;
  mask.edges_ = std::make_unique<EdgeRows>(std::move(rows));
  return mask;
}

std::size_t BlackMask::EdgesBefore(std::int32_t x, std::int32_t y) const {
  const std::span<const std::uint32_t> edges = RowEdges(y);
  return static_cast<std::size_t>(
      std::upper_bound(edges.begin(), edges.end(), static_cast<std::uint32_t>(x)) - edges.begin());
}

BlackMask::~BlackMask() = default;

BlackMask::BlackMask(BlackMask&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      words_per_row_(std::exchange(other.words_per_row_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      packed_(std::exchange(other.packed_, PackedRows{})),
      edges_(std::move(other.edges_)),
      words_(std::move(other.words_)) {}

BlackMask& BlackMask::operator=(BlackMask&& other) noexcept {
  if (this != &other) {
    words_ = std::move(other.words_);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    words_per_row_ = std::exchange(other.words_per_row_, 0);
    stride_ = std::exchange(other.stride_, 0);
    packed_ = std::exchange(other.packed_, PackedRows{});
    edges_ = std::move(other.edges_);
  }
  return *this;
}

}  // namespace nuvrel
