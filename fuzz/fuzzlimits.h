// Limits for fuzzing: small enough that a hostile run-length picture costs
// milliseconds, not seconds, so the fuzzer keeps its pace. Run-length
// pictures of any size may be kept as their rows' edges, so that the fuzzer
// reaches that form too.
#pragma once

#include "bmp/bmpreader.h"

namespace nuvrel::fuzz {

inline constexpr BmpLimits kLimits{.max_rle_mask_bytes = std::uint64_t{32} << 10,
                                   .rle_edges_from_pixels = 0};

}  // namespace nuvrel::fuzz
