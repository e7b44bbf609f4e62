// The memo's text, kept in the pieces it was built in, and its saving to a
// file with one write.
#include "platform/memo.h"

#include <span>
#include <utility>

#include "platform/filestream.h"

namespace nuvrel {

const std::string& TMemo::Text() const {
  if (!pieces_.empty()) text_ = JoinText(pieces_);
  return text_;
}

void TMemo::SetText(std::string text) {
  pieces_.clear();
  text_ = std::move(text);
}

void TMemo::SetTextPieces(std::vector<TextBuffer> pieces) {
  std::string().swap(text_);
  pieces_ = std::move(pieces);
}

void TStrings::SaveToFile(const std::string& file_name) const {
  TFileStream stream(file_name, FileMode::kCreate);
  if (memo_.pieces_.empty()) {
    stream.WriteBuffer(memo_.text_);
    return;
  }
  std::vector<std::span<const char>> parts;
  parts.reserve(memo_.pieces_.size());
  for (const TextBuffer& piece : memo_.pieces_)
    parts.emplace_back(piece.Data(), piece.Size());
  stream.WriteBuffers(parts);
}

}  // namespace nuvrel
