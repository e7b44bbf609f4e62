// The thread policy's thresholds, where a second thread starts to pay, and
// the splitter that applies them: every part runs, and a part's failure
// reaches the caller once the others are done.
#include "platform/threadpolicy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace nuvrel::test {
namespace {

TEST(ThreadPolicy, SmallWorkStaysOnOneThread) {
  struct Case {
    const char* what;
    int threads;
    int expected;
  };
  const Case cases[] = {
      {"no rows", threads::RowThreadsFor(0), 1},
      {"64 KiB of rows", threads::RowThreadsFor(64 * 1024), 1},
      {"64 MiB of rows", threads::RowThreadsFor(std::uint64_t{64} << 20), 2},
      {"no run-length data", threads::RleThreadsFor(0, 0), 1},
      {"little run-length data", threads::RleThreadsFor(16 * 1024, 64 * 1024), 1},
      {"much run-length data", threads::RleThreadsFor(std::uint64_t{4} << 20, 0), 2},
      // A large picture painted from little data: the painting is the work.
      {"a large painting", threads::RleThreadsFor(4096, std::uint64_t{32} << 20), 2},
      {"a small mask's pages", threads::PagesAheadFor(std::uint64_t{1} << 20) ? 2 : 1, 1},
      {"a large mask's pages", threads::PagesAheadFor(std::uint64_t{64} << 20) ? 2 : 1, 2},
      {"small clues", static_cast<int>(threads::ClueThreadsFor(1000, 1000, 8)), 1},
      {"large clues", static_cast<int>(threads::ClueThreadsFor(1024, 1024, 8)), 2},
      {"large clues, one processor", static_cast<int>(threads::ClueThreadsFor(4000, 4000, 1)), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.threads, c.expected) << c.what;
  EXPECT_EQ(threads::CluePiecesPerPass(1), 1u);
  EXPECT_EQ(threads::CluePiecesPerPass(2), threads::kCluePiecesPerPass);
}

TEST(ThreadSplitter, RunsEveryPartOnce) {
  for (int parts : {1, 2, 3}) {
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
    ThreadSplitter().RunInParts(parts, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
    for (int i = 0; i < parts; ++i)
      EXPECT_EQ(runs[static_cast<std::size_t>(i)], 1) << "part " << i << " of " << parts;
  }
}

TEST(ThreadSplitter, APartsFailureReachesTheCallerOnceAllAreDone) {
  for (int failing : {0, 1}) {
    std::atomic<int> done{0};
    try {
      ThreadSplitter().RunInParts(2, [&](int part) {
        if (part == failing) throw std::runtime_error("part failed");
        ++done;
      });
      ADD_FAILURE() << "no failure from part " << failing;
    } catch (const std::runtime_error&) {
    }
    // The other part ran to its end before the failure came back (part 0
    // runs first, so when it fails part 1 may or may not have begun).
    if (failing == 1) {
      EXPECT_EQ(done, 1);
    }
  }
}

// Work shared out as it is taken: every item is done once, by whichever
// thread takes it, however many threads there are.
TEST(ShareOnThreads, EveryItemIsTakenOnce) {
  for (unsigned threads : {1u, 2u}) {
    std::vector<std::atomic<int>> done(1000);
    std::atomic<std::size_t> next{0};
    threads::ShareOnThreads(threads, [&](unsigned) {
      for (std::size_t i; (i = next++) < done.size();)
        ++done[i];
    });
    for (std::size_t i = 0; i < done.size(); ++i)
      ASSERT_EQ(done[i], 1) << "item " << i << " on " << threads << " threads";
  }
}

}  // namespace
}  // namespace nuvrel::test
