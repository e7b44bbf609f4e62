// Limits for fuzzing: small enough that a hostile run-length picture costs
// milliseconds, not seconds, so the fuzzer keeps its pace.
#pragma once

#include "platform/bmpreader.h"

namespace nuvrel::fuzz {

inline constexpr BmpLimits kLimits{.max_rle_mask_bytes = std::uint64_t{32} << 10};

}  // namespace nuvrel::fuzz
