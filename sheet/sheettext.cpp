// The title's cleaning and the SVG's text layer.
#include "sheet/sheettext.h"

#include <cstdint>
#include <cstdio>

namespace nuvrel {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8Length(std::string_view text) {
  // Plain char may be signed, and a byte from 0x80 up would then be negative and pass the ASCII
  // test below. The text must not be empty, as byte 0 is read unchecked.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t first = byte(0);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  // The smallest code point that needs this length. It rejects overlong forms: C0 AF decodes to
  // 0x2F, below 0x80, so the result is 0.
  std::uint32_t lowest = 0;
  std::uint32_t code = 0;
  if ((first & 0xE0) == 0xC0) {
    length = 2, lowest = 0x80, code = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3, lowest = 0x800, code = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4, lowest = 0x10000, code = first & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = code << 6 | (byte(i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

// Going byte by byte is enough for UTF-8, since the bytes of a longer sequence are all 0x80 or
// above and match none of these cases.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

std::string PrintableTitle(std::string_view title) {
  std::string out;
  while (!title.empty()) {
    const std::size_t length = Utf8Length(title);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a broken lead byte is kept: E2
      // 41 gives U+FFFD, then A.
      title.remove_prefix(1);
      continue;
    }
    const auto first = static_cast<std::uint8_t>(title[0]);
    // C0 controls, DEL and the C1 controls (U+0080 to U+009F).
    const bool control =
        first < 0x20 || first == 0x7F ||
        (length == 2 && first == 0xC2 && static_cast<std::uint8_t>(title[1]) < 0xA0);
    // A two-byte control such as C2 85 becomes a single space, while C2 A0, the no-break space, is
    // kept.
    if (control) {
      out += ' ';
    } else {
      out.append(title.substr(0, length));
    }
    title.remove_prefix(length);
  }
  return out;
}

std::string WithTextLayer(std::string svg, std::span<const PlacedText> texts) {
  // The last closing tag is the outermost one, even if the drawing nests further svg elements.
  const std::size_t end = svg.rfind("</svg>");
  if (end == std::string::npos) return svg;
  // The middle anchor matches PlacedText, whose x is the text's centre.
  std::string layer =
      "<g style=\"fill:#000000;fill-opacity:0;stroke:none;"
      "font-family:'DejaVu Sans',sans-serif;text-anchor:middle\">\n";
  for (const PlacedText& text : texts) {
    layer += "<text x=\"" + Number(text.x) + "\" y=\"" + Number(text.baseline) + "\" font-size=\"" +
             Number(text.size) + "\">";
    AppendEscaped(layer, text.text);
    layer += "</text>\n";
  }
  layer += "</g>\n";
  svg.insert(end, layer);
  return svg;
}

}  // namespace nuvrel
