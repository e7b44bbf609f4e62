// Thread placement on Linux: the processors a thread may use (its affinity)
// are narrowed for the new thread to all but the starting thread's one, and
// widened again by the new thread once it runs.
#include <pthread.h>
#include <sched.h>

#include "platform/threads.h"

namespace nuvrel {

struct ThreadPlacement::Processors {
  cpu_set_t allowed;  // what the starting thread may use
  cpu_set_t others;   // the same but its own processor
  bool narrowed = false;
};

ThreadPlacement::ThreadPlacement() : processors_(std::make_unique<Processors>()) {
  Processors& p = *processors_;
  CPU_ZERO(&p.allowed);
  CPU_ZERO(&p.others);
  const int here = ::sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE ||
      ::sched_getaffinity(0, sizeof p.allowed, &p.allowed) != 0) {
    return;
  }
  p.others = p.allowed;
  CPU_CLR(here, &p.others);
}

ThreadPlacement::~ThreadPlacement() = default;

void ThreadPlacement::Place(std::thread& thread) {
  Processors& p = *processors_;
  if (CPU_COUNT(&p.others) > 0) {
    p.narrowed = ::pthread_setaffinity_np(thread.native_handle(), sizeof p.others, &p.others) == 0;
  }
  placed_.store(1, std::memory_order_release);
  placed_.notify_one();
}

void ThreadPlacement::Arrive() {
  placed_.wait(0, std::memory_order_acquire);
  Processors& p = *processors_;
  if (p.narrowed) ::sched_setaffinity(0, sizeof p.allowed, &p.allowed);
}

}  // namespace nuvrel
