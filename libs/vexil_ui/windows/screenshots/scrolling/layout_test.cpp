#include "vexil_ui/windows/screenshots/scrolling/layout.h"

#include <gtest/gtest.h>

namespace {

using namespace vexil_ui::windows::screenshots::scrolling;

constexpr ScreenFrame kScreen{0, 0, 1920, 1080};

TEST(ScrollBarPlace, BelowAboveOrOverTheSelection) {
  struct Case {
    Area area;
    int64_t x, y;
    Area run_area;
    bool trimmed;
  };
  const Case cases[] = {
      {{100, 200, 500, 300}, 170, 508, {100, 200, 500, 300}, false},
      // Too close to the bottom: above the selection.
      {{100, 600, 500, 430}, 170, 544, {100, 600, 500, 430}, false},
      // Too close to both edges: 8 from the top, the run starts below the bar.
      {{0, 40, 1920, 1000}, 780, 8, {0, 64, 1920, 976}, true},
      // Centred even when that leaves the screen.
      {{1900, 100, 20, 100}, 1730, 208, {1900, 100, 20, 100}, false},
  };
  for (const Case& c : cases) {
    const BarPlace place = bar_place(c.area, kScreen.height);
    EXPECT_EQ(place.x, c.x) << c.area.y;
    EXPECT_EQ(place.y, c.y) << c.area.y;
    EXPECT_EQ(place.width, 360);
    EXPECT_EQ(place.height, 48);
    EXPECT_EQ(place.run_area.x, c.run_area.x);
    EXPECT_EQ(place.run_area.y, c.run_area.y);
    EXPECT_EQ(place.run_area.width, c.run_area.width);
    EXPECT_EQ(place.run_area.height, c.run_area.height);
    EXPECT_EQ(place.trimmed, c.trimmed);
  }
}

TEST(ScrollBarPlace, FarAreasDoNotWrap) {
  // A URL may name any 32-bit corner: the sums stay right in 64 bits.
  const BarPlace low = bar_place(Area{INT32_MAX - 10, INT32_MIN, 4000000000u, 100}, 1080);
  EXPECT_EQ(low.x, int64_t(INT32_MAX) - 10 + 2000000000 - 180);
  EXPECT_EQ(low.y, int64_t(INT32_MIN) + 108);
  const BarPlace high = bar_place(Area{0, INT32_MAX - 50, 100, 4000000000u}, 1080);
  EXPECT_EQ(high.y, int64_t(INT32_MAX) - 50 - 56);
}

TEST(ScrollPreviewPlace, BesideTheAreaMirroredOrNone) {
  struct Case {
    Area area;
    bool horizontal;
    bool placed;
    float x, y, w, h;
  };
  const Case cases[] = {
      {{100, 100, 800, 600}, false, true, 912, 100, 216, 256},
      // No room to the right: left of the area instead of inside it.
      {{900, 100, 800, 600}, false, true, 672, 100, 216, 256},
      // No room on either side.
      {{0, 0, 1920, 1080}, false, false, 0, 0, 0, 0},
      {{100, 100, 800, 300}, true, true, 100, 468, 216, 136},
      // No room below: above the area (the bar sits above it too, 8 to 56 over it).
      {{100, 500, 800, 500}, true, true, 100, 296, 216, 136},
      {{100, 50, 800, 1000}, true, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto place = preview_place(c.area, kScreen, c.horizontal);
    ASSERT_EQ(place.has_value(), c.placed) << c.area.x << "," << c.area.y;
    if (!place) continue;
    EXPECT_FLOAT_EQ(place->x, c.x);
    EXPECT_FLOAT_EQ(place->y, c.y);
    EXPECT_FLOAT_EQ(place->width, c.w);
    EXPECT_FLOAT_EQ(place->height, c.h);
  }
}

TEST(ScrollPreviewPlace, TheLayoutWouldPutItInsideTheSelection) {
  // What the mirrored places stand in for.
  const PreviewLayout inside = preview_layout(Area{900, 100, 800, 600}, kScreen, false, 240);
  EXPECT_FLOAT_EQ(inside.x, 1484);
  EXPECT_FLOAT_EQ(inside.y, 100);
  const PreviewLayout low = preview_layout(Area{100, 500, 800, 500}, kScreen, true, 120);
  EXPECT_FLOAT_EQ(low.y, 864);
  EXPECT_FLOAT_EQ(low.height, 136);
  // A short screen shrinks the vertical content box.
  const PreviewLayout small = preview_layout(Area{0, 0, 100, 100}, {0, 0, 800, 200}, false, 240);
  EXPECT_FLOAT_EQ(small.content_height, 168);
  EXPECT_FLOAT_EQ(small.content_width, 140);
}

}  // namespace
