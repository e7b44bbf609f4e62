#include "platform/blackmask.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/pages.h"

namespace nuvrel {

namespace {

// Masks from this size on have their pages brought in by a second thread.
constexpr std::size_t kFillFrom = std::size_t{32} << 20;
constexpr std::size_t kFillStep = std::size_t{4} << 20;
constexpr std::size_t kLargePagesFrom = std::size_t{1} << 20;

}  // namespace

// Bringing in fresh pages (the system zeroes each one) costs as much as
// decoding a 1-bit picture into them. This thread does it ahead of the
// reader, from the end of the mask back, the order in which the usual
// bottom-up file fills it; pages the reader reaches first cost it nothing.
class BlackMask::PageFiller {
 public:
  PageFiller(void* data, std::size_t bytes)
      : thread_([this, data, bytes] { Fill(static_cast<char*>(data), bytes); }) {}
  ~PageFiller() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Fill(char* data, std::size_t bytes) {
    for (std::size_t end = bytes; end != 0 && !stop_;) {
      const std::size_t begin = end > kFillStep ? end - kFillStep : 0;
      if (!PopulatePages(data + begin, end - begin)) return;
      end = begin;
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: it starts once stop_ is set up
};

BlackMask::BlackMask(std::int32_t width, std::int32_t height, PageFill fill)
    : width_(width),
      height_(height),
      words_per_row_((static_cast<std::size_t>(width) + 63) / 64),
      stride_(static_cast<std::size_t>(StrideFor(words_per_row_))) {
  const std::size_t words = stride_ * static_cast<std::size_t>(height);
  if (height == 0) return;
  // Rows without words still get a page, so that Row() is a real address
  // that callers may hand to memset with a length of 0.
  // From half a large page on, the mask is rounded up to whole large pages:
  // the rest of the last one costs less than its small pages' traps would.
  words_ = PageBuffer(std::max<std::size_t>(words, 1) * sizeof(std::uint64_t), kLargePagesFrom);
  if (fill == PageFill::kAhead && words_.Bytes() >= kFillFrom) {
    try {
      filler_ = std::make_unique<PageFiller>(words_.Data(), words_.Bytes());
    } catch (const std::system_error&) {
      // No thread to be had: the reader brings the pages in as it goes.
    } catch (const std::bad_alloc&) {
    }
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

BlackMask::~BlackMask() {
  filler_.reset();
}

BlackMask::BlackMask(BlackMask&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      words_per_row_(std::exchange(other.words_per_row_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      packed_(std::exchange(other.packed_, PackedRows{})),
      edges_(std::move(other.edges_)),
      words_(std::move(other.words_)),
      filler_(std::move(other.filler_)) {}

BlackMask& BlackMask::operator=(BlackMask&& other) noexcept {
  if (this != &other) {
    filler_.reset();  // done with the old pages before they go
    words_ = std::move(other.words_);
    filler_ = std::move(other.filler_);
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
