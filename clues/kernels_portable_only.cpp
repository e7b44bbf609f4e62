// The kernel table of a build that holds only the portable kernel (the
// compiler cannot make the others, or the processor is not an x86).
#include "clues/kernel.h"

namespace nuvrel {

std::span<const Kernel* const> BuiltKernels() {
  static const Kernel* const kernels[] = {&PortableKernel()};
  return kernels;
}

}  // namespace nuvrel
