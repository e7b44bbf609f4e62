#include "platform/blackmask.h"

#include "platform/exceptions.h"
#include "platform/pages.h"

namespace nuvrel {

void BlackMask::Pages::operator()(std::uint64_t* words) const {
  FreePages(words, bytes);
}

BlackMask::BlackMask(std::int32_t width, std::int32_t height)
    : width_(width),
      height_(height),
      words_per_row_((static_cast<std::size_t>(width) + 63) / 64),
      stride_(static_cast<std::size_t>(StrideFor(words_per_row_))) {
  const std::size_t words = stride_ * static_cast<std::size_t>(height);
  if (words == 0) return;
  const std::size_t bytes = WholePages(words * sizeof(std::uint64_t));
  void* data = bytes != 0 ? ReservePages(bytes, 0) : nullptr;
  if (data == nullptr) throw EOutOfMemory(kOutOfMemory);
  words_ = std::unique_ptr<std::uint64_t[], Pages>(static_cast<std::uint64_t*>(data), Pages{bytes});
}

}  // namespace nuvrel
