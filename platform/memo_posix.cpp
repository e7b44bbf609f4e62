// The memory of a TextBuffer on POSIX: anonymous mappings that reserve
// address space without committing it, grown with mremap(2).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/exceptions.h"
#include "platform/memo.h"

namespace nuvrel {

namespace {

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// Rounds up to whole pages, or 0 when that does not fit in a size_t.
std::size_t WholePages(std::size_t bytes) {
  const std::size_t page = PageSize();
  if (bytes > SIZE_MAX - page) return 0;
  return (bytes + page - 1) / page * page;
}

char* MapSpace(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

// The space first reserved when the system refuses the whole estimate (a
// system that counts reserved address space against its memory, say).
constexpr std::size_t kFallbackSpace = std::size_t{64} << 20;

}  // namespace

TextBuffer::TextBuffer(std::size_t expected) {
  std::size_t bytes = WholePages(expected == 0 ? 1 : expected);
  if (bytes == 0) throw EOutOfMemory(kOutOfMemory);
  data_ = MapSpace(bytes);
  if (data_ == nullptr && bytes > kFallbackSpace) {
    bytes = kFallbackSpace;
    data_ = MapSpace(bytes);
  }
  if (data_ == nullptr) throw EOutOfMemory(kOutOfMemory);
  capacity_ = bytes;
}

TextBuffer::~TextBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void TextBuffer::Grow(std::size_t more) {
  if (more > SIZE_MAX - size_) throw EOutOfMemory(kOutOfMemory);
  std::size_t wanted = size_ + more;
  if (capacity_ <= SIZE_MAX / 2 && wanted < capacity_ * 2) wanted = capacity_ * 2;
  const std::size_t bytes = WholePages(wanted);
  if (bytes == 0) throw EOutOfMemory(kOutOfMemory);
  if (data_ == nullptr) {
    data_ = MapSpace(bytes);
    if (data_ == nullptr) throw EOutOfMemory(kOutOfMemory);
  } else {
    void* p = ::mremap(data_, capacity_, bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw EOutOfMemory(kOutOfMemory);
    data_ = static_cast<char*>(p);
  }
  capacity_ = bytes;
}

void TextBuffer::ReleaseBelow(std::size_t offset) {
  const std::size_t bytes = offset / PageSize() * PageSize();
  if (data_ != nullptr && bytes != 0) ::madvise(data_, bytes, MADV_DONTNEED);
}

}  // namespace nuvrel
