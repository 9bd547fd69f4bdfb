// Navigation: zoom about the pointer within 0.5..8 (further in for a tall shot) and its snap,
// wheel panning, the working width, a pan click clearing the selection, and pose offsets.
#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {
namespace navigation_test {

AnnotateState canvas(uint32_t width = 800, uint32_t height = 600) {
  Shot shot;
  shot.width = width;
  shot.height = height;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(width) * height * 4, 0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.canvas_bounds_slot = {0, 50, 1000, 700};
  return s;
}

TEST(CanvasNavigation, ZoomKeepsThePointUnderThePointer) {
  AnnotateState s = canvas();
  const Point pointer{700, 300};
  const Point before = view_to_image(s, pointer);
  ASSERT_TRUE(zoom_by_pixels(s, -20, pointer));
  EXPECT_NEAR(s.zoom, 1.12f, 1e-4);  // one event: at most 12 %
  const Point after = view_to_image(s, pointer);
  EXPECT_NEAR(after.x, before.x, 1e-4);
  EXPECT_NEAR(after.y, before.y, 1e-4);
  for (int i = 0; i < 100; ++i) zoom_by_notches(s, 1, pointer);
  EXPECT_FLOAT_EQ(s.zoom, 8);
  for (int i = 0; i < 100; ++i) zoom_by_notches(s, -1, pointer);
  EXPECT_FLOAT_EQ(s.zoom, 0.5f);
}

// The canvas px one shot px takes.
float shown(const AnnotateState& s) {
  return (image_to_view(s, {1, 0.5f}).x - image_to_view(s, {0, 0.5f}).x) / float(s.image.width);
}

// A scrolling capture's whole length fits the canvas at a fiftieth of its size: eight times that
// is still unreadable, so it zooms in as far as twice its own size, and the own-size key reaches
// one to one.
TEST(CanvasNavigation, ATallShotZoomsInToItsOwnSizeAndTwice) {
  AnnotateState s = canvas(600, 32768);
  ASSERT_LT(shown(s), 0.03f);
  for (int i = 0; i < 400; ++i) zoom_by_notches(s, 1, {500, 400});
  EXPECT_NEAR(shown(s), 2.0f, 1e-3);
  ASSERT_TRUE(zoom_by_key(s, ZoomKey::Fit));
  ASSERT_TRUE(zoom_by_key(s, ZoomKey::Actual));
  EXPECT_NEAR(shown(s), 1.0f, 1e-3);
  for (int i = 0; i < 400; ++i) zoom_by_notches(s, -1, {500, 400});
  EXPECT_FLOAT_EQ(s.zoom, 0.5f);
}

// On a HiDPI screen a picture's own size is one of its pixels per device pixel: a shot that fits
// the canvas opens at that size, not larger, and the own-size key comes back to it.
TEST(CanvasNavigation, AtEveryScaleTheOwnSizeIsOnePixelPerDevicePixel) {
  for (const float ratio : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(ratio);
    AnnotateState s = canvas(800, 600);
    s.pixel_ratio = ratio;
    EXPECT_NEAR(shown(s) * ratio, 1, 1e-4) << "the fitted view";
    const auto fitted = image_rect(s);
    ASSERT_TRUE(fitted);
    EXPECT_NEAR(fitted->width, 800 / ratio, 1e-3);
    EXPECT_NEAR(fitted->height, 600 / ratio, 1e-3);
    ASSERT_TRUE(zoom_by_key(s, ZoomKey::In));
    ASSERT_TRUE(zoom_by_key(s, ZoomKey::In));
    ASSERT_TRUE(zoom_by_key(s, ZoomKey::Actual));
    EXPECT_NEAR(shown(s) * ratio, 1, 1e-3) << "the own size again";
  }
  // A shot larger than the canvas fits it whatever the scale.
  for (const float ratio : {1.0f, 2.0f}) {
    AnnotateState s = canvas(1920, 1080);
    s.pixel_ratio = ratio;
    const auto fitted = image_rect(s);
    ASSERT_TRUE(fitted);
    EXPECT_NEAR(fitted->width, 1000 - 2 * kFitMargin, 1e-3) << ratio;
    ASSERT_TRUE(zoom_by_key(s, ZoomKey::Actual));
    EXPECT_NEAR(shown(s) * ratio, 1, 1e-3) << ratio;
  }
}

TEST(CanvasNavigation, NearOneSnapsToTheFittedView) {
  AnnotateState s = canvas();
  s.zoom = 0.98f;
  s.pan = {30, 10};
  ASSERT_TRUE(zoom_by_pixels(s, -1, {100, 100}));  // 0.98 * 1.008 lies within 0.03 of 1
  EXPECT_EQ(s.zoom, 1);
  EXPECT_EQ(s.pan, (Point{0, 0}));
  // Too small a step changes nothing.
  EXPECT_FALSE(zoom_by_pixels(s, 0.01f, {100, 100}));
}

TEST(CanvasNavigation, WheelLinesPanAndWorkingWidthFollowsZoom) {
  AnnotateState s = canvas();
  EXPECT_TRUE(pan_by_lines(s, 1, -2));
  EXPECT_EQ(s.pan, (Point{-28, 56}));
  EXPECT_EQ(s.zoom, 1);
  struct {
    float zoom;
    uint32_t width;
  } cases[] = {{0.5f, 1600}, {1, 1600}, {1.5f, 3200}, {2, 3200}, {2.1f, 4096}, {8, 4096}};
  for (auto c : cases) EXPECT_EQ(working_width_for_zoom(c.zoom), c.width) << c.zoom;
}

TEST(CanvasNavigation, APanClickClearsTheSelection) {
  AnnotateState s = canvas();
  s.selected_layer = 2;
  begin_pan(s, {10, 10});
  move_pan(s, {13, 12});
  EXPECT_TRUE(end_pan(s));
  EXPECT_FALSE(s.selected_layer);

  s.selected_layer = 2;
  begin_pan(s, {10, 10});
  move_pan(s, {40, 10});
  end_pan(s);
  EXPECT_EQ(s.selected_layer, 2u);
  EXPECT_EQ(s.pan, (Point{33, 2}));
  EXPECT_FALSE(end_pan(s));
}

TEST(CanvasNavigation, PoseOffsetsStopAtTheirBounds) {
  const auto start = start_pose();
  const auto far = pose_moved(start, {1000, -1000}, true);
  EXPECT_FLOAT_EQ(far.offset_x, 0.35f);
  EXPECT_FLOAT_EQ(far.offset_y, 0.35f);
  const auto turned = pose_moved(start, {10, 10}, false);
  EXPECT_FLOAT_EQ(turned.yaw_deg, 22 + 1.8f);
  EXPECT_FLOAT_EQ(turned.pitch_deg, 12 - 1.4f);
}

TEST(CanvasNavigation, PoseDragBegunWithThreeDOff) {
  AnnotateState s = canvas();
  // A click that hardly turns: 3D is on with the start pose, and no undo step.
  begin_pose_drag(s, {100, 100}, false);
  ASSERT_TRUE(s.shot3d);
  move_pose_drag(s, {100.5f, 100});
  EXPECT_TRUE(finish_pose_drag(s));
  ASSERT_TRUE(s.shot3d);
  EXPECT_FLOAT_EQ(s.shot3d->yaw_deg, start_pose().yaw_deg);
  EXPECT_FLOAT_EQ(s.shot3d->pitch_deg, start_pose().pitch_deg);
  EXPECT_TRUE(s.undo_stack.empty());
  // A real turn from 3D off is kept; its undo step holds the start pose.
  s.shot3d.reset();
  begin_pose_drag(s, {100, 100}, false);
  move_pose_drag(s, {150, 100});
  finish_pose_drag(s);
  ASSERT_TRUE(s.shot3d);
  EXPECT_FLOAT_EQ(s.shot3d->yaw_deg, 22 + 9);
  ASSERT_EQ(s.undo_stack.size(), 1u);
  ASSERT_TRUE(s.undo_stack.back().shot3d);
  EXPECT_FLOAT_EQ(s.undo_stack.back().shot3d->yaw_deg, 22);
  ASSERT_TRUE(undo(s));
  ASSERT_TRUE(s.shot3d);
  EXPECT_FLOAT_EQ(s.shot3d->yaw_deg, 22);
}

}  // namespace navigation_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
