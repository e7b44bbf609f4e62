// The choice made once per picture: the passes for the form it is kept in,
// and for a form of words the kernel of the instruction set chosen; and
// whether this process can hold the room its longest line asks for.
#include "clues/passes.h"

#include <algorithm>

#include "clues/kernel.h"
#include "clues/numbertext.h"
#include "platform/pages.h"

namespace nuvrel {

std::uint64_t PicturePasses::ColumnRoom(std::size_t first, std::size_t last) const {
  const auto width = static_cast<std::size_t>(mask_.Width());
  const std::size_t columns = std::min(width, last * 64) - std::min(width, first * 64);
  return std::uint64_t{columns} * RoomForLine(static_cast<std::uint64_t>(mask_.Height()));
}

std::uint64_t PicturePasses::RowRoom(std::size_t first, std::size_t last) const {
  return std::uint64_t{last - first} * RoomForLine(static_cast<std::uint64_t>(mask_.Width()));
}

const Kernel& KernelFor(cpu::Isa isa) {
  const Kernel* best = BuiltKernels().front();
  for (const Kernel* kernel : BuiltKernels()) {
    if (kernel->isa <= isa) best = kernel;
  }
  return *best;
}

std::unique_ptr<PicturePasses> MakePasses(const BlackMask& mask) {
  // A line's text is written into room for the most it can take: where no
  // block of this process holds that for the longest line (a 32-bit one),
  // the picture is out of memory before any text is written.
  BlockBytes(RoomForLine(static_cast<std::uint64_t>(std::max(mask.Width(), mask.Height()))));
  if (mask.HasEdges()) return MakeEdgePasses(mask);
  const Kernel& kernel = KernelFor(cpu::Chosen());
  return mask.IsPacked() ? kernel.packed_passes(mask) : kernel.mask_passes(mask);
}

}  // namespace nuvrel
