// A second thread for work that this one can also do: its callers split
// their work in two and do both halves themselves when no thread can be had.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace nuvrel {

// Starts `work` on a thread of its own. When the system refuses a thread, or
// the memory for one is lacking, the thread returned is not joinable and the
// caller does the work itself.
template <typename Work>
std::thread TryThread(Work&& work) {
  try {
    return std::thread(std::forward<Work>(work));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::thread();
}

}  // namespace nuvrel
