// The exceptions' class names and the text the error report shows.
#include "platform/exceptions.h"

namespace nuvrel {

std::string ErrorBoxText(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text.push_back('.');
  }
  return text;
}

void ThrowOutOfMemory() {
  throw EOutOfMemory(kOutOfMemory);
}

}  // namespace nuvrel
