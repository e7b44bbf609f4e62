// The holder of the clue text between its building and its writing. It gives
// its text back byte for byte and saves it with one write, unchanged.
#pragma once

#include <string>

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

  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  TStrings& Lines() { return lines_; }

 private:
  std::string text_;
  TStrings lines_;
};

}  // namespace nuvrel
