// nuvrel-clues --check and --format: is the puzzle of a picture or a puzzle
// file a good one, and the puzzle written in the formats other solvers read.
// Kept out of cli.cpp, which only hands the arguments over.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "solver/solver.h"

namespace nuvrel {

// Exit statuses of the check, beside kExitSuccess (unique), kExitFailure
// (INPUT unreadable) and kExitUsage.
inline constexpr int kExitMultiple = 3;
inline constexpr int kExitNone = 4;
inline constexpr int kExitUnknown = 5;

// The time limit of a check when none is given, in seconds.
inline constexpr double kDefaultTimeLimit = 60;

// Puzzles of more cells than this are not checked: the solver's memory is a
// small multiple of the cells.
inline constexpr std::uint64_t kMaxCheckCells = std::uint64_t{1} << 25;

// Runs "--check [--time-limit SECONDS] [--mark OUT.bmp] [--] INPUT" on the
// arguments after the program name; returns the exit status.
int RunCheckCommand(std::span<const std::string> args);

// Runs "--format FORMAT [--] INPUT OUTPUT".
int RunFormatCommand(std::span<const std::string> args);

// Writes "nuvrel-clues: TEXT" as a line of standard error.
void Complain(const std::string& text);

// Runs `work`; a failure (INPUT unreadable, an output unwritable, memory
// short) is told on standard error with its message. Returns whether the
// work was done.
bool Reporting(const std::function<void()>& work);

// True when `option` (or "option=...") comes before any "--".
bool HasOption(std::span<const std::string> args, const std::string& option);

// The report's name of a verdict: "unique line-solvable", "multiple" and so
// on.
const char* VerdictName(solver::Verdict verdict);

// A time limit as the options take it: a plain decimal, digits with at most
// one point; nothing when the text is not one.
std::optional<double> ParseTimeLimit(const std::string& text);

// How hard a puzzle with one solution is, for the report's difficulty line:
// "R rounds of line logic", with ", then probing" or ", then search" when
// line logic alone did not settle it.
std::string Difficulty(const solver::Result& result);

}  // namespace nuvrel
