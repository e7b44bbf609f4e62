// Memory taken straight from the system in whole pages, for the large things
// a press holds: the black mask, the clue text, the picture's bytes and the
// buffers they pass through. Pages cost nothing until they are first
// written; nothing here zero-fills them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/exceptions.h"

namespace nuvrel {

// The most bytes one block of memory may take: half the address space. A
// 32-bit process has 2 to 4 GiB of it in all, so a larger block could never
// be had there, and sizes near the whole space would not even fit in a
// size_t; a 64-bit process meets the system's limits long before.
inline constexpr std::uint64_t kMostBlockBytes = SIZE_MAX / 2;
// `bytes`, worked out in 64 bits, as a size_t; EOutOfMemory when it passes
// kMostBlockBytes. Every size that may come from a picture's header passes
// through here before memory is asked for it.
std::size_t BlockBytes(std::uint64_t bytes);

// Reserves address space for `bytes` bytes, readable and writable, or
// returns nullptr. From offset `large_from` on (kNoLargePages: nowhere) the
// system is asked to back it with large pages where it can: they take half
// the time to bring in, and the column pass reaches rows far apart without
// missing the address cache. A large page is taken whole at its first write,
// so a text that may stay short keeps small pages at its start.
inline constexpr std::size_t kNoLargePages = ~std::size_t{0};
void* ReservePages(std::size_t bytes, std::size_t large_from);
// Gives the space back. `bytes` is what was reserved.
void FreePages(void* data, std::size_t bytes);
// Moves the space to a larger reservation, keeping what was written, without
// copying it; returns nullptr (and keeps the old space) when it cannot.
void* GrowPages(void* data, std::size_t old_bytes, std::size_t new_bytes);
// Gives the pages wholly inside [data, data + bytes) back to the system;
// they read as zeros if written again.
void ReleasePages(void* data, std::size_t bytes);
// Brings in the pages of [data, data + bytes) as a first write would, without
// changing what is written there; false when the system cannot.
bool PopulatePages(void* data, std::size_t bytes);
// The size of a page, and `bytes` rounded up to whole pages (0 when that
// does not fit in a size_t).
std::size_t PageSize();
std::size_t WholePages(std::size_t bytes);
// `bytes` rounded up to a multiple of `unit` (0 when that does not fit in a
// size_t); the one rounding the pages above are counted with.
std::size_t RoundUpTo(std::size_t bytes, std::size_t unit);
// `bytes` rounded up to whole large pages, so that a reservation of that
// size from ReservePages(bytes, 0) is large pages throughout (0 when that
// does not fit in a size_t).
std::size_t WholeLargePages(std::size_t bytes);

// Memory of whole pages taken from the system and given back when the buffer
// goes; it reads as zeros until written. When its whole pages come to
// `large_from` bytes or more (0: always; kNoLargePages: never) it is large
// pages throughout, rounded up to whole ones; a small page's first write
// costs a trap into the system, which some virtual machines make dear. A
// buffer of 0 bytes has no memory. Throws EOutOfMemory.
class PageBuffer {
 public:
  PageBuffer() = default;
  PageBuffer(std::size_t bytes, std::size_t large_from);
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  void* Data() const { return data_; }
  // The bytes taken: the size asked for, rounded up to whole pages.
  std::size_t Bytes() const { return bytes_; }

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// Buffers of pages taken one after another, as a pool grows, and given back
// together when the list goes. Its code is out of line on purpose: a pool
// used by code compiled for a wider instruction set would otherwise make
// the list's growing code with those instructions, for the whole program.
class PageBufferList {
 public:
  PageBufferList();
  ~PageBufferList();
  PageBufferList(PageBufferList&& other) noexcept;
  PageBufferList& operator=(PageBufferList&& other) noexcept;
  PageBufferList(const PageBufferList&) = delete;
  PageBufferList& operator=(const PageBufferList&) = delete;

  // Takes a new buffer, as PageBuffer(bytes, large_from), and returns its
  // memory. Throws EOutOfMemory.
  void* Add(std::size_t bytes, std::size_t large_from);

 private:
  std::vector<PageBuffer> buffers_;
};

// An array of `count` T taken straight from the system's pages, as they
// come (zeros), for tables every entry of which is written before it is
// read, or that count on starting at zero: filling them first would only
// bring their pages in one by one. From `large_from` bytes on (512 KiB
// unless said) it is whole large pages. Throws EOutOfMemory.
template <typename T>
class PageArray {
 public:
  PageArray() = default;
  explicit PageArray(std::uint64_t count, std::size_t large_from = kLargeFrom)
      : pages_(BytesFor(count), large_from) {}

  bool Empty() const { return pages_.Data() == nullptr; }
  T& operator[](std::size_t i) { return Data()[i]; }
  const T& operator[](std::size_t i) const { return Data()[i]; }
  T* Data() const { return static_cast<T*>(pages_.Data()); }

 private:
  static std::size_t BytesFor(std::uint64_t count) {
    if (count > kMostBlockBytes / sizeof(T)) ThrowOutOfMemory();
    return static_cast<std::size_t>(count * sizeof(T));
  }

  static constexpr std::size_t kLargeFrom = std::size_t{512} << 10;
  PageBuffer pages_;
};

}  // namespace nuvrel
