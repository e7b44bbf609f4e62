// The clue text by its plain definition, pixel by pixel: the one reference
// the generator is held against by the tests, the fuzz targets and the
// benchmark's check of its pictures. A file of its own so that the
// benchmark's picture maker, which feeds a row at a time, uses it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/blackmask.h"

namespace nuvrel::test {

// The clue text of any picture, a pixel at a time.
std::string ReferenceClueText(const BlackMask& mask);

// Fed the picture one row at a time from the top (black[x] non-zero for a
// black pixel): each column keeps its current run and its finished runs;
// each row is written as it comes. Text() gives the whole clue text.
class ReferenceScan {
 public:
  ReferenceScan(std::int32_t width, std::int32_t height);

  void AddRow(const std::uint8_t* black);
  std::string Text();

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::uint32_t> run_;
  std::vector<std::vector<std::uint32_t>> column_runs_;
  std::string rows_;
};

}  // namespace nuvrel::test
