// Running another program in this process's place: the command-line tool
// hands its sheet command to a program of its own, which links the drawing
// libraries so that the tool itself needs none and starts quickly.
#pragma once

#include <span>
#include <string>

namespace nuvrel {

// The folder holding the running program's file, links resolved; empty
// when the system cannot tell.
std::string ProgramFolder();

// Runs the first of the program files in `paths` that exists in place of
// this process, with `name` as its name and `args` after it. Returns only
// by throwing EOSError, "Cannot run "path". " and the system's text, for
// the last file tried, when none can be run.
[[noreturn]] void RunInstead(std::span<const std::string> paths, const std::string& name,
                             std::span<const std::string> args);

}  // namespace nuvrel
