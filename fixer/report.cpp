// The look's report lines.
#include "fixer/report.h"

namespace nuvrel::fixer {

// Prints the five counts exactly as the Look holds them and passes no verdict, so changed and
// unchanged counts read alike.
std::string ReportText(const Look& look) {
  return "black shapes: " + std::to_string(look.shapes_before) + " -> " +
         std::to_string(look.shapes_after) +
         "\nwhite regions: " + std::to_string(look.regions_before) + " -> " +
         std::to_string(look.regions_after) +
         "\nlone cells added: " + std::to_string(look.lone_added) + "\n";
}

}  // namespace nuvrel::fixer
