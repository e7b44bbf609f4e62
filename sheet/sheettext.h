// Text on a printed sheet that is not the drawing itself: the title made
// fit to print, and the SVG's layer of plain text. Files of their own because
// they only handle strings, apart from the drawing library.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace nuvrel {

// The title as printable UTF-8: a file name may hold any bytes, so each byte
// that does not start a valid UTF-8 sequence becomes U+FFFD, and control
// characters become spaces.
std::string PrintableTitle(std::string_view title);

// A piece of text drawn on the sheet, centred on x, its baseline at y.
struct PlacedText {
  std::string text;  // printable UTF-8
  double x = 0;
  double baseline = 0;
  double size = 0;  // the font size, in points
};

// An SVG drawing shows its text as outlines, which a browser can neither
// search nor copy nor read aloud: this puts the same text in as transparent
// <text> elements at the same places, before the drawing's closing tag.
// Returns the drawing unchanged when it has no closing tag.
std::string WithTextLayer(std::string svg, std::span<const PlacedText> texts);

}  // namespace nuvrel
