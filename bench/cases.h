// The benchmark's pictures: large BMP files of the common depths, written
// straight from a few lines of drawing code, each with the clue text a plain
// pixel-by-pixel scan gives for it. The clue text is worked out from the
// pixels the drawing code chose, never from a decoded file, so it checks the
// reader and the generator together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nuvrel::bench {

struct CaseInfo {
  const char* name;
  const char* description;
  std::int32_t width;
  std::int32_t height;
};

// Every case, in the order the benchmark reports them.
const std::vector<CaseInfo>& Cases();

// Writes `folder`/NAME.bmp and `folder`/NAME.txt, the clue text of the
// picture by the plain scan. Returns false for an unknown name.
bool MakeCase(const std::string& name, const std::string& folder);

}  // namespace nuvrel::bench
