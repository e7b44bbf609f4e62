// The conflict-learning search of the puzzle check: the cells are the
// variables, every row's and column's exact line solver is a propagator, and
// each dead end teaches a clause over cells that keeps the search from
// walking into it again. A file of its own because it is a whole solver
// beside the depth-first one: the engine hands it what line logic and
// probing fixed and asks it for solutions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace nuvrel::solver {

// How a search picks its way: two searches of different styles, side by
// side, seldom walk into the same long dead ends (bench/SOLVER.md).
struct LearningStyle {
  // Each conflict makes the activity of the cells in it count this much
  // more than older ones: a quick decay follows the latest dead ends.
  double activity_decay = 0.8;
  // Conflicts between restarts, times the Luby sequence.
  std::uint64_t restart_unit = 100;
};

// The style the search runs in alone, and a second one for beside it.
inline constexpr LearningStyle kFirstStyle{};
inline constexpr LearningStyle kSecondStyle{0.9, 50};

// The short clauses two learning searches on the same clues hand each
// other, so that what one learns from a dead end spares the other its walk
// into it. Sound only while both ask the same question: once one rules out
// a solution it found (not the goal both rule out), what it learns may rest
// on that, and the exchange is closed before it does. Safe to use from two
// threads.
class ClauseExchange {
 public:
  // Literals as the searches keep them (cell * 2, 1 for black).
  void Offer(int from, std::span<const std::uint32_t> literals);
  // Appends to `out` the clauses the other search offered since `cursor`
  // (each as its length, then its literals) and moves `cursor` past them.
  void Take(int to, std::size_t& cursor, std::vector<std::uint32_t>& out);
  void Close();

 private:
  std::mutex mutex_;
  std::vector<std::uint32_t> offered_[2];
  bool closed_ = false;
};

class LearningSearch {
 public:
  // `clues`: the rows' clues, then the columns', every length at least 1.
  // `root`: the cells as known before the search (kUnknown, kWhite, kBlack),
  // row-major; what is known there is taken as given.
  LearningSearch(std::size_t width, std::size_t height,
                 const std::vector<std::vector<std::uint32_t>>& clues,
                 std::span<const std::uint8_t> root, const LearningStyle& style = kFirstStyle);
  ~LearningSearch();
  LearningSearch(const LearningSearch&) = delete;
  LearningSearch& operator=(const LearningSearch&) = delete;

  // Offers its short learnt clauses to `exchange` as search `who` (0 or
  // 1) and takes the other's at each restart. The exchange must outlive
  // the search's calls.
  void Share(ClauseExchange* exchange, int who);

  // Rules a picture out (one byte a cell, nonzero black): a solution found
  // later differs from it in at least one cell the root left open.
  void Forbid(std::span<const std::uint8_t> picture);

  // The value each open cell is tried with first until the search learns
  // better: a solution near this picture is met first.
  void Lean(std::span<const std::uint8_t> picture);

  enum class Status { kSolution, kExhausted, kStopped };
  // Searches until it finds a solution not ruled out (kSolution, kept in
  // Solution()), knows there is none left (kExhausted), or `tick`, called
  // with the work done since its last call, returns true (kStopped; a later
  // call goes on where this one stopped).
  Status Next(const std::function<bool(std::uint64_t)>& tick);

  // The solution found last, one byte a cell, 1 black, row-major.
  const std::vector<std::uint8_t>& Solution() const;

  std::uint64_t Decisions() const;
  std::uint64_t Conflicts() const;
  // Cells not yet fixed for every solution still allowed: the root's open
  // cells less those learnt since.
  std::uint64_t Open() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nuvrel::solver
