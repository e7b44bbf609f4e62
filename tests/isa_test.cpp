// The choice of instruction set: names, forcing, and falling back to a set
// the build and the processor have.
#include <gtest/gtest.h>

#include "cpu/isa.h"

namespace nuvrel::cpu {
namespace {

TEST(Isa, NamesGoBothWays) {
  for (Isa isa : kAllIsas)
    EXPECT_EQ(IsaFromName(IsaName(isa)), isa);
  EXPECT_EQ(IsaFromName("avx"), std::nullopt);
  EXPECT_EQ(IsaFromName(""), std::nullopt);
}

TEST(Isa, PortableIsAlwaysThere) {
  EXPECT_TRUE(Built(Isa::kPortable));
  EXPECT_TRUE(Supported(Isa::kPortable));
}

TEST(Isa, ChosenIsSupported) {
  EXPECT_TRUE(Supported(Chosen()));
}

TEST(Isa, ForcedSetIsRunWhereSupportedAndLoweredElsewhere) {
  for (Isa isa : kAllIsas) {
    ScopedIsa forced(isa);
    const Isa chosen = Chosen();
    EXPECT_TRUE(Supported(chosen)) << IsaName(isa);
    if (Supported(isa)) {
      EXPECT_EQ(chosen, isa);
    } else {
      EXPECT_LT(static_cast<int>(chosen), static_cast<int>(isa)) << IsaName(isa);
    }
  }
}

TEST(Isa, ScopesNest) {
  const Isa before = Chosen();
  {
    ScopedIsa outer(Isa::kPortable);
    { ScopedIsa inner(Isa::kAvx512); }
    EXPECT_EQ(Chosen(), Isa::kPortable);
  }
  EXPECT_EQ(Chosen(), before);
}

}  // namespace
}  // namespace nuvrel::cpu
