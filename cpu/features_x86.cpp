// What an x86 processor runs, asked once through the compiler's own check of
// the processor's feature bits (which also asks the operating system whether
// it saves the wide registers).
#include "cpu/features.h"

namespace nuvrel::cpu {

bool ProcessorRuns(Isa isa) {
  __builtin_cpu_init();
  switch (isa) {
    case Isa::kPortable:
      return true;
    case Isa::kSse2:
      return __builtin_cpu_supports("sse2");
    case Isa::kAvx2: {
      // The AVX2 kernels use BMI2's bit gathers as well.
      static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
      return runs;
    }
    case Isa::kAvx512: {
      static const bool runs =
          __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
          __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
          __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
          __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("avx2");
      return runs;
    }
  }
  return false;
}

}  // namespace nuvrel::cpu
