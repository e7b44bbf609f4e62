// The line a long check or fix keeps on standard error while it runs: what
// it is doing, how many cells are still open and how long it may still
// take, rewritten in place. A file of its own because it is the only part
// of the commands that writes while the solver or the fixer works.
#pragma once

#include <chrono>
#include <string>

#include "solver/solver.h"

namespace nuvrel {

// The line's text, without the carriage return that puts it in place.
std::string ProgressText(const solver::Progress& progress, double seconds_left);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // `shown`: whether the line is written at all (standard error is a
  // terminal, and the user did not ask for quiet).
  ProgressLine(Clock::time_point start, Clock::time_point deadline, bool shown);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Rewrites the line once the check has run a second, at most four times
  // a second.
  void Update(const solver::Progress& progress);
  // The same for work the solver does not describe: "nuvrel-clues: DOING,
  // N s left".
  void Update(const std::string& doing);

 private:
  // Writes the text the callable makes from the seconds left, when due.
  template <typename Text>
  void Write(Text text);

  Clock::time_point deadline_;
  Clock::time_point next_;
  bool shown_;
  std::size_t width_ = 0;  // of the text on the line now
};

}  // namespace nuvrel
