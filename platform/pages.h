// Memory taken straight from the system in whole pages, for the two large
// things a press holds: the black mask and the clue text. Pages cost
// nothing until they are first written; nothing here zero-fills them.
#pragma once

#include <cstddef>

namespace nuvrel {

// Reserves address space for `bytes` bytes, readable and writable, or
// returns nullptr. `large_pages` asks the system to back it with large pages
// where it can, which makes a picture's pages quicker to bring in and its
// rows quicker to reach when they are read down the columns.
void* ReservePages(std::size_t bytes, bool large_pages);
// Gives the space back. `bytes` is what was reserved.
void FreePages(void* data, std::size_t bytes);
// Moves the space to a larger reservation, keeping what was written, without
// copying it; returns nullptr (and keeps the old space) when it cannot.
void* GrowPages(void* data, std::size_t old_bytes, std::size_t new_bytes);
// Gives the pages wholly inside [data, data + bytes) back to the system;
// they read as zeros if written again.
void ReleasePages(void* data, std::size_t bytes);
// The size of a page, and `bytes` rounded up to whole pages (0 when that
// does not fit in a size_t).
std::size_t PageSize();
std::size_t WholePages(std::size_t bytes);

}  // namespace nuvrel
