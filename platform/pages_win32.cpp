// Pages on Windows: VirtualAlloc reserves and commits address space whose
// pages the system zero-fills at their first touch. Large pages need a
// privilege users do not hold, so they are not asked for; a reservation
// cannot be grown in place, so the text is moved by its caller.
#include <windows.h>

#include <cstdint>

#include "platform/pages.h"

namespace nuvrel {

namespace {

// "Large" spaces are rounded to the system's allocation granularity, the
// unit in which it hands out address space anyway.
std::size_t Granularity() {
  static const std::size_t granularity = [] {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwAllocationGranularity);
  }();
  return granularity;
}

}  // namespace

std::size_t PageSize() {
  static const std::size_t page = [] {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwPageSize);
  }();
  return page;
}

std::size_t WholeLargePages(std::size_t bytes) {
  return RoundUpTo(bytes, Granularity());
}

void* ReservePages(std::size_t bytes, std::size_t large_from) {
  (void)large_from;
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* data, std::size_t bytes) {
  (void)bytes;
  if (data != nullptr) ::VirtualFree(data, 0, MEM_RELEASE);
}

void* GrowPages(void* data, std::size_t old_bytes, std::size_t new_bytes) {
  (void)data;
  (void)old_bytes;
  (void)new_bytes;
  return nullptr;
}

bool PopulatePages(void* data, std::size_t bytes) {
  (void)data;
  (void)bytes;
  return false;
}

void ReleasePages(void* data, std::size_t bytes) {
  const std::size_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + bytes) / page * page;
  if (last <= first) return;
  // Decommitted pages go back to the system; committed again at once, they
  // read as zeros when next touched, as the callers expect.
  void* pages = reinterpret_cast<void*>(first);
  if (::VirtualFree(pages, last - first, MEM_DECOMMIT))
    ::VirtualAlloc(pages, last - first, MEM_COMMIT, PAGE_READWRITE);
}

}  // namespace nuvrel
