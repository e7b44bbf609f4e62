// The kernels of the generator: the passes over a picture of words built for
// one instruction set each, in a file each (kernel_portable.cpp,
// kernel_avx512.cpp), listed in a table the build makes from the kernel
// files it compiles (kernels_*.cpp). The kernel is chosen once per picture,
// never per line.
#pragma once

#include <memory>
#include <span>

#include "clues/passes.h"
#include "cpu/isa.h"
#include "picture/blackmask.h"

namespace nuvrel {

struct Kernel {
  cpu::Isa isa;
  // The passes over a mask of words, and over a 1-bit file's rows.
  std::unique_ptr<PicturePasses> (*mask_passes)(const BlackMask& mask);
  std::unique_ptr<PicturePasses> (*packed_passes)(const BlackMask& mask);
};

// Each kernel file's table.
const Kernel& PortableKernel();
const Kernel& Avx512Kernel();  // only in builds that compile kernel_avx512.cpp

// The kernels this build holds, in rising order, the portable one first.
std::span<const Kernel* const> BuiltKernels();

// The best kernel the build holds at or below `isa`: a set without a kernel
// of its own (sse2, avx2) runs the best one below it.
const Kernel& KernelFor(cpu::Isa isa);

}  // namespace nuvrel
