// The holder of the clue text between its building and its writing. It gives
// its text back byte for byte and saves it with one write, unchanged.
#pragma once

#include <string>
#include <vector>

#include "platform/textbuffer.h"

namespace nuvrel {

class TMemo;

class TStrings {
 public:
  explicit TStrings(TMemo& memo) : memo_(memo) {}
  // Creates the file, or empties it, and writes the whole text with one
  // write: no byte-order mark, nothing added, removed or changed.
  void SaveToFile(const std::string& file_name) const;

 private:
  TMemo& memo_;
};

class TMemo {
 public:
  TMemo() : lines_(*this) {}
  TMemo(const TMemo&) = delete;
  TMemo& operator=(const TMemo&) = delete;

  // The text, joined into one string on the first call after
  // SetTextPieces.
  const std::string& Text() const;
  void SetText(std::string text);
  // Takes a text held in pieces, the text being the pieces one after the
  // other. Saving writes them as they are, without joining them first.
  void SetTextPieces(std::vector<TextBuffer> pieces);
  TStrings& Lines() { return lines_; }

 private:
  friend class TStrings;

  mutable std::string text_;
  mutable std::vector<TextBuffer> pieces_;  // when not empty, the text
  TStrings lines_;
};

}  // namespace nuvrel
