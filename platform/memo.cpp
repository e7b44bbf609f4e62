#include "platform/memo.h"

#include <algorithm>
#include <new>

#include "platform/exceptions.h"
#include "platform/filestream.h"

namespace nuvrel {

void TextBuffer::Append(std::string_view text) {
  char* out = Room(text.size());
  std::copy(text.begin(), text.end(), out);
  SetEnd(out + text.size());
}

std::string JoinText(std::vector<TextBuffer>& pieces) {
  std::size_t total = 0;
  for (const TextBuffer& piece : pieces)
    total += piece.Size();
  std::string text;
  try {
    text.reserve(total);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kOutOfMemory);
  } catch (const std::length_error&) {
    throw EOutOfMemory(kOutOfMemory);
  }
  // Copied a slice at a time, each slice's pages given back behind it.
  constexpr std::size_t kSlice = std::size_t{8} << 20;
  for (TextBuffer& piece : pieces) {
    for (std::size_t done = 0; done < piece.Size();) {
      const std::size_t n = std::min(kSlice, piece.Size() - done);
      text.append(piece.Data() + done, n);
      done += n;
      piece.ReleaseBelow(done);
    }
    piece = TextBuffer();
  }
  pieces.clear();
  return text;
}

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
