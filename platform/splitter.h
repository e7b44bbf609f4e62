// The way the reader's caller lets it split work: the reader starts no
// thread of its own, but some of its work comes in parts that may run at
// the same time (the halves of a picture's uncompressed rows, the two
// stretches of run-length data, bringing in a large mask's pages while it
// is written). The caller hands it a Splitter: the loader's runs parts on
// threads of its own, as its thread policy finds them worth it; OneThread
// runs them all, in turn, on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace nuvrel {

// What a piece of work that could be split is, for the splitter to weigh.
enum class SplitWork {
  kRows,        // uncompressed rows: `data_bytes` of rows
  kRunLength,   // run-length data: `data_bytes` of codes painting `mask_bytes`
  kPagesAhead,  // bringing in the pages of a mask of `mask_bytes` ahead of
                // the one thread writing it
};

struct WorkSize {
  std::uint64_t data_bytes = 0;
  std::uint64_t mask_bytes = 0;
};

class Splitter {
 public:
  virtual ~Splitter() = default;
  // How many parts (1 or more) work of this kind and size is worth cutting
  // into. 1: the work is done whole, by one part.
  virtual int PartsFor(SplitWork work, const WorkSize& size) const = 0;
  // Runs part(0) .. part(parts - 1) and returns once every one has
  // returned. Parts run at the same time where the splitter can, and in
  // turn on the calling thread where it cannot, in any order: each part
  // must do its share right whichever runs first, or alone. When a part
  // throws, the parts not yet begun may be left out; the first exception is
  // thrown again here once the parts begun are done.
  virtual void RunInParts(int parts, const std::function<void(int part)>& part) const = 0;
};

// Every part on the calling thread, in turn; nothing is worth splitting.
class OneThread final : public Splitter {
 public:
  int PartsFor(SplitWork, const WorkSize&) const override { return 1; }
  void RunInParts(int parts, const std::function<void(int part)>& part) const override {
    for (int i = 0; i < parts; ++i)
      part(i);
  }
};

}  // namespace nuvrel
