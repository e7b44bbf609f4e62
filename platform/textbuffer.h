// The buffer the clue text is written into: address space taken straight
// from the system, filled in place through a raw pointer. A file of its own
// because the generator, the memo and the tests all hold text in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvrel {

// A text written in place, at its end, through a raw pointer. Its memory is
// address space taken straight from the system: pages cost something only
// once they are written, nothing is zero-filled by us, and growing past the
// space first reserved moves the pages rather than copying them.
class TextBuffer {
 public:
  // Where a buffer takes small pages: for its first 512 KiB, so that a
  // text that stays short does not take a large page; or for its first 64
  // KiB only, for a buffer that is filled over and over and whose large
  // pages soon pay.
  enum class Pages { kSmallFirst, kLarge };
  TextBuffer() = default;
  // Reserves address space for `expected` bytes; asking for more than will
  // be written costs no memory. An estimate the system cannot reserve (or
  // that no block of this process could hold) gets less space first, and
  // the text grows past it when it must. Throws EOutOfMemory.
  explicit TextBuffer(std::uint64_t expected, Pages pages = Pages::kSmallFirst);
  ~TextBuffer();
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Where the next `more` bytes go; they are not part of the text until
  // SetEnd. Throws EOutOfMemory when the room cannot be had.
  char* Room(std::size_t more) {
    if (capacity_ - size_ < more) Grow(more);
    return data_ + size_;
  }
  // Ends the text at `end`, a pointer into the room last asked for.
  void SetEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_); }
  void Append(std::string_view text);
  // Empties the text, keeping its pages for the next one.
  void Clear() { size_ = 0; }

  const char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return {data_, size_}; }
  // Gives the pages wholly below `offset` back to the system; the text there
  // must not be read again.
  void ReleaseBelow(std::size_t offset);
  // Gives back the pages past the end of the text that room asked for
  // brought in (the rest of a large page, the room for the longest line).
  void Trim();

 private:
  void Grow(std::size_t more);

  std::size_t SmallFor() const;
  std::size_t WholeSpace(std::size_t bytes) const;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  Pages pages_ = Pages::kSmallFirst;
};

// The text made of the pieces one after the other, as one string. Each
// piece's memory is given back as it is copied, so the two copies never
// coexist in full; the pieces are left empty. Throws EOutOfMemory, leaving
// the pieces as they were, when the string cannot be had.
std::string JoinText(std::vector<TextBuffer>& pieces);

}  // namespace nuvrel
