// Whether this processor, and its operating system, can run an instruction
// set's kernels. One file per processor family answers it.
#pragma once

#include "cpu/isa.h"

namespace nuvrel::cpu {

bool ProcessorRuns(Isa isa);

}  // namespace nuvrel::cpu
