// Page buffers over the system's pages (pages_posix.cpp and its kind).
#include "platform/pages.h"

#include <new>
#include <utility>

#include "platform/exceptions.h"

namespace nuvrel {

PageBuffer::PageBuffer(std::size_t bytes, std::size_t large_from) {
  if (bytes == 0) return;
  std::size_t whole = WholePages(bytes);
  const bool large = whole != 0 && whole >= large_from;
  if (large) whole = WholeLargePages(whole);
  data_ = whole != 0 ? ReservePages(whole, large ? 0 : kNoLargePages) : nullptr;
  if (data_ == nullptr) throw EOutOfMemory(kOutOfMemory);
  bytes_ = whole;
}

PageBuffer::~PageBuffer() {
  FreePages(data_, bytes_);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    FreePages(data_, bytes_);
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

std::size_t BlockBytes(std::uint64_t bytes) {
  if (bytes > kMostBlockBytes) ThrowOutOfMemory();
  return static_cast<std::size_t>(bytes);
}

std::size_t RoundUpTo(std::size_t bytes, std::size_t unit) {
  if (bytes > SIZE_MAX - unit) return 0;
  return (bytes + unit - 1) / unit * unit;
}

std::size_t WholePages(std::size_t bytes) {
  return RoundUpTo(bytes, PageSize());
}

PageBufferList::PageBufferList() = default;
PageBufferList::~PageBufferList() = default;
PageBufferList::PageBufferList(PageBufferList&& other) noexcept = default;
PageBufferList& PageBufferList::operator=(PageBufferList&& other) noexcept = default;

void* PageBufferList::Add(std::size_t bytes, std::size_t large_from) {
  try {
    buffers_.emplace_back(bytes, large_from);
  } catch (const std::bad_alloc&) {
    ThrowOutOfMemory();
  }
  return buffers_.back().Data();
}

}  // namespace nuvrel
