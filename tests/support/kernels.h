// The generator's kernels for the tests that hold each against the portable
// one: which can run here, and a readable name for a test's parameter.
#pragma once

#include <string>

#include "cpu/isa.h"

namespace nuvrel::test {

// Why the generator cannot run a kernel of its own for `isa` here, or ""
// when it can. A set without a kernel of its own runs the one below it,
// which other parameters test already: it is skipped, not run again.
std::string WhyKernelCannotRun(cpu::Isa isa);

}  // namespace nuvrel::test
