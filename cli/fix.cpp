// The fix command: its arguments, reading the picture, the fixer and the
// two checks against the clock, the progress line, the fixed picture and
// the marked one written, and the report on standard output.
#include "cli/fix.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/bmpwriter.h"
#include "cli/check.h"
#include "cli/checkprogress.h"
#include "cli/cli.h"
#include "cli/markpicture.h"
#include "fixer/fixer.h"
#include "fixer/look.h"
#include "fixer/report.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/stdstreams.h"
#include "puzzle/puzzleinput.h"
#include "solver/solver.h"

namespace nuvrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kFixUsage[] =
    "Usage: nuvrel-clues --fix OUT.bmp [--keep-black | --keep-white] [--fewest]\n"
    "                    [--time-limit SECONDS] [--mark MARK.bmp] [--quiet] [--] INPUT\n"
    "Writes to OUT.bmp the nearest picture found to the picture INPUT whose\n"
    "puzzle line logic alone solves; see nuvrel-clues --help.\n";

struct FixArgs {
  std::optional<std::string> out;
  std::optional<std::string> mark;
  std::optional<std::string> time_limit;
  bool keep_black = false;
  bool keep_white = false;
  bool fewest = false;
  bool quiet = false;
  std::vector<std::string> names;
};

// False on an unknown option, a value missing or a value or flag given
// twice, or both --keep options.
bool ParseFixArgs(std::span<const std::string> args, FixArgs& parsed) {
  const std::pair<const char*, std::optional<std::string>*> valued[] = {
      {"--fix", &parsed.out}, {"--mark", &parsed.mark}, {"--time-limit", &parsed.time_limit}};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      parsed.names.insert(parsed.names.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          args.end());
      break;
    }
    if (arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.names.push_back(arg);
    } else if (arg == "--keep-black" || arg == "--keep-white" || arg == "--fewest" ||
               arg == "--quiet") {
      bool& flag = arg == "--keep-black"   ? parsed.keep_black
                   : arg == "--keep-white" ? parsed.keep_white
                   : arg == "--fewest"     ? parsed.fewest
                                           : parsed.quiet;
      if (flag) return false;
      flag = true;
    } else {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      std::optional<std::string>* slot = nullptr;
      for (const auto& [option, target] : valued) {
        if (name == option) slot = target;
      }
      if (slot == nullptr || slot->has_value()) return false;
      if (equals != std::string::npos) {
        *slot = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        *slot = args[++i];
      } else {
        return false;
      }
    }
  }
  return !(parsed.keep_black && parsed.keep_white) && parsed.out && !parsed.out->empty() &&
         *parsed.out != "-" && parsed.names.size() == 1;
}

// The report's lines on a check of a picture: its verdict and, for a
// puzzle with one solution, how hard it is.
std::string Verdict(const char* which, const solver::Result& result) {
  std::string text = std::string(which) + ": " + VerdictName(result.verdict) + "\n";
  if (result.verdict == solver::Verdict::kUniqueLineSolvable ||
      result.verdict == solver::Verdict::kUniqueNeedsSearch) {
    text += std::string(which) + " difficulty: " + Difficulty(result) + "\n";
  }
  return text;
}

// Everything after the arguments: a failure that has its exception is
// thrown, to be told by RunFixCommand.
int FixPicture(const FixArgs& parsed, double limit, Clock::time_point start) {
  const std::string& name = parsed.names[0];
  const std::string& out = *parsed.out;
  const PuzzleInput input = LoadPuzzleInput(name, kMaxFixCells);
  if (!input.from_picture) {
    Complain(name + ": --fix takes a BMP picture, not a puzzle file.");
    return kExitFailure;
  }
  // The drawing is never replaced: the fix and its mark go to files of
  // their own. (A picture of at most kMaxFixCells cells has a marked picture
  // of at most about 80 MB, well within the format's 32-bit sizes.)
  if (SameFile(name, out)) {
    Complain(out + ": the fix would replace the picture it is made from.");
    return kExitFailure;
  }
  if (parsed.mark &&
      (*parsed.mark == out || SameFile(*parsed.mark, out) || SameFile(*parsed.mark, name))) {
    Complain(*parsed.mark + ": the marked picture would replace the picture or its fix.");
    return kExitFailure;
  }
  const solver::Puzzle& puzzle = input.file.puzzle;
  const std::vector<std::uint8_t>& picture = input.file.goal;

  // The fix first, since it is what was asked for; the input's check then
  // has what time is left, and the fix's own check needs line logic alone.
  // The fixer is hurried at half the limit, to the quick fix of whole
  // lines, and stopped at 85 %, leaving time for the fix's own check.
  const auto at = [start, limit](double share) {
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(limit * share));
  };
  const Clock::time_point deadline = at(1.0);
  const Clock::time_point hurry = at(0.5);
  const Clock::time_point fix_deadline = at(0.85);
  const auto expired = [deadline] { return Clock::now() >= deadline; };
  fixer::Result fix;
  {
    ProgressLine progress(start, deadline, !parsed.quiet && StandardErrorIsTerminal());
    fixer::Options options;
    options.keep = parsed.keep_black   ? fixer::Keep::kBlack
                   : parsed.keep_white ? fixer::Keep::kWhite
                                       : fixer::Keep::kNeither;
    options.fewest = parsed.fewest;
    options.expired = [&progress, fix_deadline] {
      progress.Update(std::string("fixing"));
      return Clock::now() >= fix_deadline;
    };
    options.hurry = [hurry] { return Clock::now() >= hurry; };
    fix = fixer::Fix(puzzle.width, puzzle.height, picture, options);
  }
  solver::Options check;
  check.goal = picture;
  check.expired = expired;
  const solver::Result before = solver::Solve(puzzle, check);
  const bool found = fix.status == fixer::Status::kFixed || fix.status == fixer::Status::kUnchanged;
  solver::Result after;
  if (found) {
    solver::Options check_fix;
    check_fix.goal = fix.picture;
    after = solver::Solve(solver::PuzzleOf(puzzle.width, puzzle.height, fix.picture), check_fix);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::string report;
  switch (fix.status) {
    case fixer::Status::kFixed:
      report = "fixed\n";
      break;
    case fixer::Status::kUnchanged:
      report = "unchanged\n";
      break;
    case fixer::Status::kStopped:
      report = "not fixed\n";
      break;
  }
  report += Verdict("input", before);
  if (found) report += Verdict("output", after);
  report += "size: " + std::to_string(puzzle.width) + " x " + std::to_string(puzzle.height) + "\n";
  if (fix.status == fixer::Status::kStopped) {
    report += "reason: the time limit ran out\n";
  } else {
    report += "cells changed: " + std::to_string(fix.changes.size()) + "\n";
    report += fixer::ReportText(fixer::CompareLook(static_cast<std::size_t>(puzzle.width),
                                                   static_cast<std::size_t>(puzzle.height), picture,
                                                   fix.picture));
    const auto width = static_cast<std::size_t>(puzzle.width);
    for (const fixer::Change& change : fix.changes) {
      report += "change: " + std::to_string(change.cell / width + 1) + " " +
                std::to_string(change.cell % width + 1) + (change.black ? " black\n" : " white\n");
    }
    if (fix.hurried) {
      report += "note: the time limit hurried the fix: whole lines were filled\n";
    } else if (fix.polish_cut_short) {
      report += "note: the time limit cut short the search for fewer changes\n";
    }
  }
  report += "tries: " + std::to_string(fix.tries) + "\n";
  char time_text[64];
  std::snprintf(time_text, sizeof time_text, "time: %.3f s\n", seconds);
  report += time_text;

  if (found) {
    TFileStream(out, FileMode::kCreate)
        .WriteBuffer(EncodeBmp1(puzzle.width, puzzle.height, fix.picture));
    if (parsed.mark) {
      TFileStream(*parsed.mark, FileMode::kCreate)
          .WriteBuffer(MarkChanges(picture, fix.picture, puzzle.width, puzzle.height));
    }
  }
  WriteStandardOutput(report);
  return found ? kExitSuccess : kExitNotFixed;
}

}  // namespace

int RunFixCommand(std::span<const std::string> args) {
  const Clock::time_point start = Clock::now();
  FixArgs parsed;
  const bool usable = ParseFixArgs(args, parsed);
  std::optional<double> limit = kDefaultTimeLimit;
  if (usable && parsed.time_limit) limit = ParseTimeLimit(*parsed.time_limit);
  if (!usable || !limit) {
    WriteStandardError(kFixUsage);
    return kExitUsage;
  }
  // One place tells every failure: the reader's, the file stream's, memory.
  int status = kExitFailure;
  Reporting([&] { status = FixPicture(parsed, *limit, start); });
  return status;
}

}  // namespace nuvrel
