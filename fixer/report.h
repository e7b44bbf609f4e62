// The report lines on a fix's look, in one place so that every front end
// (the command line, a page) prints the same words.
#pragma once

#include <string>

#include "fixer/look.h"

namespace nuvrel::fixer {

// "black shapes: 9 -> 9", "white regions: 4 -> 4" and "lone cells added: 0",
// each ended by a newline.
std::string ReportText(const Look& look);

}  // namespace nuvrel::fixer
