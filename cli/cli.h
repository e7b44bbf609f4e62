// nuvrel-clues INPUT OUTPUT: one press of the start button from a script.
#pragma once

#include <span>
#include <string>

namespace nuvrel {

// Exit statuses of the front end.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs the front end on the arguments after the program name and returns the
// exit status. Output goes to the process's standard streams.
int RunCluesCommand(std::span<const std::string> args);

}  // namespace nuvrel
