// The check's progress line: its text, when it is written, and its wiping
// once the check ends, so that the report below it starts on a clean line.
#include "cli/checkprogress.h"

#include <cmath>

#include "platform/stdstreams.h"

namespace nuvrel {

namespace {

constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kEvery = std::chrono::milliseconds(250);

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string ProgressText(const solver::Progress& progress, double seconds_left) {
  std::string text = "nuvrel-clues: ";
  switch (progress.stage) {
    case solver::Progress::Stage::kLineLogic:
      text += "line logic";
      break;
    case solver::Progress::Stage::kProbing:
      text += "probing";
      break;
    case solver::Progress::Stage::kSearch:
      text += "search";
      break;
  }
  text += ", " + Plural(progress.open, "cell", "cells") + " open";
  if (progress.stage == solver::Progress::Stage::kSearch) {
    text += ", " + Plural(progress.solutions, "solution", "solutions") + " found, " +
            Plural(progress.dead_ends, "dead end", "dead ends");
  }
  const auto left = static_cast<std::uint64_t>(std::ceil(std::max(seconds_left, 0.0)));
  return text + ", " + std::to_string(left) + " s left";
}

ProgressLine::ProgressLine(Clock::time_point start, Clock::time_point deadline, bool shown)
    : deadline_(deadline), next_(start + kFirstAfter), shown_(shown) {}

ProgressLine::~ProgressLine() {
  if (width_ == 0) return;
  std::string wipe(width_ + 2, ' ');
  wipe.front() = '\r';
  wipe.back() = '\r';
  WriteStandardError(wipe);
}

void ProgressLine::Update(const solver::Progress& progress) {
  Write([&](double seconds_left) { return ProgressText(progress, seconds_left); });
}

void ProgressLine::Update(const std::string& doing) {
  Write([&](double seconds_left) {
    const auto left = static_cast<std::uint64_t>(std::ceil(std::max(seconds_left, 0.0)));
    return "nuvrel-clues: " + doing + ", " + std::to_string(left) + " s left";
  });
}

template <typename Text>
void ProgressLine::Write(Text make_text) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + kEvery;
  std::string text = make_text(std::chrono::duration<double>(deadline_ - now).count());
  const std::size_t width = text.size();
  // Spaces over what a longer line before left behind.
  if (width < width_) text.append(width_ - width, ' ');
  WriteStandardError("\r" + text);
  width_ = std::max(width_, width);
}

}  // namespace nuvrel
