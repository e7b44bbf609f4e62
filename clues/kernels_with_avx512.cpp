// The kernel table of a build that compiles the AVX-512 kernel too.
#include "clues/kernel.h"

namespace nuvrel {

std::span<const Kernel* const> BuiltKernels() {
  static const Kernel* const kernels[] = {&PortableKernel(), &Avx512Kernel()};
  return kernels;
}

}  // namespace nuvrel
