#include "vexil_app/bgra.h"

#include <gtest/gtest.h>

namespace vexil_app::bgra {
namespace {

TEST(Bgra, SizesAreComputedIn64Bits) {
  EXPECT_EQ(byte_len(65536, 65536), uint64_t{1} << 34);
  EXPECT_EQ(byte_len(UINT32_MAX, UINT32_MAX), std::nullopt);  // 2^66: does not fit
  EXPECT_TRUE(holds(16, 2, 2));
  EXPECT_FALSE(holds(15, 2, 2));
  EXPECT_FALSE(holds(SIZE_MAX, UINT32_MAX, UINT32_MAX));
}

TEST(Bgra, UnallocatableCanvasIsAnError) {
  auto big = allocate(300000, 300000);  // 360 GB
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message(), "cannot allocate a 300000 x 300000 image");
  EXPECT_FALSE(allocate(UINT32_MAX, UINT32_MAX).ok());

  auto small = allocate(3, 2);
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->size(), 24u);
}

}  // namespace
}  // namespace vexil_app::bgra
