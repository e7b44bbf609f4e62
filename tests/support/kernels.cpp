// Which of the generator's kernels run here.
#include "tests/support/kernels.h"

#include "clues/kernel.h"

namespace nuvrel::test {

std::string WhyKernelCannotRun(cpu::Isa isa) {
  const std::string name(cpu::IsaName(isa));
  if (!cpu::Built(isa)) return "this build has no " + name + " code (the compiler cannot make it)";
  if (!cpu::Supported(isa)) return "this processor does not run " + name;
  if (KernelFor(isa).isa != isa) {
    return "the generator has no " + name + " kernel of its own; " +
           std::string(cpu::IsaName(KernelFor(isa).isa)) + ", tested on its own, runs there";
  }
  return "";
}

}  // namespace nuvrel::test
