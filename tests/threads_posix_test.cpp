// The second threads on Linux: sent off the starting thread's processor to
// begin with, but never left pinned there.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <thread>

#include "platform/threads.h"

namespace nuvrel::test {
namespace {

cpu_set_t Allowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  return set;
}

// Starts a thread by TryThread from a thread that may use the processors in
// `allowed`, and returns what the new thread may use while it does its work.
cpu_set_t AllowedInThreadFrom(const cpu_set_t& allowed) {
  cpu_set_t seen;
  CPU_ZERO(&seen);
  std::thread starter([&] {
    EXPECT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    bool ran = false;
    std::thread second = TryThread([&] {
      seen = Allowed();
      ran = true;
    });
    ASSERT_TRUE(second.joinable());
    second.join();
    EXPECT_TRUE(ran);
  });
  starter.join();
  return seen;
}

// However many processors the starting thread may use, the second thread
// runs its work and may then use just those, whether it was sent elsewhere
// to begin with or not.
TEST(TryThread, LeavesTheSecondThreadFreeToRunWhereItsStarterMay) {
  const cpu_set_t all = Allowed();
  cpu_set_t seen = AllowedInThreadFrom(all);
  EXPECT_TRUE(CPU_EQUAL(&seen, &all));

  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &all)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    seen = AllowedInThreadFrom(one);
    EXPECT_TRUE(CPU_EQUAL(&seen, &one)) << "processor " << cpu;
    break;
  }
}

}  // namespace
}  // namespace nuvrel::test
