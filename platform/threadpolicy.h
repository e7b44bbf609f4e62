// The tool's thread policy in one place: when a second thread is worth its
// start (some tens of microseconds, and a pass to find where to split), and
// how work is cut up between threads. The reader, the loader and the clue
// generator ask these functions instead of keeping thresholds of their own;
// ThreadSplitter applies them to the reader's work with TryThread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/splitter.h"

namespace nuvrel::threads {

// --- Reading pictures ---

// Uncompressed rows: below this many bytes of rows one thread does it all;
// starting a second costs about what decoding this much takes.
inline constexpr std::uint64_t kRowsTwoThreadsFrom = std::uint64_t{2} << 20;
// Threads (1 or 2) worth decoding `bytes` bytes of uncompressed rows.
int RowThreadsFor(std::uint64_t bytes);

// Run-length data: below this much work (data bytes, and an eighth of the
// mask's bytes for the painting of long runs) one thread does it all: a
// second costs a thread start and a pass over the first part's codes to
// find where it begins.
inline constexpr std::uint64_t kRleTwoThreadsFrom = std::uint64_t{256} << 10;
// Threads (1 or 2) worth decoding `data_bytes` of run-length data into a
// mask of `mask_bytes`.
int RleThreadsFor(std::uint64_t data_bytes, std::uint64_t mask_bytes);

// A mask written by one thread has its fresh pages brought in ahead of it
// by a second from this many bytes on (a mask written by two threads has
// them brought in by its writers).
inline constexpr std::uint64_t kPagesAheadFrom = std::uint64_t{32} << 20;
// Whether a mask of `mask_bytes` (its pages, whole) is worth a second thread
// bringing in its pages.
bool PagesAheadFor(std::uint64_t mask_bytes);

// The loader reads files from this size on a few rows at a time when the
// reader can decode them so, the two halves on two threads.
inline constexpr std::uint64_t kRowsAsReadFrom = std::uint64_t{8} << 20;
inline constexpr int kRowsAsReadThreads = 2;

// --- Building clues ---

// Below this many pixels the clue generator stays on one thread: a second
// costs more than it saves.
inline constexpr std::uint64_t kCluePixelsTwoThreadsFrom = std::uint64_t{1} << 20;
// Pieces each pass (columns, rows) is cut into when two threads share it:
// enough that neither waits long for the other at the end, few enough that
// the small pages each piece starts with (and its last, part-filled large
// page) stay a small part of a large text.
inline constexpr std::size_t kCluePiecesPerPass = 4;
// Threads (1 or 2) worth building the clues of a picture of width x height
// on a machine of `processors` processors (0: unknown, taken as one).
unsigned ClueThreadsFor(std::uint64_t width, std::uint64_t height, unsigned processors);
// The same, on this machine.
unsigned ClueThreadsFor(std::uint64_t width, std::uint64_t height);
// Pieces a pass is cut into on `threads` threads.
std::size_t CluePiecesPerPass(unsigned threads);
// Runs work(0) on this thread and, with two `threads`, work(1) on a second
// at the same time; work(1) is left out when no second thread can be had,
// so the work must be shared out as it is taken (the generator's pieces,
// taken from a common count). Both are done when it returns.
void ShareOnThreads(unsigned threads, const std::function<void(unsigned)>& work);

// --- Checking puzzles ---

// Whether the check runs its two searches side by side: on a machine of at
// least two processors (`processors` 0: unknown, taken as one), where the
// second search costs no time of the first's. Each decides some puzzles far
// sooner than the other, and the first to decide stops both.
bool SearchesSideBySideFor(unsigned processors);
// The same, on this machine.
bool SearchesSideBySide();
// Runs `first` on this thread and `second` on another at the same time, or
// after `first` when no thread can be had; returns when both have.
void RunSideBySide(const std::function<void()>& first, const std::function<void()>& second);

}  // namespace nuvrel::threads

namespace nuvrel {

// Applies the policy above to the reader's work: its parts run on threads
// started with TryThread; a part that gets no thread runs on the calling
// thread after part 0.
class ThreadSplitter final : public Splitter {
 public:
  int PartsFor(SplitWork work, const WorkSize& size) const override;
  void RunInParts(int parts, const std::function<void(int part)>& part) const override;
};

}  // namespace nuvrel
