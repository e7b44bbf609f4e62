// The thread policy's functions, and the splitter that runs the reader's
// parts on threads.
#include "platform/threadpolicy.h"

#include <exception>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace nuvrel::threads {

int RowThreadsFor(std::uint64_t bytes) {
  return bytes >= kRowsTwoThreadsFrom ? 2 : 1;
}

int RleThreadsFor(std::uint64_t data_bytes, std::uint64_t mask_bytes) {
  return data_bytes + mask_bytes / 8 >= kRleTwoThreadsFrom ? 2 : 1;
}

bool PagesAheadFor(std::uint64_t mask_bytes) {
  return mask_bytes >= kPagesAheadFrom;
}

unsigned ClueThreadsFor(std::uint64_t width, std::uint64_t height, unsigned processors) {
  return width * height >= kCluePixelsTwoThreadsFrom && processors >= 2 ? 2 : 1;
}

unsigned ClueThreadsFor(std::uint64_t width, std::uint64_t height) {
  return ClueThreadsFor(width, height, std::thread::hardware_concurrency());
}

std::size_t CluePiecesPerPass(unsigned threads) {
  return threads > 1 ? kCluePiecesPerPass : 1;
}

void ShareOnThreads(unsigned threads, const std::function<void(unsigned)>& work) {
  // Without a second thread, this one does all the work.
  std::thread helper = threads > 1 ? TryThread([&work] { work(1); }) : std::thread();
  work(0);
  if (helper.joinable()) helper.join();
}

bool SearchesSideBySideFor(unsigned processors) {
  return processors >= 2;
}

bool SearchesSideBySide() {
  return SearchesSideBySideFor(std::thread::hardware_concurrency());
}

void RunSideBySide(const std::function<void()>& first, const std::function<void()>& second) {
  std::thread beside = TryThread([&second] { second(); });
  first();
  if (beside.joinable()) {
    beside.join();
  } else {
    second();
  }
}

}  // namespace nuvrel::threads

namespace nuvrel {

int ThreadSplitter::PartsFor(SplitWork work, const WorkSize& size) const {
  switch (work) {
    case SplitWork::kRows:
      return threads::RowThreadsFor(size.data_bytes);
    case SplitWork::kRunLength:
      return threads::RleThreadsFor(size.data_bytes, size.mask_bytes);
    case SplitWork::kPagesAhead:
      return threads::PagesAheadFor(size.mask_bytes) ? 2 : 1;
  }
  return 1;
}

void ThreadSplitter::RunInParts(int parts, const std::function<void(int part)>& part) const {
  if (parts <= 1) {
    if (parts == 1) part(0);
    return;
  }
  // Each part's failure is kept where it happened; the first one in part
  // order is thrown once every part begun is done.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  auto run = [&](int i) {
    try {
      part(i);
    } catch (...) {
      failures[static_cast<std::size_t>(i)] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(parts - 1));
  for (int i = 1; i < parts; ++i)
    helpers.push_back(TryThread([&run, i] { run(i); }));
  run(0);
  // Parts that got no thread, in turn, unless one here has failed.
  bool failed = failures[0] != nullptr;
  for (int i = 1; i < parts && !failed; ++i) {
    if (helpers[static_cast<std::size_t>(i - 1)].joinable()) continue;
    run(i);
    failed = failures[static_cast<std::size_t>(i)] != nullptr;
  }
  for (std::thread& helper : helpers) {
    if (helper.joinable()) helper.join();
  }
  for (const std::exception_ptr& f : failures) {
    if (f) std::rethrow_exception(f);
  }
}

}  // namespace nuvrel
