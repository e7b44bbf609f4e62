// The process's standard streams, for the command-line front end. Named
// stdstreams.h so that no include of it can be taken for the C library's
// <stdio.h>.
#pragma once

#include <span>
#include <string_view>

namespace nuvrel {

// Writes all of data to standard output, bytes unchanged; throws EWriteError
// when the system writes fewer bytes.
void WriteStandardOutput(std::span<const char> data);
// Writes text to standard error; failures are ignored, as there is nowhere
// left to report them.
void WriteStandardError(std::string_view text);
// True when standard error is a terminal (a console on Windows): where a
// line that keeps being rewritten is read by a person, not kept in a file.
bool StandardErrorIsTerminal();

}  // namespace nuvrel
