#include "clues/startcommand.h"

#include "clues/cluetext.h"
#include "platform/bitmap.h"
#include "platform/filestream.h"

namespace nuvrel {

std::string LoadClueText(const std::string& input_name) {
  TBitmap bitmap;
  bitmap.LoadFromFile(input_name);
  std::string text = BuildClueText(bitmap);
  bitmap.EnsureIntact();
  return text;
}

void RunStartCommand(const std::string& input_name, const std::string& output_name, TMemo& memo) {
  // The text goes to the memo in the pieces it was built in, and from there
  // to the file with one write, never copied into one string on the way.
  std::vector<TextBuffer> pieces;
  {
    TBitmap bitmap;
    bitmap.LoadFromFile(input_name);
    pieces = BuildClueTextPieces(bitmap);
    bitmap.EnsureIntact();
  }
  memo.SetTextPieces(std::move(pieces));
  memo.Lines().SaveToFile(output_name);
}

void WriteClueFile(const std::string& input_name, const std::string& output_name) {
  TMemo memo;
  {
    TBitmap bitmap;
    bitmap.LoadFromFile(input_name);
    // A 1-bit picture is read from its file until its text is done: when
    // that file is the clue file too, the text is built whole first.
    if (!bitmap.Mask().IsPacked() || !SameFile(input_name, output_name)) {
      ClueTextStream text(bitmap);
      TFileStream file(output_name, FileMode::kCreate);
      text.WriteTo([&file](std::string_view part) { file.WriteBuffer(part); });
      bitmap.EnsureIntact();
      return;
    }
    memo.SetTextPieces(BuildClueTextPieces(bitmap));
    bitmap.EnsureIntact();
  }
  memo.Lines().SaveToFile(output_name);
}

}  // namespace nuvrel
