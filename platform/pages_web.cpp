// Pages in WebAssembly: one linear memory with no address space to reserve
// apart from what is committed, so a block is taken from the C heap, zeroed
// as fresh pages read, and grown by moving it.
#include <cstdlib>
#include <cstring>

#include "platform/pages.h"

namespace nuvrel {

namespace {

// The unit sizes are rounded to; the heap has no pages of its own to match.
constexpr std::size_t kPage = 4096;

}  // namespace

std::size_t PageSize() {
  return kPage;
}

std::size_t WholeLargePages(std::size_t bytes) {
  return WholePages(bytes);
}

void* ReservePages(std::size_t bytes, std::size_t) {
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void FreePages(void* data, std::size_t) {
  std::free(data);
}

void* GrowPages(void* data, std::size_t old_bytes, std::size_t new_bytes) {
  void* p = std::realloc(data, new_bytes);
  if (p != nullptr && new_bytes > old_bytes) {
    std::memset(static_cast<char*>(p) + old_bytes, 0, new_bytes - old_bytes);
  }
  return p;
}

bool PopulatePages(void*, std::size_t) {
  return false;
}

void ReleasePages(void* data, std::size_t bytes) {
  std::memset(data, 0, bytes);
}

}  // namespace nuvrel
