#include "platform/blackmask.h"

#include <new>

#include "platform/exceptions.h"

namespace nuvrel {

BlackMask::BlackMask(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), words_per_row_((static_cast<std::size_t>(width) + 63) / 64) {
  const std::size_t words = words_per_row_ * static_cast<std::size_t>(height);
  if (words == 0) return;
  words_.reset(new (std::nothrow) std::uint64_t[words]);
  if (!words_) throw EOutOfMemory(kOutOfMemory);
}

}  // namespace nuvrel
