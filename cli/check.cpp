// The check and the exports: argument parsing, reading INPUT, running the
// solver against the clock, the report on standard output, the marked
// picture, and the exports through the puzzle file writers.
#include "cli/check.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/checkprogress.h"
#include "cli/cli.h"
#include "cli/markpicture.h"
#include "clues/press.h"
#include "platform/exceptions.h"
#include "platform/filestream.h"
#include "platform/stdstreams.h"
#include "platform/threadpolicy.h"
#include "puzzle/puzzleinput.h"
#include "solver/linesolver.h"
#include "solver/solver.h"

namespace nuvrel {

namespace {

constexpr char kProgram[] = "nuvrel-clues: ";
constexpr std::size_t kOpenRowsShown = 40;

using Clock = std::chrono::steady_clock;

int Usage(const char* usage) {
  WriteStandardError(usage);
  return kExitUsage;
}

constexpr char kCheckUsage[] =
    "Usage: nuvrel-clues --check [--time-limit SECONDS] [--mark OUT.bmp] [--quiet] [--] INPUT\n"
    "Tells whether the puzzle of INPUT (a BMP picture, a clue file, a .non, .nin\n"
    "or XML puzzle) has exactly one solution; see nuvrel-clues --help.\n";
constexpr char kFormatUsage[] =
    "Usage: nuvrel-clues --format text|non|xml|nin [--] INPUT OUTPUT\n"
    "Writes the puzzle of INPUT to OUTPUT (- for standard output) in the format;\n"
    "see nuvrel-clues --help.\n";

// Splits the arguments into options with their values and names. Returns
// false on an option it does not know or one without its value.
struct Parsed {
  std::vector<std::string> names;
  std::optional<std::string> time_limit;
  std::optional<std::string> mark;
  std::optional<std::string> format;
  bool check = false;
  bool quiet = false;
};

bool Parse(std::span<const std::string> args, Parsed& parsed) {
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--check") {
      parsed.check = true;
      continue;
    }
    if (arg == "--quiet") {
      parsed.quiet = true;
      continue;
    }
    bool known = false;
    for (auto [name, slot] : {std::pair{"--time-limit", &parsed.time_limit},
                              {"--mark", &parsed.mark},
                              {"--format", &parsed.format}}) {
      const std::string option = name;
      if (arg == option) {
        if (i + 1 == args.size() || slot->has_value()) return false;
        *slot = args[++i];
        known = true;
      } else if (arg.rfind(option + "=", 0) == 0) {
        if (slot->has_value()) return false;
        *slot = arg.substr(option.size() + 1);
        known = true;
      }
    }
    if (!known) return false;
  }
  return true;
}

// Seconds as a plain decimal: digits with at most one point.
std::optional<double> ParseSeconds(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  double value = 0;
  double scale = 0;
  for (const char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      return std::nullopt;
    }
  }
  if (text == ".") return std::nullopt;
  return value;
}

const char* VerdictText(solver::Verdict verdict) {
  switch (verdict) {
    case solver::Verdict::kUniqueLineSolvable:
      return "unique line-solvable";
    case solver::Verdict::kUniqueNeedsSearch:
      return "unique needs-search";
    case solver::Verdict::kMultiple:
      return "multiple";
    case solver::Verdict::kNone:
      return "none";
    case solver::Verdict::kUnknown:
      break;
  }
  return "unknown";
}

int ExitStatus(solver::Verdict verdict) {
  switch (verdict) {
    case solver::Verdict::kUniqueLineSolvable:
    case solver::Verdict::kUniqueNeedsSearch:
      return kExitSuccess;
    case solver::Verdict::kMultiple:
      return kExitMultiple;
    case solver::Verdict::kNone:
      return kExitNone;
    case solver::Verdict::kUnknown:
      break;
  }
  return kExitUnknown;
}

// The open cells of each row, as column ranges counted from 1: "3-5 9".
void AppendOpenRows(std::string& report, const solver::Result& result, std::size_t width,
                    std::size_t height) {
  std::size_t rows_listed = 0;
  std::size_t rows_open = 0;
  for (std::size_t y = 0; y < height; ++y) {
    std::string ranges;
    for (std::size_t x = 0; x < width;) {
      if (result.line_state[y * width + x] != solver::kUnknown) {
        ++x;
        continue;
      }
      std::size_t end = x;
      while (end + 1 < width && result.line_state[y * width + end + 1] == solver::kUnknown) {
        ++end;
      }
      ranges += ' ';
      ranges += std::to_string(x + 1);
      if (end > x) {
        ranges += '-';
        ranges += std::to_string(end + 1);
      }
      x = end + 1;
    }
    if (ranges.empty()) continue;
    ++rows_open;
    if (rows_listed < kOpenRowsShown) {
      report += "  row " + std::to_string(y + 1) + ":" + ranges + "\n";
      ++rows_listed;
    }
  }
  if (rows_open > rows_listed) {
    report += "  ... and " + std::to_string(rows_open - rows_listed) + " more rows\n";
  }
}

void WriteOutput(const std::string& name, const std::string& data) {
  if (name == "-") {
    WriteStandardOutput(data);
  } else {
    TFileStream(name, FileMode::kCreate).WriteBuffer(data);
  }
}

}  // namespace

void Complain(const std::string& text) {
  WriteStandardError(kProgram + text + "\n");
}

bool Reporting(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const InputError& e) {
    Complain(e.what());
  } catch (const Exception& e) {
    Complain(ErrorBoxText(e.Message()));
  } catch (const std::bad_alloc&) {
    Complain(ErrorBoxText(kOutOfMemory));
  }
  return false;
}

bool HasOption(std::span<const std::string> args, const std::string& option) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == option || arg.rfind(option + "=", 0) == 0) return true;
  }
  return false;
}

int RunCheckCommand(std::span<const std::string> args) {
  const Clock::time_point start = Clock::now();
  Parsed parsed;
  if (!Parse(args, parsed) || !parsed.check || parsed.format || parsed.names.size() != 1) {
    return Usage(kCheckUsage);
  }
  double limit = kDefaultTimeLimit;
  if (parsed.time_limit) {
    const std::optional<double> seconds = ParseSeconds(*parsed.time_limit);
    if (!seconds) return Usage(kCheckUsage);
    limit = *seconds;
  }
  const std::string& name = parsed.names[0];

  PuzzleInput input;
  if (!Reporting([&] { input = LoadPuzzleInput(name, kMaxCheckCells); })) return kExitFailure;
  const solver::Puzzle& puzzle = input.file.puzzle;
  const std::uint64_t cells =
      static_cast<std::uint64_t>(puzzle.width) * static_cast<std::uint64_t>(puzzle.height);
  if (cells > kMaxCheckCells) {
    Complain(name + ": a puzzle of " + std::to_string(puzzle.width) + " x " +
             std::to_string(puzzle.height) + " cells is larger than the " +
             std::to_string(kMaxCheckCells) + " cells this command takes.");
    return kExitFailure;
  }
  if (parsed.mark && MarkFileBytes(puzzle.width, puzzle.height) > 0xFFFFFFFFu / 2) {
    Complain(*parsed.mark + ": the marked picture of a " + std::to_string(puzzle.width) + " x " +
             std::to_string(puzzle.height) + " puzzle would be too large.");
    return kExitFailure;
  }

  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
  solver::Result result;
  {
    ProgressLine progress(start, deadline, !parsed.quiet && StandardErrorIsTerminal());
    solver::Options options;
    options.goal = input.file.goal;
    options.expired = [deadline] { return Clock::now() >= deadline; };
    options.progress = [&progress](const solver::Progress& now) { progress.Update(now); };
    if (threads::SearchesSideBySide()) options.side_by_side = threads::RunSideBySide;
    if (!Reporting([&] { result = solver::Solve(puzzle, options); })) return kExitFailure;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::string report = VerdictText(result.verdict);
  report += "\nsize: " + std::to_string(puzzle.width) + " x " + std::to_string(puzzle.height) +
            "\nline logic decides: " + std::to_string(result.line_decided) + " of " +
            std::to_string(cells) + " cells\nprobes: " + std::to_string(result.probes) +
            "\nsearch steps: " + std::to_string(result.search_steps) + "\n";
  if (result.verdict == solver::Verdict::kUniqueLineSolvable ||
      result.verdict == solver::Verdict::kUniqueNeedsSearch) {
    report += "difficulty: " + Difficulty(result) + "\n";
  }
  char time_text[64];
  std::snprintf(time_text, sizeof time_text, "time: %.3f s\n", seconds);
  report += time_text;
  if (result.verdict == solver::Verdict::kMultiple) {
    std::uint64_t differing = 0;
    for (std::size_t c = 0; c < result.first.size(); ++c) {
      differing += result.first[c] != result.second[c];
    }
    std::uint64_t open = 0;
    for (const std::uint8_t cell : result.line_state)
      open += cell == solver::kUnknown;
    report += std::string("cells differing between ") +
              (input.from_picture ? "the picture and another solution: " : "two solutions: ") +
              std::to_string(differing) +
              "\ncells line logic leaves open: " + std::to_string(open) + "\n";
    AppendOpenRows(report, result, static_cast<std::size_t>(puzzle.width),
                   static_cast<std::size_t>(puzzle.height));
  }
  const bool written = Reporting([&] {
    WriteStandardOutput(report);
    if (parsed.mark) {
      if (const std::optional<std::string> picture =
              MarkPicture(result, puzzle.width, puzzle.height)) {
        TFileStream(*parsed.mark, FileMode::kCreate).WriteBuffer(*picture);
      }
    }
  });
  return written ? ExitStatus(result.verdict) : kExitFailure;
}

int RunFormatCommand(std::span<const std::string> args) {
  Parsed parsed;
  if (!Parse(args, parsed) || parsed.check || parsed.mark || parsed.time_limit || parsed.quiet ||
      !parsed.format || parsed.names.size() != 2) {
    return Usage(kFormatUsage);
  }
  PuzzleFormat format;
  if (*parsed.format == "text") {
    format = PuzzleFormat::kText;
  } else if (*parsed.format == "non") {
    format = PuzzleFormat::kNon;
  } else if (*parsed.format == "xml") {
    format = PuzzleFormat::kXml;
  } else if (*parsed.format == "nin") {
    format = PuzzleFormat::kNin;
  } else {
    return Usage(kFormatUsage);
  }
  const std::string& input_name = parsed.names[0];
  const std::string& output_name = parsed.names[1];
  // A picture's clue text is the window's, byte for byte, written as the
  // tool writes it without --format.
  if (format == PuzzleFormat::kText && IsPictureInput(input_name)) {
    const bool pressed =
        Reporting([&] { RunPress(input_name, output_name, *CommandLineSink(output_name)); });
    return pressed ? kExitSuccess : kExitFailure;
  }
  const bool written = Reporting([&] {
    WriteOutput(output_name, WritePuzzleFile(LoadPuzzleInput(input_name, UINT64_MAX).file, format));
  });
  return written ? kExitSuccess : kExitFailure;
}

const char* VerdictName(solver::Verdict verdict) {
  return VerdictText(verdict);
}

std::optional<double> ParseTimeLimit(const std::string& text) {
  return ParseSeconds(text);
}

std::string Difficulty(const solver::Result& result) {
  std::string text = std::to_string(result.line_rounds) +
                     (result.line_rounds == 1 ? " round" : " rounds") + " of line logic";
  if (result.search_steps > 0) return text + ", then search";
  if (result.probes > 0) return text + ", then probing";
  return text;
}

}  // namespace nuvrel
