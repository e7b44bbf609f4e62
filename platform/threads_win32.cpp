// Thread placement on Windows: the scheduler there sends a new thread to an
// idle processor by itself, so there is nothing to place and nothing for the
// new thread to wait for.
#include "platform/threads.h"

namespace nuvrel {

struct ThreadPlacement::Processors {};

ThreadPlacement::ThreadPlacement() = default;

ThreadPlacement::~ThreadPlacement() = default;

void ThreadPlacement::Place(std::thread& thread) {
  (void)thread;
}

void ThreadPlacement::Arrive() {}

}  // namespace nuvrel
