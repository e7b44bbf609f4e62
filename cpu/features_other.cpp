// Processors other than x86: only the portable kernels are built for them.
#include "cpu/features.h"

namespace nuvrel::cpu {

bool ProcessorRuns(Isa isa) {
  return isa == Isa::kPortable;
}

}  // namespace nuvrel::cpu
