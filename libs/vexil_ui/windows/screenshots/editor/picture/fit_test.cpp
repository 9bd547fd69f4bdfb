#include "vexil_ui/windows/screenshots/editor/picture/fit.h"

#include <gtest/gtest.h>

#include <vector>

#include "vexil_app/screenshot/screenshot.h"

namespace vexil_ui::windows::screenshots::editor::picture {
namespace {
namespace fit_test {

std::vector<uint8_t> gradient(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t(x + y);
      p[3] = 255;
    }
  return px;
}

TEST(FitBgraWithin, SizesOfTheTable) {
  struct Case {
    uint32_t w, h, max, want_w, want_h;
  };
  for (const Case c : {Case{20000, 10000, 4000, 4000, 2000}, Case{1000, 20000, 4000, 819, 16384},
                       Case{1000, 16384, 4000, 1000, 16384}, Case{5000, 100, 0, 1, 1},
                       Case{1200, 20000, 1600, 983, 16384}, Case{4000, 3000, 1600, 1600, 1200}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " max " << c.max);
    EXPECT_EQ(fitted_size(c.w, c.h, c.max), (FitSize{c.want_w, c.want_h}));
  }
  // A zero side is not fitted.
  EXPECT_EQ(fitted_size(0, 20000, 10), (FitSize{0, 20000}));
}

TEST(FitBgraWithin, ScalesTallAndWideShotsAndCopiesOnesThatFit) {
  const auto tall = gradient(1000, 20000);
  const auto fitted = fit_bgra_within(tall, 1000, 20000, 4000);
  EXPECT_EQ(fitted.width, 819u);
  EXPECT_EQ(fitted.height, 16384u);
  EXPECT_EQ(fitted.pixels.size(), size_t(819) * 16384 * 4);

  const auto fits = gradient(1000, 16384);
  const auto copy = fit_bgra_within(fits, 1000, 16384, 4000);
  EXPECT_EQ(copy.width, 1000u);
  EXPECT_EQ(copy.height, 16384u);
  EXPECT_TRUE(copy.pixels == fits);
  EXPECT_NE(copy.pixels.data(), fits.data());

  const auto wide = gradient(5000, 100);
  const auto dot = fit_bgra_within(wide, 5000, 100, 0);
  EXPECT_EQ(dot.width, 1u);
  EXPECT_EQ(dot.height, 1u);
  EXPECT_EQ(dot.pixels.size(), 4u);
}

TEST(FitBgraWithin, TriangleFilterGivesTheBytesOfTheScaledExport) {
  // The same filter as `scale_bgra` at the same sizes: the editor's pictures keep their pixels.
  const auto src = gradient(400, 300);
  const auto fitted = fit_bgra_within(src, 400, 300, 160);
  const auto scaled = vexil_app::screenshot::scale_bgra(src, 400, 300, 0.4f);
  ASSERT_EQ(fitted.width, scaled.width);
  ASSERT_EQ(fitted.height, scaled.height);
  EXPECT_TRUE(fitted.pixels == scaled.pixels);
}

TEST(FitBgraWithin, ShortBufferIsSampledByNearestNeighbour) {
  // 4 x 20000 fitted to 16384 rows, only the first 2 rows present: the bilinear road would read
  // past the end; the nearest road fills what the buffer holds and leaves the rest clear.
  const uint32_t w = 4, h = 20000;
  std::vector<uint8_t> rows(size_t(w) * 2 * 4);
  for (size_t i = 0; i < rows.size(); i += 4) {
    rows[i] = uint8_t(10 + i / 4);
    rows[i + 3] = 255;
  }
  const auto out = fit_bgra_within(rows, w, h, 4000);
  ASSERT_EQ(out.width, 3u);  // 4 x 0.8192 = 3.28
  ASSERT_EQ(out.height, 16384u);
  ASSERT_EQ(out.pixels.size(), size_t(3) * 16384 * 4);
  // Row 0 takes source row 0 at columns 0, 1, 2 (x * 4 / 3); row 1 takes source row 1.
  EXPECT_EQ(out.pixels[0], 10);
  EXPECT_EQ(out.pixels[4], 11);
  EXPECT_EQ(out.pixels[8], 12);
  EXPECT_EQ(out.pixels[12], 14);
  EXPECT_EQ(out.pixels[12 + 3], 255);
  // Row 2 maps to source row 2, beyond the buffer: transparent black.
  for (size_t i = 2 * 12; i < 3 * 12; ++i) EXPECT_EQ(out.pixels[i], 0) << i;
  EXPECT_EQ(out.pixels.back(), 0);
}

}  // namespace fit_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::picture
