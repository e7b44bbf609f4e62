// A form description checked against its form class and turned into what the
// window will be: every property's value validated, lengths scaled to
// device-independent pixels (1/96 inch), strings in UTF-16, handlers bound by
// name. No toolkit is involved: a toolkit's backend applies the result
// (form/toolkit.h), so every description failure is found here, the same on
// every toolkit, before a single window is made.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "form/formreader.h"

namespace nuvrel {

// The colours a description may name. The first three follow the desktop's
// colour scheme, so the toolkit resolves them.
enum class NamedColour { kBtnFace, kWindow, kWindowText, kBlack, kWhite };

struct FontStyles {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
};

// A control's or form's font as the description changes it; what it leaves
// out stays as the control inherits it.
struct FontDesign {
  std::optional<std::u16string> name;
  std::optional<int> pixel_size;  // the character height, at least 1
  std::optional<FontStyles> styles;
  std::optional<NamedColour> colour;  // of the text
  // True when the description states any Font. property, Font.Charset
  // included: the control then has a font of its own rather than its
  // parent's.
  bool stated = false;
};

enum class ControlClass { kEdit, kButton, kMemo };

struct ControlDesign {
  ControlClass control_class = ControlClass::kEdit;
  std::string name;
  // Left and top default to the form's corner, width and height to the
  // control's natural size.
  int left = 0;
  int top = 0;
  std::optional<int> width;
  std::optional<int> height;
  FontDesign font;
  std::optional<std::u16string> text;  // an edit's Text, a button's Caption
  bool auto_select = true;             // edits
  std::string on_click;                // buttons: a published handler, or empty
};

// A memo is a text holder without a window: only its lines matter.
struct MemoDesign {
  std::string name;
  std::string text;  // the lines, in the description's bytes, joined by CR LF
};

struct FormDesign {
  std::string name;
  std::optional<int> left;
  std::optional<int> top;
  std::optional<int> client_width;
  std::optional<int> client_height;
  std::optional<std::u16string> caption;
  bool tool_window = false;       // a fixed size and a close button only
  bool centre_on_screen = false;  // on first show
  std::optional<NamedColour> colour;
  std::optional<std::string> icon;  // the name of an image resource
  FontDesign font;
  std::vector<ControlDesign> controls;  // in the description's order
  std::vector<MemoDesign> memos;
  // Indexes into controls in tab order: by TabOrder, controls without one
  // last, ties in the description's order.
  std::vector<std::size_t> tab_order;
};

// What a form class publishes for its description: its members by name and
// class, and the names of its handlers.
struct PublishedNames {
  std::map<std::string, ControlClass> members;
  std::set<std::string> handlers;
};

// Checks the description read from source_name against the form class and
// returns the design. Throws EReadError "Error reading form SOURCE, line N:
// ..." at the first failure: another class, an unknown class or property, a
// value of the wrong kind or out of range, a member described twice or not at
// all, a handler that is not published, an image has_image does not know.
FormDesign DesignForm(const FormObject& root, const std::string& class_name,
                      const PublishedNames& published,
                      const std::function<bool(const std::string&)>& has_image,
                      std::string_view source_name);

// The UTF-16 form of a UTF-8 string; nothing when the bytes are not UTF-8
// (a stray or missing continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF).
std::optional<std::u16string> Utf16FromUtf8(std::string_view text);

}  // namespace nuvrel
