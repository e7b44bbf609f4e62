// The text buffer: its pages reserved, grown, trimmed and given back, and
// the join of a text held in pieces.
#include "platform/textbuffer.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/exceptions.h"
#include "platform/pages.h"

namespace nuvrel {

namespace {

// The space first reserved when the system refuses the whole estimate (a
// system that counts reserved address space against its memory, say).
constexpr std::size_t kFallbackSpace = std::size_t{64} << 20;
// A text keeps small pages for its first bytes, so that the many short
// pieces of a drawing's text do not each take a large page.
constexpr std::size_t kSmallPagesFor = std::size_t{512} << 10;
// A buffer used over and over keeps small pages for a short text only.
constexpr std::size_t kFewSmallPagesFor = std::size_t{64} << 10;

}  // namespace

TextBuffer::TextBuffer(std::uint64_t expected, Pages pages) : pages_(pages) {
  std::size_t bytes = expected <= kMostBlockBytes
                          ? WholeSpace(std::max<std::size_t>(1, static_cast<std::size_t>(expected)))
                          : 0;
  if (bytes != 0) data_ = static_cast<char*>(ReservePages(bytes, SmallFor()));
  if (data_ == nullptr && (bytes == 0 || bytes > kFallbackSpace)) {
    bytes = kFallbackSpace;
    data_ = static_cast<char*>(ReservePages(bytes, SmallFor()));
  }
  if (data_ == nullptr) throw EOutOfMemory(kOutOfMemory);
  capacity_ = bytes;
}

TextBuffer::~TextBuffer() {
  FreePages(data_, capacity_);
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      pages_(other.pages_) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    FreePages(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    pages_ = other.pages_;
  }
  return *this;
}

std::size_t TextBuffer::SmallFor() const {
  return pages_ == Pages::kLarge ? kFewSmallPagesFor : kSmallPagesFor;
}

// Space is taken in whole pages; past its small pages, a buffer of large
// ones takes whole large pages.
std::size_t TextBuffer::WholeSpace(std::size_t bytes) const {
  if (pages_ != Pages::kLarge) return WholePages(bytes);
  const std::size_t large =
      WholeLargePages(std::max(bytes, kFewSmallPagesFor + 1) - kFewSmallPagesFor);
  return large == 0 ? 0 : large + kFewSmallPagesFor;
}

void TextBuffer::Grow(std::size_t more) {
  if (more > SIZE_MAX - size_) throw EOutOfMemory(kOutOfMemory);
  std::size_t wanted = size_ + more;
  if (capacity_ <= SIZE_MAX / 2 && wanted < capacity_ * 2) wanted = capacity_ * 2;
  const std::size_t bytes = WholeSpace(wanted);
  if (bytes == 0) throw EOutOfMemory(kOutOfMemory);
  void* grown =
      data_ == nullptr ? ReservePages(bytes, SmallFor()) : GrowPages(data_, capacity_, bytes);
  if (grown == nullptr && data_ != nullptr) {
    // The space could not be moved whole (its small and large pages are
    // separate mappings to the system): the text is copied to new space.
    grown = ReservePages(bytes, SmallFor());
    if (grown != nullptr) {
      std::copy(data_, data_ + size_, static_cast<char*>(grown));
      FreePages(data_, capacity_);
    }
  }
  if (grown == nullptr) throw EOutOfMemory(kOutOfMemory);
  data_ = static_cast<char*>(grown);
  capacity_ = bytes;
}

void TextBuffer::ReleaseBelow(std::size_t offset) {
  if (data_ != nullptr) ReleasePages(data_, offset);
}

void TextBuffer::Trim() {
  if (data_ != nullptr) ReleasePages(data_ + size_, capacity_ - size_);
}

void TextBuffer::Append(std::string_view text) {
  char* out = Room(text.size());
  std::copy(text.begin(), text.end(), out);
  SetEnd(out + text.size());
}

std::string JoinText(std::vector<TextBuffer>& pieces) {
  std::size_t total = 0;
  for (const TextBuffer& piece : pieces)
    total += piece.Size();
  std::string text;
  try {
    text.reserve(total);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  } catch (const std::length_error&) {
    throw EOutOfMemory(kOutOfMemory);
  }
  // Copied a slice at a time, each slice's pages given back behind it.
  constexpr std::size_t kSlice = std::size_t{8} << 20;
  for (TextBuffer& piece : pieces) {
    for (std::size_t done = 0; done < piece.Size();) {
      const std::size_t n = std::min(kSlice, piece.Size() - done);
      text.append(piece.Data() + done, n);
      done += n;
      piece.ReleaseBelow(done);
    }
    piece = TextBuffer();
  }
  pieces.clear();
  return text;
}

}  // namespace nuvrel
