#include "platform/memo.h"

#include "platform/filestream.h"

namespace nuvrel {

void TStrings::SaveToFile(const std::string& file_name) const {
  TFileStream stream(file_name, FileMode::kCreate);
  stream.WriteBuffer(memo_.Text());
}

}  // namespace nuvrel
