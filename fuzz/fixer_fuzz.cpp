// Fuzz target: the fixer on small pictures with options from the fuzzer,
// checking what every fix promises: the fixed picture's puzzle is unique and
// solved by line logic alone, only cells the keep rule lets change changed,
// the list of changes names exactly the cells that differ, "not fixed"
// comes only after the clock said stop, and the fixer stops at the first
// time it is told to. The first byte picks the options:
//   bits 0-1: the keep rule (0 neither, 1 black, 2 white, 3 neither);
//   bit 2: the fewest changes rather than the look;
//   bit 3: hurried from the start (whole lines);
//   bits 4-7: how many looks at the clock before it says stop (0: never).
// Then the width and the height (1 to 12), then the picture's bits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fixer/fixer.h"
#include "fixer/look.h"
#include "solver/solver.h"

namespace {

[[noreturn]] void Fail(const char* what, int width, int height) {
  std::fprintf(stderr, "%s (a %d x %d picture)\n", what, width, height);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  namespace fixer = nuvrel::fixer;
  const unsigned keep_bits = data[0] & 3u;
  const fixer::Keep keep = keep_bits == 1   ? fixer::Keep::kBlack
                           : keep_bits == 2 ? fixer::Keep::kWhite
                                            : fixer::Keep::kNeither;
  const bool fewest = data[0] & 4u;
  const bool hurried = data[0] & 8u;
  const int looks_allowed = data[0] >> 4;
  const int width = 1 + data[1] % 12;
  const int height = 1 + data[2] % 12;
  data += 3;
  size -= 3;
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height));
  for (std::size_t c = 0; c < picture.size(); ++c)
    picture[c] = c / 8 < size ? (data[c / 8] >> (c % 8)) & 1u : 0;

  // The clock: a count of looks, so that a run costs a bounded amount of
  // work whatever the picture. Without a stop, a limit of looks far past
  // what a 12 x 12 picture takes still bounds it.
  int looks = 0;
  bool stop_said = false;
  bool asked_after_stop = false;
  fixer::Options options;
  options.keep = keep;
  options.fewest = fewest;
  options.work_between_looks = std::uint64_t{1} << 14;
  options.polish_work = std::uint64_t{1} << 20;
  options.expired = [&] {
    if (stop_said) asked_after_stop = true;
    ++looks;
    stop_said = looks_allowed > 0 ? looks >= looks_allowed : looks >= 4096;
    return stop_said;
  };
  if (hurried) options.hurry = [] { return true; };
  const fixer::Result result = fixer::Fix(width, height, picture, options);
  if (asked_after_stop) Fail("the fixer went on after the clock said stop", width, height);
  if (result.status == fixer::Status::kStopped) {
    if (!stop_said) Fail("not fixed, though the clock never said stop", width, height);
    if (!result.picture.empty()) Fail("not fixed, with a picture", width, height);
    return 0;
  }
  if (result.picture.size() != picture.size()) Fail("a fix of the wrong size", width, height);

  nuvrel::solver::Options check;
  check.goal = result.picture;
  const nuvrel::solver::Result verdict =
      nuvrel::solver::Solve(nuvrel::solver::PuzzleOf(width, height, result.picture), check);
  if (verdict.verdict != nuvrel::solver::Verdict::kUniqueLineSolvable)
    Fail("the fix is not unique line-solvable", width, height);

  std::size_t listed = 0;
  for (std::size_t c = 0; c < picture.size(); ++c) {
    const bool before = picture[c] != 0;
    const bool after = result.picture[c] != 0;
    if (before == after) continue;
    if ((keep == fixer::Keep::kBlack && before) || (keep == fixer::Keep::kWhite && !before))
      Fail("a cell the keep rule holds was changed", width, height);
    if (listed >= result.changes.size() || result.changes[listed].cell != c ||
        result.changes[listed].black != after) {
      Fail("the changes do not list the cells that differ", width, height);
    }
    ++listed;
  }
  if (listed != result.changes.size()) Fail("changes listed that are not", width, height);
  if ((result.status == fixer::Status::kUnchanged) != (listed == 0))
    Fail("unchanged does not match the changes", width, height);
  // An unchanged picture keeps every measure of its look.
  const fixer::Look look = fixer::CompareLook(
      static_cast<std::size_t>(width), static_cast<std::size_t>(height), picture, result.picture);
  if (listed == 0 && !look.Kept()) Fail("an unchanged picture lost its look", width, height);
  return 0;
}
