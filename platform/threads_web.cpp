// Thread placement in WebAssembly: the build has no threads (the policy sees
// one processor and never splits), so there is nothing to place.
#include "platform/threads.h"

namespace nuvrel {

struct ThreadPlacement::Processors {};

ThreadPlacement::ThreadPlacement() = default;

ThreadPlacement::~ThreadPlacement() = default;

void ThreadPlacement::Place(std::thread&) {
  placed_.store(1, std::memory_order_release);
}

void ThreadPlacement::Arrive() {}

}  // namespace nuvrel
