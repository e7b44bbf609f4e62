#include "platform/bmpreader.h"

#include "platform/exceptions.h"

namespace nuvrel {

BlackMask ReadBmp(std::span<const std::uint8_t> bytes, const BmpLimits&) {
  if (bytes.empty()) return BlackMask(0, 0);
  throw EInvalidGraphic(kInvalidBitmap);
}

}  // namespace nuvrel
