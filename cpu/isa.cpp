// Choosing the instruction set: the forced one or the best supported one.
// What the processor has is asked in a file per processor family
// (features_x86.cpp, features_other.cpp); what the build holds comes from
// the compile definitions the build sets on this file alone.
#include "cpu/isa.h"

#include <cstdlib>

#include "cpu/features.h"

namespace nuvrel::cpu {

namespace {

constexpr std::array<std::string_view, 4> kNames = {"portable", "sse2", "avx2", "avx512"};

std::optional<Isa>& Forced() {
  static std::optional<Isa> forced;
  return forced;
}

Isa FromEnvironmentOrBest() {
  if (const char* name = std::getenv("NUVREL_ISA")) {
    if (const std::optional<Isa> isa = IsaFromName(name)) return *isa;
  }
  return Isa::kAvx512;
}

// The best supported set at or below `isa`; the portable one always is.
Isa Lowered(Isa isa) {
  while (isa != Isa::kPortable && !Supported(isa))
    isa = static_cast<Isa>(static_cast<int>(isa) - 1);
  return isa;
}

}  // namespace

std::string_view IsaName(Isa isa) {
  return kNames[static_cast<std::size_t>(isa)];
}

std::optional<Isa> IsaFromName(std::string_view name) {
  for (Isa isa : kAllIsas) {
    if (IsaName(isa) == name) return isa;
  }
  return std::nullopt;
}

bool Built(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return true;
    case Isa::kSse2:
      return NUVREL_BUILT_SSE2 != 0;
    case Isa::kAvx2:
      return NUVREL_BUILT_AVX2 != 0;
    case Isa::kAvx512:
      return NUVREL_BUILT_AVX512 != 0;
  }
  return false;
}

bool Supported(Isa isa) {
  return Built(isa) && ProcessorRuns(isa);
}

Isa Chosen() {
  if (Forced()) return Lowered(*Forced());
  static const Isa chosen = Lowered(FromEnvironmentOrBest());
  return chosen;
}

ScopedIsa::ScopedIsa(Isa isa) : previous_(Forced()) {
  Forced() = isa;
}
ScopedIsa::~ScopedIsa() {
  Forced() = previous_;
}

}  // namespace nuvrel::cpu
