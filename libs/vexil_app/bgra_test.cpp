#include "vexil_app/bgra.h"

#include <gtest/gtest.h>

#include "vexil_core/testing/random_gen.h"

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

namespace vexil_app::bgra {
namespace {

TEST(SampleBilinear, FastPathAgreesWithThePlainRule) {
  vexil_core::testing::RandomGen g(17);
  for (int i = 0; i < 200000; ++i) {
    uint8_t px[16];
    for (uint8_t& b : px) b = static_cast<uint8_t>(g.coin(4) ? (g.coin() ? 255 : 0) : g.below(256));
    const float fx = g.coin(5) ? 0.5f : static_cast<float>(g.below(1 << 20)) / (1 << 20);
    const float fy = g.coin(5) ? 0.5f : static_cast<float>(g.below(1 << 20)) / (1 << 20);
    ASSERT_EQ(sample_bilinear(px, px + 4, px + 8, px + 12, fx, fy),
              sample_bilinear_plain(px, px + 4, px + 8, px + 12, fx, fy))
        << i;
  }
  const uint8_t a[4] = {0, 255, 1, 2}, b[4] = {255, 255, 2, 3};
  EXPECT_EQ(sample_bilinear(a, b, a, b, 0.5f, 0), 0x0302'FF80u);  // 127.5, 1.5 and 2.5 round up
  for (float v : {0.0f, 0.49f, 0.5f, 254.5f, 255.0f, 300.0f, -1.0f})
    EXPECT_EQ(round_to_byte(v), v < 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5f)) << v;
}

}  // namespace
}  // namespace vexil_app::bgra
