// nuvrel-clues --fix: the nearest picture found to a drawing whose puzzle
// line logic alone solves, written as a black-and-white BMP picture, and a
// report of what changed. Kept out of cli.cpp, which only hands the
// arguments over.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nuvrel {

// Exit status of a fix that found no picture, beside kExitSuccess (fixed,
// or already solved by line logic), kExitFailure and kExitUsage.
inline constexpr int kExitNotFixed = 6;

// Pictures of more cells than this are not fixed: every try of a change
// runs line logic over the whole grid.
inline constexpr std::uint64_t kMaxFixCells = std::uint64_t{1} << 22;

// Runs "--fix OUT.bmp [--keep-black | --keep-white] [--time-limit SECONDS]
// [--mark MARK.bmp] [--] INPUT" on the arguments after the program name;
// returns the exit status.
int RunFixCommand(std::span<const std::string> args);

}  // namespace nuvrel
