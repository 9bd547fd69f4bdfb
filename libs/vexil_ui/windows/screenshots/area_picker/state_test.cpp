// The picker's selection geometry: the global rectangle, crops, the edge hit test, edge drags,
// the aspect lock, colour text and the finish of a drag.
#include "vexil_ui/windows/screenshots/area_picker/state.h"

#include <gtest/gtest.h>

#include <array>

namespace vexil_ui::windows::screenshots::area_picker {
namespace {
namespace state_test {

// A still of w × h pixels whose pixel (x, y) holds b = x, g = y, r = 7.
Still gradient_still(uint32_t w, uint32_t h, double scale = 1) {
  auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &(*pixels)[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 7;
      p[3] = 255;
    }
  return Still{pixels, w, h, scale};
}

PickerState selecting(PointF a, PointF b) {
  PickerState s;
  s.anchor = a;
  s.cursor = b;
  return s;
}

TEST(PickerGeometry, SelectionOnScreenRoundsCornersAndSize) {
  // A 2× display of 200 × 100 points shown on a 200 × 100 panel.
  PickerState s = selecting({10.2f, 20.7f}, {110.6f, 70.1f});
  s.still = gradient_still(400, 200, 2);
  EXPECT_EQ(selection_on_screen(s, 200, 100), (Area{10, 21, 100, 49}));
  // The display's origin is added; corners may come in either order.
  s = selecting({110.6f, 70.1f}, {10.2f, 20.7f});
  s.origin_x = 1920;
  s.origin_y = -40;
  EXPECT_EQ(selection_on_screen(s, 200, 100), (Area{1930, -19, 100, 49}));
  s.cursor.reset();
  EXPECT_FALSE(selection_on_screen(s, 200, 100));
}

TEST(PickerGeometry, CropsTwoByTwoButNotASingleColumn) {
  struct Case {
    PointF a, b;
    std::optional<std::pair<uint32_t, uint32_t>> size;
  };
  const Case cases[] = {
      {{10, 10}, {12, 12}, std::pair<uint32_t, uint32_t>{2, 2}},
      {{10, 10}, {11, 40}, std::nullopt},                            // 1 × n
      {{10, 10}, {40, 11}, std::nullopt},                            // n × 1
      {{90, 40}, {130, 90}, std::pair<uint32_t, uint32_t>{10, 10}},  // clamped into the still
  };
  for (const Case& c : cases) {
    PickerState s = selecting(c.a, c.b);
    s.still = gradient_still(100, 50);
    const auto crop = crop_selection(s, 100, 50);
    ASSERT_EQ(crop.has_value(), c.size.has_value()) << c.a.x << "," << c.a.y;
    if (!crop) continue;
    EXPECT_EQ(std::make_pair(crop->width, crop->height), *c.size);
  }
  // The rows come out of the right place.
  PickerState s = selecting({20, 30}, {24, 33});
  s.still = gradient_still(100, 50);
  const auto crop = crop_selection(s, 100, 50);
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->bgra[0], 20);
  EXPECT_EQ(crop->bgra[1], 30);
  EXPECT_EQ(crop->bgra[(2 * 4 + 3) * 4], 23);
  EXPECT_EQ(crop->bgra[(2 * 4 + 3) * 4 + 1], 32);
  // No still, or one shorter than its size: no crop.
  s.still.reset();
  EXPECT_FALSE(crop_selection(s, 100, 50));
  s.still = gradient_still(100, 50);
  s.still->width = 200;
  EXPECT_FALSE(crop_selection(s, 100, 50));
}

// A drag between two whole device pixels crops exactly the pixels between them at every scale,
// whatever the float error of the points they came from.
TEST(PickerGeometry, CropsTheDevicePixelsDraggedOver) {
  struct Case {
    double scale;
    uint32_t from, to;  // device pixels, along both axes
  };
  for (const Case c : {Case{1, 30, 430}, Case{1.5, 300, 700}, Case{1.5, 301, 581},
                       Case{1.5, 1, 599}, Case{2, 2, 402}, Case{2, 3, 401}}) {
    SCOPED_TRACE(c.scale);
    SCOPED_TRACE(c.from);
    const auto points = [&](uint32_t px) { return float(px / c.scale); };
    PickerState s = selecting({points(c.from), points(c.from)}, {points(c.to), points(c.to)});
    s.still = gradient_still(900, 900, c.scale);
    const float side = float(900 / c.scale);
    const auto crop = crop_selection(s, side, side);
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width, c.to - c.from);
    EXPECT_EQ(crop->height, c.to - c.from);
    EXPECT_EQ(crop->bgra[0], uint8_t(c.from));
  }
}

TEST(PickerGeometry, EdgeTiesKeepLeftRightTopBottom) {
  struct Case {
    float px, py;
    std::optional<Edge> edge;
  };
  // Selection (100, 100, 10, 10): every edge lies within the tolerance of the middle.
  const Case cases[] = {
      {105, 105, kLeft},         // left and right equally near: left
      {110, 105, kRight},        // right nearer
      {100, 100, kLeft},         // left and top both 0: left
      {110, 100, kRight},        // right and top both 0: right
      {105, 100, kTop},          // top nearer than the sides
      {105, 110, kBottom},       // bottom nearest
      {103, 107, kLeft},         // left 3, bottom 3: left keeps it
      {85, 105, std::nullopt},   // too far left
      {100, 125, std::nullopt},  // below the rows of the side edges
  };
  for (const Case& c : cases)
    EXPECT_EQ(edge_at(c.px, c.py, 100, 100, 10, 10), c.edge) << c.px << "," << c.py;
}

TEST(PickerGeometry, EdgeDragKeepsEightPointsAndStaysInTheView) {
  PickerState s = selecting({100, 100}, {200, 150});
  s.edge = kLeft;
  drag_edge(s, 400, 120, 1000, 800);
  EXPECT_FLOAT_EQ(s.anchor->x, 192);
  EXPECT_FLOAT_EQ(s.cursor->x, 200);
  s = selecting({100, 100}, {200, 150});
  s.edge = kTop;
  drag_edge(s, 150, 400, 1000, 800);
  EXPECT_FLOAT_EQ(s.anchor->y, 142);
  s = selecting({100, 100}, {200, 150});
  s.edge = kRight;
  drag_edge(s, 5000, 120, 1000, 800);
  EXPECT_FLOAT_EQ(s.cursor->x, 1000);
  s.edge = kLeft;
  drag_edge(s, -50, 120, 1000, 800);
  EXPECT_FLOAT_EQ(s.anchor->x, 0);
  s.edge = kBottom;
  drag_edge(s, 120, 60, 1000, 800);  // above the top: 8 points high
  EXPECT_FLOAT_EQ(s.cursor->y - s.anchor->y, 8);
  // Without an edge nothing moves.
  s = selecting({100, 100}, {200, 150});
  drag_edge(s, 0, 0, 1000, 800);
  EXPECT_FLOAT_EQ(s.anchor->x, 100);
}

TEST(PickerGeometry, EdgeDragReachesOverEveryDisplaysPanel) {
  // This panel (1000 × 800) with a second display's panel to its right, 600 points wide.
  PickerState s = selecting({900, 100}, {1200, 300});
  s.reach = RectF{0, 0, 1600, 800};
  s.edge = kRight;
  drag_edge(s, 1450, 200, 1000, 800);
  EXPECT_FLOAT_EQ(s.cursor->x, 1450);
  drag_edge(s, 2000, 200, 1000, 800);
  EXPECT_FLOAT_EQ(s.cursor->x, 1600);
  // Seen from the right-hand panel the left one lies at negative points.
  s = selecting({100, 100}, {300, 300});
  s.reach = RectF{-1000, 0, 1600, 800};
  s.edge = kLeft;
  drag_edge(s, -400, 200, 600, 800);
  EXPECT_FLOAT_EQ(s.anchor->x, -400);
  drag_edge(s, -1500, 200, 600, 800);
  EXPECT_FLOAT_EQ(s.anchor->x, -1000);
}

TEST(PickerGeometry, CropAcrossDisplaysJoinsTheirStills) {
  // Two displays side by side at root pixels (0, 0) and (100, 0), 100 × 50 pixels each.
  const Still left = gradient_still(100, 50), right = gradient_still(100, 50);
  const std::vector<PlacedStill> two{{0, 0, left}, {100, 0, right}};
  auto crop = crop_across(Area{90, 10, 20, 30}, two);
  ASSERT_TRUE(crop);
  ASSERT_EQ(crop->width, 20u);
  ASSERT_EQ(crop->height, 30u);
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &crop->bgra[(size_t(y) * crop->width + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{90, 10, 7, 255}));   // the left still's (90, 10)
  EXPECT_EQ(pixel(9, 29), (std::array<int, 4>{99, 39, 7, 255}));  // its last column
  EXPECT_EQ(pixel(10, 0), (std::array<int, 4>{0, 10, 7, 255}));   // the right still's (0, 10)
  EXPECT_EQ(pixel(19, 29), (std::array<int, 4>{9, 39, 7, 255}));
  // Below the displays (y 50 on) nothing is shown: black.
  crop = crop_across(Area{90, 40, 20, 20}, two);
  ASSERT_TRUE(crop);
  EXPECT_EQ(pixel(5, 9), (std::array<int, 4>{95, 49, 7, 255}));
  EXPECT_EQ(pixel(5, 10), (std::array<int, 4>{0, 0, 0, 255}));
  // A display of scale 2 beside one of scale 1: pixels are pixels.
  const std::vector<PlacedStill> mixed{{0, 0, gradient_still(200, 100, 2)},
                                       {200, 0, gradient_still(100, 50)}};
  crop = crop_across(Area{195, 0, 10, 5}, mixed);
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->width, 10u);
  EXPECT_EQ(pixel(4, 0)[0], 199);
  EXPECT_EQ(pixel(5, 0)[0], 0);
  // An area under 2 × 2 pixels, or an unusable still, gives none.
  EXPECT_FALSE(crop_across(Area{90, 10, 1, 30}, two));
  EXPECT_FALSE(crop_across(Area{90, 10, 20, 30}, {{0, 0, left}, {100, 0, Still{}}}));
}

TEST(PickerGeometry, ShiftKeepsTheRatioOfTheDrag) {
  PickerState s;
  ASSERT_EQ(press(s, {100, 100}), Outcome::Repaint);
  move(s, {300, 200}, true, 1000, 800);  // 200 × 100 when Shift goes down
  move(s, {400, 220}, true, 1000, 800);
  EXPECT_FLOAT_EQ(s.cursor->x, 400);
  EXPECT_FLOAT_EQ(s.cursor->y, 250);    // 300 × 150
  move(s, {20, 300}, true, 1000, 800);  // the other side keeps its direction
  EXPECT_FLOAT_EQ(s.cursor->x, 20);
  EXPECT_FLOAT_EQ(s.cursor->y, 140);
  move(s, {400, 220}, false, 1000, 800);  // Shift up: free again
  EXPECT_FALSE(s.aspect_lock);
  EXPECT_FLOAT_EQ(s.cursor->y, 220);
  // A flat selection takes no ratio.
  s = selecting({100, 100}, {300, 100.5f});
  lock_aspect(s, true);
  EXPECT_FALSE(s.aspect_lock);
}

TEST(PickerGeometry, ColourTextInEachFormat) {
  EXPECT_EQ(format_color_text({10, 20, 30}, ColorFormat::kRgb), "rgb(10, 20, 30)");
  EXPECT_EQ(format_color_text({10, 20, 30}, ColorFormat::kHex), "#0A141E");
  EXPECT_EQ(format_color_text({10, 20, 30}, ColorFormat::kHsl), "hsl(210, 50%, 7%)");
  EXPECT_EQ(format_color_text({255, 0, 0}, ColorFormat::kHsl), "hsl(0, 100%, 50%)");
  EXPECT_EQ(format_color_text({128, 128, 128}, ColorFormat::kHsl), "hsl(0, 0%, 50%)");
  EXPECT_EQ(format_color_text({255, 0, 128}, ColorFormat::kHsl), "hsl(329, 100%, 50%)");
}

TEST(PickerGeometry, SampleClampsIntoTheStill) {
  PickerState s;
  s.still = gradient_still(100, 50);
  EXPECT_EQ(sample_still_color(s, 100, 50, 99.9f, 49.9f)->b, 99);
  EXPECT_EQ(sample_still_color(s, 100, 50, 500, -5)->g, 0);
  s.still.reset();
  EXPECT_FALSE(sample_still_color(s, 100, 50, 1, 1));
}

TEST(PickerFinish, ADragOfEightPointsHandsOverItsCrop) {
  PickerState s;
  s.still = gradient_still(200, 100);
  press(s, {20, 10});
  move(s, {60, 40}, false, 200, 100);
  ASSERT_EQ(release(s, {60, 40}, false, 200, 100), Outcome::Finish);
  const auto handover = finish_selection(s, 200, 100);
  ASSERT_TRUE(handover);
  EXPECT_EQ(handover->area, (Area{20, 10, 40, 30}));
  ASSERT_TRUE(handover->crop);
  EXPECT_EQ(handover->crop->width, 40u);
  EXPECT_TRUE(s.closing);
}

TEST(PickerFinish, SmallDragsAndMissingStills) {
  // Seven points wide: dropped, the picker stays open.
  PickerState s;
  press(s, {20, 10});
  release(s, {27, 60}, false, 200, 100);
  EXPECT_FALSE(finish_selection(s, 200, 100));
  EXPECT_FALSE(s.closing);
  EXPECT_FALSE(s.anchor);
  // No still: the area goes without a crop.
  press(s, {20, 10});
  release(s, {60, 60}, false, 200, 100);
  const auto handover = finish_selection(s, 200, 100);
  ASSERT_TRUE(handover);
  EXPECT_FALSE(handover->crop);
}

TEST(PickerFinish, PressOnAnEdgeDragsItAndReleaseFinishes) {
  PickerState s = selecting({100, 100}, {200, 150});
  s.settled = true;
  EXPECT_EQ(press(s, {101, 120}), Outcome::Repaint);
  EXPECT_TRUE(s.edge_dragging);
  EXPECT_EQ(s.edge, kLeft);
  move(s, {80, 120}, false, 1000, 800);
  EXPECT_FLOAT_EQ(s.anchor->x, 80);
  EXPECT_EQ(release(s, {70, 120}, false, 1000, 800), Outcome::Finish);
  EXPECT_EQ(finish_selection(s, 1000, 800)->area, (Area{70, 100, 130, 50}));
  // A closing picker ignores the pointer.
  EXPECT_EQ(press(s, {5, 5}), Outcome::Nothing);
}

// A press on a corner takes both of its edges: the corner follows the pointer.
TEST(PickerFinish, PressOnACornerDragsBothItsEdges) {
  struct Case {
    PointF corner, to;
    Area area;
  } cases[] = {
      {{101, 99}, {80, 90}, {80, 90, 120, 60}},       // top left
      {{199, 101}, {230, 90}, {100, 90, 130, 60}},    // top right
      {{98, 152}, {90, 170}, {90, 100, 110, 70}},     // bottom left
      {{202, 149}, {240, 180}, {100, 100, 140, 80}},  // bottom right
      {{150, 151}, {150, 170}, {100, 100, 100, 70}},  // mid edge: one edge only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.corner.x << "," << c.corner.y);
    PickerState s = selecting({100, 100}, {200, 150});
    s.settled = true;
    ASSERT_EQ(press(s, c.corner), Outcome::Repaint);
    ASSERT_TRUE(s.edge_dragging);
    move(s, c.to, false, 1000, 800);
    EXPECT_EQ(release(s, c.to, false, 1000, 800), Outcome::Finish);
    EXPECT_EQ(finish_selection(s, 1000, 800)->area, c.area);
  }
}

}  // namespace state_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker

namespace vexil_ui::windows::screenshots::area_picker {
namespace {
namespace state_test {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

TEST(PickerTick, DwellSettingSnapsToTheSteps) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},       {250, 0},     {251, 500},
                                                 {750, 500},   {1250, 1000}, {1750, 1500},
                                                 {3000, 2000}, {5000, 2000}};
  for (const auto& [setting, snapped] : cases)
    EXPECT_EQ(snap_dwell_ms(setting), snapped) << setting;
}

// A picker drawing a selection from (100, 100) to `corner`, the pointer resting there.
PickerState drawing_to(PointF corner, TimePoint start) {
  PickerState s;
  press(s, {100, 100});
  move(s, corner, false, 1000, 800);
  dwell_elapsed_ms(s, corner, start);
  return s;
}

TEST(PickerTick, DwellMenuArmsOnlyOnEightByEightAfterTheRest) {
  const TimePoint t0{std::chrono::seconds(50)};
  PickerState narrow = drawing_to({107, 300}, t0);
  for (int i = 1; i <= 200; ++i) tick(narrow, t0 + milliseconds(16 * i), false, 1000, 1440, 900);
  EXPECT_FALSE(narrow.dwell_menu_at);

  PickerState s = drawing_to({108, 108}, t0);
  EXPECT_EQ(tick(s, t0 + milliseconds(990), false, 1000, 1440, 900), Outcome::Nothing);
  EXPECT_FALSE(s.dwell_menu_at);
  EXPECT_EQ(tick(s, t0 + milliseconds(1000), false, 1000, 1440, 900), Outcome::Repaint);
  ASSERT_TRUE(s.dwell_menu_at);
  EXPECT_FLOAT_EQ(s.dwell_menu_at->x, 108);
  EXPECT_TRUE(s.settled);
  // With the menu open a release keeps the selection instead of capturing.
  EXPECT_EQ(release(s, {108, 108}, false, 1000, 800), Outcome::Repaint);
  // A setting of 250 turns the menu off and closes it.
  EXPECT_EQ(tick(s, t0 + milliseconds(1100), false, 250, 1440, 900), Outcome::Repaint);
  EXPECT_FALSE(s.dwell_menu_at);
}

TEST(PickerTick, AMoveOverSixPointsRestartsTheRest) {
  const TimePoint t0{std::chrono::seconds(50)};
  PickerState s = drawing_to({300, 300}, t0);
  move(s, {306, 300}, false, 1000, 800);  // within 6: the rest goes on
  tick(s, t0 + milliseconds(600), false, 1000, 1440, 900);
  move(s, {313, 300}, false, 1000, 800);  // 13 from the anchor: restarts
  tick(s, t0 + milliseconds(700), false, 1000, 1440, 900);
  tick(s, t0 + milliseconds(1600), false, 1000, 1440, 900);  // 900 ms since the restart
  EXPECT_FALSE(s.dwell_menu_at);
  tick(s, t0 + milliseconds(1700), false, 1000, 1440, 900);
  EXPECT_TRUE(s.dwell_menu_at);
}

TEST(PickerTick, ShiftHeldAdvancesTheFormatOnceAndNotWhileDrawing) {
  const TimePoint t0{std::chrono::seconds(50)};
  PickerState s;
  s.pointer = PointF{10, 10};
  EXPECT_EQ(tick(s, t0, true, 0, 1440, 900), Outcome::Repaint);
  for (int i = 1; i < 20; ++i) tick(s, t0 + milliseconds(16 * i), true, 0, 1440, 900);
  EXPECT_EQ(s.color_format, ColorFormat::kHex);
  tick(s, t0 + milliseconds(400), false, 0, 1440, 900);
  tick(s, t0 + milliseconds(416), true, 0, 1440, 900);
  EXPECT_EQ(s.color_format, ColorFormat::kHsl);
  tick(s, t0 + milliseconds(432), false, 0, 1440, 900);
  tick(s, t0 + milliseconds(448), true, 0, 1440, 900);
  EXPECT_EQ(s.color_format, ColorFormat::kRgb);
  // Shift while drawing belongs to the aspect lock.
  tick(s, t0 + milliseconds(464), false, 0, 1440, 900);
  press(s, {10, 10});
  tick(s, t0 + milliseconds(480), true, 0, 1440, 900);
  EXPECT_EQ(s.color_format, ColorFormat::kRgb);
}

TEST(PickerTick, CopiedMarkEndsAfterOnePointTwoSeconds) {
  const TimePoint t0{std::chrono::seconds(50)};
  PickerState s;
  s.color_copied_at = t0;
  EXPECT_EQ(tick(s, t0 + milliseconds(1190), false, 0, 1440, 900), Outcome::Nothing);
  EXPECT_TRUE(s.color_copied_at);
  EXPECT_EQ(tick(s, t0 + milliseconds(1206), false, 0, 1440, 900), Outcome::Repaint);
  EXPECT_FALSE(s.color_copied_at);
}

TEST(PickerPending, OnlyTheDisplayHoldingTheCentreTakesTheRectangle) {
  // Two 1920 × 1080 displays side by side; the rectangle straddles them, its centre on the right.
  const state::PendingRect rect{1800, 100, 400, 300, false, false};
  PickerState left, right;
  right.origin_x = 1920;
  left.pending_rect = right.pending_rect = rect;
  EXPECT_FALSE(take_pending_rect(left, 1920, 1080));
  EXPECT_FALSE(left.pending_rect);  // dropped, not kept for later
  EXPECT_FALSE(left.anchor);
  ASSERT_TRUE(take_pending_rect(right, 1920, 1080));
  EXPECT_FALSE(right.pending_rect);
  EXPECT_TRUE(right.settled);
  EXPECT_EQ(selection_on_screen(right, 1920, 1080), (Area{1800, 100, 400, 300}));
  // A centre on the right or bottom border belongs to the next display.
  PickerState edge;
  edge.pending_rect = state::PendingRect{1820, 0, 200, 10, false, false};  // centre x 1920
  EXPECT_FALSE(take_pending_rect(edge, 1920, 1080));
  // A 2× still: the display is 960 × 540 points on a 1920 × 1080 view.
  PickerState retina;
  retina.still = gradient_still(1920, 1080, 2);
  retina.pending_rect = state::PendingRect{100, 50, 200, 100, true, false};
  ASSERT_TRUE(take_pending_rect(retina, 1920, 1080));
  EXPECT_FLOAT_EQ(retina.anchor->x, 200);
  EXPECT_FLOAT_EQ(retina.cursor->y, 300);
  // Nothing pending: nothing happens.
  EXPECT_FALSE(take_pending_rect(retina, 1920, 1080));
}

}  // namespace state_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker
