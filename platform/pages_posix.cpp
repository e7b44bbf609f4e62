// Pages on POSIX: anonymous private mappings that reserve address space
// without committing it (MAP_NORESERVE), grown with mremap(2); large pages
// asked for with madvise(2).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/pages.h"

namespace nuvrel {

namespace {

// A mapping is given large pages when it holds at least one whole one: a
// small page's first write costs a trap into the system, and a large page
// costs one trap for 512 of them (on a virtual machine whose small pages
// cost 10 us each, a large one costs what 12 small ones do).
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargePagesFrom = kLargePage;

}  // namespace

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t WholeLargePages(std::size_t bytes) {
  return RoundUpTo(bytes, kLargePage);
}

void* ReservePages(std::size_t bytes, std::size_t large_from) {
#ifdef MADV_HUGEPAGE
  if (large_from < bytes && bytes - large_from >= kLargePagesFrom &&
      bytes <= SIZE_MAX - kLargePage) {
    // The space is placed so that the large pages begin right at
    // `large_from`: the system only backs whole aligned large pages with
    // one, and an unaligned start would leave up to one more in small pages.
    void* p = ::mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      const std::size_t from = large_from / PageSize() * PageSize();
      const auto start = reinterpret_cast<std::uintptr_t>(p);
      const std::uintptr_t aligned =
          (start + from + kLargePage - 1) / kLargePage * kLargePage - from;
      const std::size_t head = aligned - start;
      if (head != 0) ::munmap(p, head);
      if (kLargePage - head != 0)
        ::munmap(reinterpret_cast<char*>(aligned) + bytes, kLargePage - head);
      char* data = reinterpret_cast<char*>(aligned);
      ::madvise(data + from, bytes - from, MADV_HUGEPAGE);
      return data;
    }
  }
#else
  (void)large_from;
#endif
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FreePages(void* data, std::size_t bytes) {
  if (data != nullptr) ::munmap(data, bytes);
}

void* GrowPages(void* data, std::size_t old_bytes, std::size_t new_bytes) {
  void* p = ::mremap(data, old_bytes, new_bytes, MREMAP_MAYMOVE);
  return p == MAP_FAILED ? nullptr : p;
}

bool PopulatePages(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  return ::madvise(data, bytes, MADV_POPULATE_WRITE) == 0;
#else
  (void)data;
  (void)bytes;
  return false;
#endif
}

void ReleasePages(void* data, std::size_t bytes) {
  const std::size_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + bytes) / page * page;
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace nuvrel
