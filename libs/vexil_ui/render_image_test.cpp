#include "vexil_ui/render_image.h"

#include <gtest/gtest.h>

#include "vexil_core/testing/log_capture.h"

namespace vexil_ui {
namespace {

vexil_app::bgra::Image buffer(std::uint32_t width, std::uint32_t height,
                              std::vector<std::uint8_t> pixels) {
  vexil_app::bgra::Image image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(pixels);
  return image;
}

TEST(RenderImage, RgbaBecomesBgraInPlace) {
  auto rgba = buffer(1, 1, {10, 20, 30, 40});
  const std::uint8_t* bytes = rgba.pixels.data();
  const auto image = render_rgba(std::move(rgba));
  ASSERT_EQ(image->image.size(), QSize(1, 1));
  EXPECT_EQ(image->image.constBits(), bytes);  // the same buffer, not a copy
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4),
            (std::vector<std::uint8_t>{30, 20, 10, 40}));
  EXPECT_EQ(image->image.format(), QImage::Format_ARGB32);
  EXPECT_EQ(image->image.pixel(0, 0), qRgba(10, 20, 30, 40));
}

TEST(RenderImage, BgraIsWrappedUntouched) {
  auto bgra = buffer(2, 1, {1, 2, 3, 4, 5, 6, 7, 8, 99});  // a byte beyond the pixels
  const std::uint8_t* bytes = bgra.pixels.data();
  const auto image = render_bgra(std::move(bgra));
  EXPECT_EQ(image->image.constBits(), bytes);
  EXPECT_EQ(image->image.pixel(1, 0), qRgba(7, 6, 5, 8));
  const auto swapped = render_rgba(buffer(2, 1, {1, 2, 3, 4, 5, 6, 7, 8, 99}));
  EXPECT_EQ(swapped->image.constBits()[8], 99);  // bytes beyond the pixels stay
}

TEST(RenderImage, EmptyAndFreshIds) {
  const auto empty = render_rgba(buffer(0, 0, {}));
  EXPECT_TRUE(empty->image.isNull());
  const auto a = render_bgra(buffer(1, 1, {1, 2, 3, 4}));
  const auto b = render_bgra(buffer(1, 1, {1, 2, 3, 4}));
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(a->id, empty->id);
}

TEST(RenderImage, ShortOrHugeBufferIsLoggedAndEmpty) {
  vexil_core::testing::start_log_capture();
  EXPECT_TRUE(render_rgba(buffer(2, 2, {1, 2, 3, 4}))->image.isNull());
  EXPECT_TRUE(render_bgra(buffer(0xFFFFFFFFu, 0xFFFFFFFFu, {1, 2, 3, 4}))->image.isNull());
  EXPECT_TRUE(render_bgra(buffer(0x80000000u, 1, {}))->image.isNull());
  EXPECT_EQ(vexil_core::testing::captured_log().size(), 3u);
  // Failures of the program's own: kept in the log file without verbose logging.
  EXPECT_EQ(vexil_core::testing::captured_warnings().size(), 3u);
}

}  // namespace
}  // namespace vexil_ui
