// A second thread for work that this one can also do: its callers split
// their work in two and do both halves themselves when no thread can be had.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace nuvrel {

// Where a thread just started runs. Some systems first queue a new thread on
// the processor of the thread that started it, and move it to an idle one
// only when the scheduler next balances its queues: milliseconds during
// which the two share one processor while the other idles. Place() sends the
// new thread to another processor at once, when the machine has one for it;
// the new thread, first thing (Arrive), waits for that to be done and then
// lets itself run anywhere again, so that nothing stays pinned.
class ThreadPlacement {
 public:
  // Notes the starting thread's processor and the processors it may use.
  ThreadPlacement();
  ~ThreadPlacement();
  ThreadPlacement(const ThreadPlacement&) = delete;
  ThreadPlacement& operator=(const ThreadPlacement&) = delete;

  // In the starting thread, once `thread` is started.
  void Place(std::thread& thread);
  // In the new thread, before its work.
  void Arrive();

 private:
  struct Processors;
  std::unique_ptr<Processors> processors_;
  std::atomic<int> placed_{0};
};

// Starts `work` on a thread of its own. When the system refuses a thread, or
// the memory for one is lacking, the thread returned is not joinable and the
// caller does the work itself.
template <typename Work>
std::thread TryThread(Work&& work) {
  try {
    auto placement = std::make_shared<ThreadPlacement>();
    std::thread thread([placement, work = std::forward<Work>(work)]() mutable {
      placement->Arrive();
      work();
    });
    placement->Place(thread);
    return thread;
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::thread();
}

}  // namespace nuvrel
