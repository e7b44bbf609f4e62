// The text of a form description, read into a tree of objects and their
// stored properties. Checking the tree against a form class is
// form/formdesign.h's work and building the window the form's
// (form/form.h); this file only reads the text.
//
// The text, in UTF-8:
//
//   # a comment runs to the end of its line
//   object Form1: TForm1           an object: its name and class
//     Caption = 'Nuvrel Beta 0.2'  a property: name = value
//     Font.Style = [fsBold]        names may hold dots
//     object Edit1: TEdit          objects nest: a child of Form1
//       Left = 8
//     end
//   end
//
// A value is a decimal integer with an optional minus sign, a string in
// single quotes (two quotes stand for one), an identifier (True, clBtnFace),
// a set of identifiers in brackets ([fsBold, fsItalic] or []) or a list of
// strings in parentheses (('first line' 'second line')). Exactly one object
// stands at the top. Anything else is a failure with the line it is on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvrel {

struct FormValue {
  enum class Kind { kInteger, kString, kIdentifier, kSet, kList };
  Kind kind = Kind::kInteger;
  std::int32_t integer = 0;
  std::string text;                // kString and kIdentifier
  std::vector<std::string> items;  // kSet (identifiers) and kList (strings)
};

struct FormProperty {
  std::string name;
  FormValue value;
  int line = 0;
};

struct FormObject {
  std::string name;
  std::string class_name;
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
  int line = 0;
};

// Reads a form description; throws EReadError naming the source and the
// line when the text does not follow the grammar above.
FormObject ReadFormDescription(std::string_view text, std::string_view source_name);

}  // namespace nuvrel
