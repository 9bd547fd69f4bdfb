#include "vexil_capture/still.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vexil_capture/testing/fake_provider.h"

namespace vexil_capture {
namespace {

using testing::FakeContentProvider;

ContentDisplay display(double x, double y, double w, double h, double scale = 1) {
  return {{x, y, w, h}, uint32_t(w * scale), uint32_t(h * scale)};
}

uint32_t pixel(const StillImage& s, uint32_t x, uint32_t y) {
  uint32_t p;
  std::memcpy(&p, &s.pixels[(size_t(y) * s.width + x) * 4], 4);
  return p;
}

struct Fixture {
  FakeContentProvider provider;
  ShareableContentCache cache{provider};
  CaptureBackend backend{provider, cache};
};

TEST(CaptureStill, OnePointAreaNeedsTwoPixelsAPoint) {
  {
    Fixture f;
    f.provider.content.displays = {display(0, 0, 100, 100, 2)};
    auto still = capture_still(f.backend, CaptureTarget::Area{10, 20, 1, 1}, {});
    ASSERT_TRUE(still.ok()) << still.error().message();
    EXPECT_EQ(still->width, 2u);
    EXPECT_EQ(still->height, 2u);
    EXPECT_EQ(still->rect, (Rect{10, 20, 1, 1}));
    EXPECT_EQ(still->pixels.size(), 16u);
    EXPECT_EQ(pixel(*still, 0, 0), FakeContentProvider::pixel_at(20, 40));
    EXPECT_EQ(pixel(*still, 1, 1), FakeContentProvider::pixel_at(21, 41));
  }
  {
    Fixture f;
    f.provider.content.displays = {display(0, 0, 100, 100, 1)};
    auto still = capture_still(f.backend, CaptureTarget::Area{10, 20, 1, 1}, {});
    ASSERT_FALSE(still.ok());
    EXPECT_EQ(still.error().message(), "encoder error: area crop empty");
    EXPECT_TRUE(f.provider.display_grabs.empty());
  }
}

TEST(CaptureStill, AreaOnTheSecondOfTwoDisplays) {
  Fixture f;
  f.provider.content.displays = {display(0, 0, 1000, 800), display(1000, 0, 1000, 800)};
  // Starts on the first display, centre on the second.
  auto still = capture_still(f.backend, CaptureTarget::Area{900, 100, 400, 100}, {});
  ASSERT_TRUE(still.ok()) << still.error().message();
  ASSERT_EQ(f.provider.display_grabs.size(), 1u);
  EXPECT_EQ(f.provider.display_grabs[0].display.bounds.x, 1000);
  EXPECT_EQ(f.provider.display_grabs[0].area, (PixelRect{0, 100, 400, 100}));  // local x 0
  EXPECT_EQ(still->rect, (Rect{1000, 100, 400, 100}));
  EXPECT_EQ(still->width, 400u);
  EXPECT_EQ(pixel(*still, 0, 0), FakeContentProvider::pixel_at(0, 100));
}

TEST(CaptureStill, AreaPastTheRightEdgeKeepsTheOnScreenPart) {
  Fixture f;
  f.provider.content.displays = {display(0, 0, 1920, 1080, 2)};
  auto still = capture_still(f.backend, CaptureTarget::Area{1800, 500, 300, 100}, {});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->rect, (Rect{1800, 500, 120, 100}));
  EXPECT_EQ(f.provider.display_grabs[0].area, (PixelRect{3600, 1000, 240, 200}));
  EXPECT_EQ(still->width, 240u);
  EXPECT_EQ(still->height, 200u);
}

TEST(CaptureStill, AreaCropTakesTheNearestPixelEdgesAndClamps) {
  const Rect d{100, 50, 1000, 500};
  const struct {
    const char* name;
    uint32_t w, h;
    Rect area;
    std::optional<PixelRect> crop;
  } cases[] = {
      {"scale 1", 1000, 500, {110, 60, 20, 10}, PixelRect{10, 10, 20, 10}},
      {"scale 2", 2000, 1000, {110, 60, 20, 10}, PixelRect{20, 20, 40, 20}},
      // At 1.5 each edge goes to its nearest pixel, a half down: 267 points from 200 are the
      // 400 pixels from 300, not 401; a quarter pixel either way stays out.
      {"fractional scale, a half edge",
       1500,
       750,
       {300, 250, 267, 100},
       PixelRect{300, 300, 400, 150}},
      {"fractional scale, quarter edges", 1500, 750, {100.5, 50.5, 2, 2}, PixelRect{1, 1, 3, 3}},
      {"fractional scale, float error",
       1500,
       750,
       {300.00002, 250, 266.66664, 100},
       PixelRect{300, 300, 400, 150}},
      {"clamped at the far edges", 1000, 500, {1090, 540, 50, 50}, PixelRect{990, 490, 10, 10}},
      {"one pixel wide", 1000, 500, {1099, 60, 5, 5}, std::nullopt},
      {"image too small", 1, 500, {110, 60, 20, 10}, std::nullopt},
      // A display image with fewer pixels than points still uses at least one pixel a point.
      {"scale below one", 500, 250, {110, 60, 20, 10}, PixelRect{10, 10, 20, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(area_crop(c.w, c.h, d, c.area), c.crop);
  }
}

TEST(CaptureStill, DisplayIsGrabbedWhole) {
  Fixture f;
  f.provider.content.displays = {display(0, 0, 1000, 800), display(1000, 0, 640, 480, 2)};
  auto still = capture_still(f.backend, CaptureTarget::Display{1}, {});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->width, 1280u);
  EXPECT_EQ(still->height, 960u);
  EXPECT_EQ(still->rect, (Rect{1000, 0, 640, 480}));
  EXPECT_EQ(f.provider.display_grabs[0].area, (PixelRect{0, 0, 1280, 960}));

  auto missing = capture_still(f.backend, CaptureTarget::Display{2}, {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(),
            "capture target unavailable: display index 2 does not exist (2 displays available)");
  auto ios = capture_still(f.backend, CaptureTarget::IosDevice{"x"}, {});
  ASSERT_FALSE(ios.ok());
  EXPECT_EQ(ios.error().message(),
            "capture target unavailable: iOS device capture does not use ScreenCaptureKit");
  EXPECT_EQ(f.provider.fetches, 1);  // one fetch served all three
}

TEST(CaptureStill, NewWindowIsFoundByAFreshFetchThatLeavesTheCacheAlone) {
  Fixture f;
  f.provider.content.displays = {display(0, 0, 1000, 800)};
  ASSERT_TRUE(f.cache.cached_shareable_content().ok());  // cache without the window
  f.provider.content.windows = {{9, "New", "App", 3, {10, 10, 120, 90}, 0, true}};

  auto still = capture_still(f.backend, CaptureTarget::Window{9}, {.window_only = true});
  ASSERT_TRUE(still.ok()) << still.error().message();
  EXPECT_EQ(still->rect, (Rect{10, 10, 120, 90}));
  EXPECT_EQ(still->width, 120u);
  EXPECT_EQ(f.provider.window_grabs, (std::vector<uint64_t>{9}));
  EXPECT_EQ(f.provider.fetches, 2);
  EXPECT_TRUE(f.cache.cached_shareable_content().value()->windows.empty());

  auto gone = capture_still(f.backend, CaptureTarget::Window{10}, {.window_only = true});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message(),
            "capture target unavailable: window id 10 does not exist or is closed");
}

TEST(CaptureStill, FailuresOfTheProvider) {
  Fixture f;
  f.provider.fetch_error = CaptureError::target_unavailable("an X11 session is needed (x)");
  auto no_content = capture_still(f.backend, CaptureTarget::Display{0}, {});
  ASSERT_FALSE(no_content.ok());
  EXPECT_EQ(no_content.error(), *f.provider.fetch_error);

  Fixture g;
  g.provider.content.displays = {display(0, 0, 100, 100)};
  g.provider.content.windows = {{9, "W", "App", 3, {10, 10, 50, 50}, 0, true}};
  g.provider.window_images = {{9, {0, 0}}};  // an empty image
  auto empty = capture_still(g.backend, CaptureTarget::Window{9}, {});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().kind(), CaptureError::Kind::Encoder);
  EXPECT_EQ(empty.error().message().rfind("encoder error: failed to read screenshot pixels: ", 0),
            0u);

  g.provider.grab_error = "BadMatch";
  // A window the cached content lists but that closed since is reported as gone...
  g.provider.content.windows.clear();
  auto closed = capture_still(g.backend, CaptureTarget::Window{9}, {});
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().message(),
            "capture target unavailable: window id 9 does not exist or is closed");
  // ... and one that is still there as a failed grab.
  g.provider.content.windows = {{9, "W", "App", 3, {10, 10, 50, 50}, 0, true}};
  auto failed = capture_still(g.backend, CaptureTarget::Window{9}, {});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "encoder error: failed to capture screenshot: BadMatch");

  auto refused = capture_still(g.backend, CaptureTarget::Display{0}, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "encoder error: failed to capture screenshot: BadMatch");
}

}  // namespace
}  // namespace vexil_capture
