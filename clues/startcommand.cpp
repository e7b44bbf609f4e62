#include "clues/startcommand.h"

#include "clues/cluetext.h"
#include "platform/bitmap.h"

namespace nuvrel {

std::string LoadClueText(const std::string& input_name) {
  TBitmap bitmap;
  bitmap.LoadFromFile(input_name);
  return BuildClueText(bitmap);
}

void RunStartCommand(const std::string& input_name, const std::string& output_name, TMemo& memo) {
  memo.SetText(LoadClueText(input_name));
  memo.Lines().SaveToFile(output_name);
}

}  // namespace nuvrel
