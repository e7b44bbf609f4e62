// The form description reader: a small recursive-descent parser over the
// text, on its own so that it knows nothing of form classes or toolkits.
#include "form/formreader.h"

#include <cctype>

#include "platform/exceptions.h"

namespace nuvrel {

namespace {

// Objects nest this deep at most; a window with its controls needs two.
constexpr int kMaxDepth = 16;

// The cast matters because the text is UTF-8: where char is signed, a byte above 127 is negative,
// and passing that to isalpha is undefined.
bool IsIdentifierStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// A single forward pass: pos_ never moves back, so one character of lookahead decides each step,
// and the first failure throws. Start a new Parser for each text.
class Parser {
 public:
  Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

  FormObject ReadTop() {
    SkipBlanks();
    if (ReadIdentifier("'object'") != "object") Fail("expected 'object'");
    FormObject root = ReadObject(0);
    SkipBlanks();
    if (pos_ < text_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EReadError("Error reading form " + std::string(source_) + ", line " +
                     std::to_string(line_) + ": " + what);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  // The '\0' at the end is no digit, letter or punctuation, so callers can test the next character
  // without checking for the end first.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Skips spaces, line ends and comments, counting lines.
  void SkipBlanks() {
    while (!AtEnd()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        // Stops before the line end so that the branch above counts it.
        while (!AtEnd() && text_[pos_] != '\n')
          ++pos_;
      } else {
        break;
      }
    }
  }

  std::string ReadIdentifier(const char* what) {
    SkipBlanks();
    if (!IsIdentifierStart(Peek())) Fail(std::string("expected ") + what);
    std::size_t start = pos_;
    while (!AtEnd() && IsIdentifierChar(text_[pos_]))
      ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  void Expect(char c) {
    SkipBlanks();
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  // Reads an object after its keyword 'object', up to its 'end'.
  FormObject ReadObject(int depth) {
    // The top object has depth 0, so 16 levels pass and a 17th fails, which also bounds the
    // recursion.
    if (depth >= kMaxDepth) Fail("objects nested too deep");
    FormObject object;
    object.line = line_;
    object.name = ReadIdentifier("an object name");
    Expect(':');
    object.class_name = ReadIdentifier("a class name");
    for (;;) {
      // Text that runs out before 'end' fails here. Since names take dots, "end.x" is one word and
      // thus a property name, not the keyword.
      std::string word = ReadIdentifier("a property, 'object' or 'end'");
      if (word == "end") return object;
      if (word == "object") {
        object.children.push_back(ReadObject(depth + 1));
        continue;
      }
      FormProperty property;
      property.name = std::move(word);
      // Taken before Expect, which may skip line ends: the line stored is the name's, even if '='
      // or the value stands lower.
      property.line = line_;
      Expect('=');
      property.value = ReadValue();
      object.properties.push_back(std::move(property));
    }
  }

  FormValue ReadValue() {
    SkipBlanks();
    FormValue value;
    char c = Peek();
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
      value.kind = FormValue::Kind::kInteger;
      value.integer = ReadInteger();
    } else if (c == '\'') {
      value.kind = FormValue::Kind::kString;
      value.text = ReadString();
    } else if (IsIdentifierStart(c)) {
      value.kind = FormValue::Kind::kIdentifier;
      value.text = ReadIdentifier("a value");
    } else if (c == '[') {
      value.kind = FormValue::Kind::kSet;
      ++pos_;
      SkipBlanks();
      if (Peek() == ']') {
        ++pos_;
        return value;
      }
      for (;;) {
        // A comma must be followed by another member, so "[a, ]" fails here while "[]" has already
        // returned.
        value.items.push_back(ReadIdentifier("a set member"));
        SkipBlanks();
        if (Peek() == ']') break;
        Expect(',');
      }
      ++pos_;
    } else if (c == '(') {
      value.kind = FormValue::Kind::kList;
      ++pos_;
      for (;;) {
        SkipBlanks();
        if (Peek() == ')') break;
        if (Peek() != '\'') Fail("expected a string or ')'");
        // Strings need a blank or comment between them: 'a' 'b' gives two items, but 'a''b' is a
        // single item, a'b.
        value.items.push_back(ReadString());
      }
      ++pos_;
    } else {
      Fail("expected a value");
    }
    return value;
  }

  std::int32_t ReadInteger() {
    bool negative = false;
    if (Peek() == '-') {
      negative = true;
      ++pos_;
    }
    if (!std::isdigit(static_cast<unsigned char>(Peek()))) Fail("expected a digit");
    std::int64_t magnitude = 0;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      magnitude = magnitude * 10 + (text_[pos_] - '0');
      // Checked after each digit, so the 64-bit magnitude cannot overflow however many digits
      // follow.
      if (magnitude > INT32_MAX) Fail("number too large");
      ++pos_;
    }
    // Refuses "12ab", and "1.5" too, since a dot counts as an identifier character.
    if (IsIdentifierChar(Peek())) Fail("expected a number");
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  }

  // A string in single quotes on one line; two quotes inside stand for one.
  std::string ReadString() {
    ++pos_;
    std::string result;
    for (;;) {
      if (AtEnd() || Peek() == '\n') Fail("string not closed on its line");
      char c = text_[pos_++];
      if (c == '\'') {
        // For 'it''s', the second quote is followed by another, so one is skipped and one kept:
        // it's. A quote followed by anything else closes the string.
        if (Peek() != '\'') return result;
        ++pos_;
      }
      result.push_back(c);
    }
  }

  std::string_view text_;
  std::string_view source_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

FormObject ReadFormDescription(std::string_view text, std::string_view source_name) {
  // The parser only views both arguments, but the returned tree holds its own copies and may
  // outlive them.
  return Parser(text, source_name).ReadTop();
}

}  // namespace nuvrel
