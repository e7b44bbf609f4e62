// nuvrel-bench-searches WAY SECONDS FILE...: the check's searches one at a
// time, for the benchmark's comparison of them. WAY is learning (the
// search that learns from conflicts, alone), depth-first (alone) or
// side-by-side (both on two threads, as the command runs them). For each
// puzzle file (any format the check reads) a line: the file, the verdict,
// the seconds, the search steps and the conflicts learnt from.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/check.h"
#include "platform/threadpolicy.h"
#include "puzzle/puzzleinput.h"
#include "solver/solver.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const std::string way = argc > 1 ? argv[1] : "";
  if (argc < 4 || (way != "learning" && way != "depth-first" && way != "side-by-side")) {
    std::fprintf(
        stderr, "usage: nuvrel-bench-searches learning|depth-first|side-by-side SECONDS FILE...\n");
    return 2;
  }
  const double limit = std::stod(argv[2]);
  for (int i = 3; i < argc; ++i) {
    nuvrel::PuzzleInput input;
    try {
      input = nuvrel::LoadPuzzleInput(argv[i], std::uint64_t{1} << 25);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
    nuvrel::solver::Options options;
    options.goal = input.file.goal;
    options.expired = [deadline] { return Clock::now() >= deadline; };
    options.learning = way != "depth-first";
    if (way == "side-by-side") options.side_by_side = nuvrel::threads::RunSideBySide;
    const nuvrel::solver::Result result = nuvrel::solver::Solve(input.file.puzzle, options);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // One word: the verdict's spaces as dashes.
    std::string verdict = nuvrel::VerdictName(result.verdict);
    std::replace(verdict.begin(), verdict.end(), ' ', '-');
    std::printf("%s %s %.3f %llu %llu\n", argv[i], verdict.c_str(), seconds,
                static_cast<unsigned long long>(result.search_steps),
                static_cast<unsigned long long>(result.conflicts));
    std::fflush(stdout);
  }
  return 0;
}
