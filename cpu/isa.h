// The instruction sets the fast paths are built for, and the one place that
// chooses among them at run time. Each concern with processor-specific code
// (the row decoders, the line scan) keeps one kernel file per set, compiled
// with that set's target flags and listed by the build only where the
// compiler can make it; they all ask Chosen() which to run.
//
// NUVREL_ISA=portable|sse2|avx2|avx512 in the environment forces one, for
// tests, benchmarks and bug reports: a set the build or the processor lacks
// falls back to the best one below it. Tests force each in turn with
// ScopedIsa.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace nuvrel::cpu {

// In rising order: each set's kernels may also use everything below it.
enum class Isa { kPortable, kSse2, kAvx2, kAvx512 };

inline constexpr std::array<Isa, 4> kAllIsas = {Isa::kPortable, Isa::kSse2, Isa::kAvx2,
                                                Isa::kAvx512};

// "portable", "sse2", "avx2", "avx512".
std::string_view IsaName(Isa isa);
std::optional<Isa> IsaFromName(std::string_view name);

// The build holds this set's kernels: the compiler could make them.
bool Built(Isa isa);
// Built, and this processor (and its operating system) can run them.
bool Supported(Isa isa);
// The set to run: the forced one (ScopedIsa, then NUVREL_ISA) or the best
// supported one, lowered to the best supported one at or below it.
Isa Chosen();

// Forces a set while it lives, for tests that hold every kernel against the
// portable one. Not for use while other threads ask Chosen().
class ScopedIsa {
 public:
  explicit ScopedIsa(Isa isa);
  ~ScopedIsa();
  ScopedIsa(const ScopedIsa&) = delete;
  ScopedIsa& operator=(const ScopedIsa&) = delete;

 private:
  std::optional<Isa> previous_;
};

}  // namespace nuvrel::cpu
