// The checks of a form description against its form class, and the design
// they produce; a file of its own because it is the whole of what a toolkit
// backend need not know about descriptions.
#include "form/formdesign.h"

#include <algorithm>
#include <cstdint>

#include "platform/exceptions.h"

namespace nuvrel {

namespace {

const char* ClassName(ControlClass control_class) {
  switch (control_class) {
    case ControlClass::kEdit:
      return "TEdit";
    case ControlClass::kButton:
      return "TButton";
    case ControlClass::kMemo:
      return "TMemo";
  }
  return "";
}

// Checks one description. Positions, sizes and font heights are stated for a
// display of PixelsPerInch pixels per inch (96 unless the form says
// otherwise) and are scaled from there into device-independent pixels, which
// are themselves 1/96 inch: the toolkit scales those to the screen.
class Designer {
 public:
  Designer(const PublishedNames& published,
           const std::function<bool(const std::string&)>& has_image, std::string_view source)
      : published_(published), has_image_(has_image), source_(source) {}

  FormDesign Design(const FormObject& root, const std::string& class_name) {
    if (root.class_name != class_name) {
      Fail(root.line, "the description is of class " + root.class_name + ", not " + class_name);
    }
    for (const FormProperty& p : root.properties) {
      if (p.name == "PixelsPerInch") {
        pixels_per_inch_ = Integer(p);
        if (pixels_per_inch_ < 24 || pixels_per_inch_ > 960)
          Fail(p.line, "PixelsPerInch out of range");
      }
    }
    design_.name = root.name;
    FormProperties(root);
    for (const FormObject& child : root.children)
      Control(child);
    for (const auto& [name, control_class] : published_.members) {
      if (!described_.contains(name))
        Fail(root.line, root.name + "." + name + " is not in the description");
    }
    TabOrder();
    return std::move(design_);
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw EReadError("Error reading form " + source_ + ", line " + std::to_string(line) + ": " +
                     what);
  }
  [[noreturn]] void Unknown(const FormProperty& p) const {
    Fail(p.line, "property " + p.name + " does not exist here");
  }
  [[noreturn]] void BadValue(const FormProperty& p) const {
    Fail(p.line, "invalid value for " + p.name);
  }

  std::int32_t Integer(const FormProperty& p) const {
    if (p.value.kind != FormValue::Kind::kInteger) BadValue(p);
    return p.value.integer;
  }
  const std::string& Bytes(const FormProperty& p) const {
    if (p.value.kind != FormValue::Kind::kString) BadValue(p);
    return p.value.text;
  }
  // A string shown to the user, in UTF-16; text that is not UTF-8 is refused
  // rather than shown garbled.
  std::u16string String(const FormProperty& p) const {
    std::optional<std::u16string> text = Utf16FromUtf8(Bytes(p));
    if (!text) BadValue(p);
    return *std::move(text);
  }
  const std::string& Identifier(const FormProperty& p) const {
    if (p.value.kind != FormValue::Kind::kIdentifier) BadValue(p);
    return p.value.text;
  }
  bool Boolean(const FormProperty& p) const {
    const std::string& word = Identifier(p);
    if (word == "True") return true;
    if (word == "False") return false;
    BadValue(p);
  }
  int Scaled(std::int32_t value) const {
    return static_cast<int>(static_cast<std::int64_t>(value) * 96 / pixels_per_inch_);
  }
  int Length(const FormProperty& p) const {
    std::int32_t value = Integer(p);
    if (value < 0 || value > 10000) BadValue(p);
    return Scaled(value);
  }
  int Position(const FormProperty& p) const {
    std::int32_t value = Integer(p);
    if (value < -10000 || value > 10000) BadValue(p);
    return Scaled(value);
  }
  NamedColour Colour(const FormProperty& p) const {
    const std::string& name = Identifier(p);
    if (name == "clBtnFace") return NamedColour::kBtnFace;
    if (name == "clWindow") return NamedColour::kWindow;
    if (name == "clWindowText") return NamedColour::kWindowText;
    if (name == "clBlack") return NamedColour::kBlack;
    if (name == "clWhite") return NamedColour::kWhite;
    BadValue(p);
  }

  // Font.Name, Font.Height, Font.Style, Font.Color, Font.Charset. Returns
  // false for a property outside the font. Text is Unicode throughout, so
  // the charset chooses nothing and is only checked.
  bool Font(const FormProperty& p, FontDesign& font) const {
    if (p.name.rfind("Font.", 0) != 0) return false;
    font.stated = true;
    if (p.name == "Font.Name") {
      font.name = String(p);
    } else if (p.name == "Font.Height") {
      // Negative: the character height in pixels; positive: the cell
      // height, taken here as the same; 0: the default size.
      std::int32_t height = Integer(p);
      if (height < -1000 || height > 1000) BadValue(p);
      if (height != 0) font.pixel_size = std::max(1, Scaled(height < 0 ? -height : height));
    } else if (p.name == "Font.Style") {
      if (p.value.kind != FormValue::Kind::kSet) BadValue(p);
      FontStyles styles;
      for (const std::string& style : p.value.items) {
        if (style == "fsBold") {
          styles.bold = true;
        } else if (style == "fsItalic") {
          styles.italic = true;
        } else if (style == "fsUnderline") {
          styles.underline = true;
        } else if (style == "fsStrikeOut") {
          styles.strike_out = true;
        } else {
          BadValue(p);
        }
      }
      font.styles = styles;
    } else if (p.name == "Font.Color") {
      font.colour = Colour(p);
    } else if (p.name == "Font.Charset") {
      const std::string& charset = Identifier(p);
      if (charset != "DEFAULT_CHARSET" && charset != "ANSI_CHARSET" &&
          charset != "RUSSIAN_CHARSET") {
        BadValue(p);
      }
    } else {
      Unknown(p);
    }
    return true;
  }

  void FormProperties(const FormObject& root) {
    for (const FormProperty& p : root.properties) {
      if (Font(p, design_.font)) continue;
      if (p.name == "Left") {
        design_.left = Position(p);
      } else if (p.name == "Top") {
        design_.top = Position(p);
      } else if (p.name == "ClientWidth") {
        design_.client_width = Length(p);
      } else if (p.name == "ClientHeight") {
        design_.client_height = Length(p);
      } else if (p.name == "Caption") {
        design_.caption = String(p);
      } else if (p.name == "BorderStyle") {
        const std::string& style = Identifier(p);
        if (style == "bsToolWindow") {
          design_.tool_window = true;
        } else if (style != "bsSizeable") {
          BadValue(p);
        }
      } else if (p.name == "Position") {
        const std::string& position = Identifier(p);
        if (position == "poScreenCenter") {
          design_.centre_on_screen = true;
        } else if (position == "poDesigned") {
          design_.centre_on_screen = false;
        } else {
          BadValue(p);
        }
      } else if (p.name == "Color") {
        design_.colour = Colour(p);
      } else if (p.name == "Icon") {
        // The name of an image compiled into the program, such as MAINICON.
        const std::string& resource = Bytes(p);
        if (!has_image_(resource)) Fail(p.line, "no image resource " + resource);
        design_.icon = resource;
      } else if (p.name == "PixelsPerInch") {
        // Read before everything else, in Design.
      } else if (p.name == "TextHeight") {
        // Fonts are set by their pixel height, so the text height the layout
        // was measured with needs no use; it is only checked.
        if (Integer(p) <= 0) BadValue(p);
      } else {
        Unknown(p);
      }
    }
  }

  // The geometry, tab order and font every windowed control takes. Returns
  // false for a property it does not know.
  bool Placement(const FormProperty& p, ControlDesign& control,
                 std::optional<std::int32_t>& tab_order) const {
    if (p.name == "Left") {
      control.left = Position(p);
    } else if (p.name == "Top") {
      control.top = Position(p);
    } else if (p.name == "Width") {
      control.width = Length(p);
    } else if (p.name == "Height") {
      control.height = Length(p);
    } else if (p.name == "TabOrder") {
      std::int32_t order = Integer(p);
      if (order < 0) BadValue(p);
      tab_order = order;
    } else if (p.name == "ParentFont") {
      // Any Font. property gives the control a font of its own; a stored
      // ParentFont = False only says so once more.
      Boolean(p);
    } else {
      return Font(p, control.font);
    }
    return true;
  }

  // Checks that the object names a published member of its class, described
  // for the first time.
  void Member(const FormObject& object, ControlClass control_class) {
    auto member = published_.members.find(object.name);
    if (member == published_.members.end())
      Fail(object.line, design_.name + " has no member " + object.name);
    if (member->second != control_class)
      Fail(object.line, object.name + " is not of class " + object.class_name);
    if (!described_.insert(object.name).second)
      Fail(object.line, object.name + " is described twice");
  }

  void Control(const FormObject& object) {
    if (!object.children.empty()) Fail(object.children.front().line, "controls hold no controls");
    ControlDesign control;
    control.name = object.name;
    if (object.class_name == ClassName(ControlClass::kEdit)) {
      control.control_class = ControlClass::kEdit;
    } else if (object.class_name == ClassName(ControlClass::kButton)) {
      control.control_class = ControlClass::kButton;
    } else if (object.class_name == ClassName(ControlClass::kMemo)) {
      Memo(object);
      return;
    } else {
      Fail(object.line, "class " + object.class_name + " not found");
    }
    Member(object, control.control_class);
    std::optional<std::int32_t> tab_order;
    for (const FormProperty& p : object.properties) {
      if (control.control_class == ControlClass::kEdit) {
        if (p.name == "Text") {
          control.text = String(p);
          continue;
        }
        if (p.name == "AutoSelect") {
          control.auto_select = Boolean(p);
          continue;
        }
      } else {
        if (p.name == "Caption") {
          control.text = String(p);
          continue;
        }
        if (p.name == "OnClick") {
          const std::string& handler = Identifier(p);
          if (!published_.handlers.contains(handler)) Fail(p.line, "no handler named " + handler);
          control.on_click = handler;
          continue;
        }
      }
      if (!Placement(p, control, tab_order)) Unknown(p);
    }
    tab_orders_.push_back(tab_order.value_or(INT32_MAX));
    design_.controls.push_back(std::move(control));
  }

  // The memo's place, tab order, visibility and wrapping describe a box
  // nobody sees: they are checked and dropped.
  void Memo(const FormObject& object) {
    Member(object, ControlClass::kMemo);
    MemoDesign memo;
    memo.name = object.name;
    for (const FormProperty& p : object.properties) {
      if (p.name == "Lines") {
        if (p.value.kind != FormValue::Kind::kList) BadValue(p);
        memo.text.clear();
        for (std::size_t i = 0; i < p.value.items.size(); ++i) {
          if (i > 0) memo.text += "\r\n";
          memo.text += p.value.items[i];
        }
      } else if (p.name == "Visible" || p.name == "WordWrap") {
        Boolean(p);
      } else if (p.name == "Left" || p.name == "Top" || p.name == "Width" || p.name == "Height" ||
                 p.name == "TabOrder") {
        Integer(p);
      } else {
        Unknown(p);
      }
    }
    design_.memos.push_back(std::move(memo));
  }

  void TabOrder() {
    design_.tab_order.resize(design_.controls.size());
    for (std::size_t i = 0; i < design_.tab_order.size(); ++i)
      design_.tab_order[i] = i;
    std::stable_sort(design_.tab_order.begin(), design_.tab_order.end(),
                     [&](std::size_t a, std::size_t b) { return tab_orders_[a] < tab_orders_[b]; });
  }

  const PublishedNames& published_;
  const std::function<bool(const std::string&)>& has_image_;
  std::string source_;
  std::int32_t pixels_per_inch_ = 96;
  FormDesign design_;
  std::set<std::string> described_;
  std::vector<std::int32_t> tab_orders_;  // by control, as design_.controls
};

}  // namespace

FormDesign DesignForm(const FormObject& root, const std::string& class_name,
                      const PublishedNames& published,
                      const std::function<bool(const std::string&)>& has_image,
                      std::string_view source_name) {
  return Designer(published, has_image, source_name).Design(root, class_name);
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint32_t code = 0;
    std::size_t length = 0;
    std::uint32_t least = 0;  // the smallest code point of this length
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      code = lead & 0x1Fu;
      length = 2;
      least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      code = lead & 0x0Fu;
      length = 3;
      least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
      code = lead & 0x07u;
      length = 4;
      least = 0x10000;
    } else {
      return std::nullopt;  // a continuation byte or no lead byte at all
    }
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return std::nullopt;
      code = code << 6 | (next & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    if (code < 0x10000) {
      out.push_back(static_cast<char16_t>(code));
    } else {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FFu)));
    }
    i += length;
  }
  return out;
}

}  // namespace nuvrel
