// Canvas geometry: the picture's rectangle, the mapping both ways under turns and flips, handle
// numbers and cursors, the drag threshold, squared shapes and the hit test's order.
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::screenshots::editor::canvas {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;
using vexil_app::shot_transform::ShotTransform;

AnnotateState canvas(uint32_t w, uint32_t h, Rect bounds) {
  Shot shot;
  shot.width = w;
  shot.height = h;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(w) * h * 4, 0);
  AnnotateState s = new_state(shot, {}, OpeningLook{}, false);
  s.canvas_bounds_slot = bounds;
  return s;
}

ShotLayer layer(OverlayMode mode, float cx, float cy, float size, float aspect = 1) {
  ShotLayer l;
  l.mode = mode;
  l.layer = OverlayLayer::for_mode(mode);
  l.layer.center = {cx, cy};
  l.layer.size = size;
  l.layer.aspect = aspect;
  l.layer.rotate = 0;
  l.layer.shape = vexil_app::overlay::OverlayShape::rectangle;
  return l;
}

TEST(CanvasGeometry, PictureRectangleFitsZoomsAndPans) {
  EXPECT_FALSE(image_rect(canvas(100, 100, {0, 0, 10, 400})));
  // Smaller than the canvas: own size, centred.
  EXPECT_EQ(image_rect(canvas(200, 100, {50, 10, 1000, 500})), (Rect{450, 210, 200, 100}));
  // As large as the canvas: own size, no margin.
  EXPECT_EQ(image_rect(canvas(1000, 500, {0, 0, 1000, 500})), (Rect{0, 0, 1000, 500}));
  // Larger: shrunk to fit inside a margin.
  AnnotateState s = canvas(2000, 1000, {0, 0, 1000, 1000});
  EXPECT_EQ(image_rect(s), (Rect{24, 262, 952, 476}));
  s.zoom = 1.0005f;
  s.pan = {0.4f, -0.3f};
  EXPECT_EQ(image_rect(s), (Rect{24, 262, 952, 476}));
  s.zoom = 2;
  s.pan = {10, 0};
  EXPECT_EQ(image_rect(s), (Rect{-442, 24, 1904, 952}));
  // A huge square keeps the margin above and below in a wide canvas.
  const auto huge = image_rect(canvas(8000, 8000, {0, 40, 1200, 700}));
  ASSERT_TRUE(huge);
  EXPECT_FLOAT_EQ(huge->y, 40 + kFitMargin);
  EXPECT_FLOAT_EQ(huge->y + huge->height, 740 - kFitMargin);
}

TEST(CanvasGeometry, MappingRoundTripsUnderEveryTurnAndFlip) {
  AnnotateState s = canvas(300, 200, {20, 30, 900, 700});
  s.zoom = 1.7f;
  s.pan = {13, -8};
  for (uint16_t turn : {0, 90, 180, 270})
    for (bool flips : {false, true}) {
      s.transform = ShotTransform{turn, flips, flips};
      for (Point p : {Point{0, 0}, Point{1, 1}, Point{0.25f, 0.8f}, Point{0.6f, 0.1f}}) {
        const Point v = image_to_view(s, p);
        const Point back = view_to_image(s, {v.x + 20, v.y + 30});
        EXPECT_NEAR(back.x, p.x, 1e-4) << turn << " " << flips;
        EXPECT_NEAR(back.y, p.y, 1e-4) << turn << " " << flips;
      }
    }
}

TEST(CanvasGeometry, ATiltedCardMapsBothWaysOnAndOffIt) {
  AnnotateState s = canvas(300, 200, {0, 0, 900, 700});
  // A card seen turned away: its right side shorter and nearer the middle.
  s.preview_quad = std::array<Point, 4>{Point{0.15f, 0.2f}, Point{0.7f, 0.3f}, Point{0.72f, 0.7f},
                                        Point{0.1f, 0.85f}};
  // Points on the card, on its edges and off it (where a crop frame's handles lie) come back.
  for (Point p : {Point{0.5f, 0.5f}, Point{0, 0}, Point{1, 0.5f}, Point{0.3f, 1},
                  Point{-0.2f, 0.4f}, Point{1.15f, -0.1f}, Point{1.1f, 1.2f}}) {
    const Point v = image_to_view(s, p);
    const Point back = view_to_image(s, v);
    EXPECT_NEAR(back.x, p.x, 1e-3) << p.x << ", " << p.y;
    EXPECT_NEAR(back.y, p.y, 1e-3) << p.x << ", " << p.y;
  }
  // Moving along the picture off the card's right edge keeps going right in the shot.
  const Point edge = image_to_view(s, {1, 0.5f});
  EXPECT_GT(view_to_image(s, {edge.x + 30, edge.y}).x, 1.0f);
}

TEST(CanvasGeometry, HandlesAsSeenAndTheirCursors) {
  struct Case {
    ShotTransform t;
    BoxHandle in, out;
  } cases[] = {
      {{90, false, false}, BoxHandle::top_left, BoxHandle::bottom_left},
      {{90, false, false}, BoxHandle::bottom_right, BoxHandle::top_right},
      {{180, false, false}, BoxHandle::top_left, BoxHandle::bottom_right},
      {{0, true, false}, BoxHandle::top_left, BoxHandle::top_right},
      {{0, false, true}, BoxHandle::top, BoxHandle::bottom},
      {{0, false, false}, BoxHandle::right, BoxHandle::right},
      {{45, false, false}, BoxHandle::top_right, BoxHandle::top_right},
  };
  for (const auto& c : cases) EXPECT_EQ(rotate_handle(c.t, c.in), c.out) << int(c.t.rotate);
  // The corner and its opposite share the diagonal through them.
  EXPECT_EQ(handle_cursor(BoxHandle::top_left), CursorKind::ResizeNwSe);
  EXPECT_EQ(handle_cursor(BoxHandle::bottom_right), CursorKind::ResizeNwSe);
  EXPECT_EQ(handle_cursor(BoxHandle::top_right), CursorKind::ResizeNeSw);
  EXPECT_EQ(handle_cursor(BoxHandle::bottom_left), CursorKind::ResizeNeSw);
  EXPECT_EQ(handle_cursor(BoxHandle::bottom), CursorKind::ResizeUpDown);
  EXPECT_EQ(handle_cursor(BoxHandle::left), CursorKind::ResizeLeftRight);
}

TEST(CanvasGeometry, DragThreshold) {
  AnnotateDrag drag;
  drag.start = {0.5f, 0.5f};
  drag.current = {0.5f + 2.0f / 100, 0.5f};
  EXPECT_FALSE(drag_moved(drag, 100, 100));
  drag.current = {0.5f + 3.0f / 100, 0.5f};
  EXPECT_TRUE(drag_moved(drag, 100, 100));
}

TEST(CanvasHitTest, OrderOfWhatLiesUnderThePoint) {
  AnnotateState s = canvas(1000, 1000, {0, 0, 1000, 1000});
  // Layer 0: a box 0.2 wide at (0.3, 0.3); layer 1 overlaps it; layer 2 an arrow.
  ShotLayer arrow = layer(OverlayMode::arrow, 0.5f, 0.8f, 0.36f);
  arrow.layer.content_mut().points.clear();
  auto& content = arrow.layer.content_mut();
  (void)content;
  s.doc.replace_layers({layer(OverlayMode::box, 0.3f, 0.3f, 0.2f),
                        layer(OverlayMode::box, 0.35f, 0.35f, 0.2f), arrow});
  // The later layer wins where two overlap.
  EXPECT_EQ(hit_test_at(s, {0.33f, 0.33f}), (CanvasHit{HitKind::Layer, std::nullopt, 1}));
  EXPECT_EQ(hit_test_at(s, {0.22f, 0.22f}), (CanvasHit{HitKind::Layer, std::nullopt, 0}));
  // A handle of the selected layer within 10 px beats the body of a layer above it.
  s.selected_layer = 0;
  EXPECT_EQ(hit_test_at(s, {0.395f, 0.395f}),
            (CanvasHit{HitKind::LayerHandle, BoxHandle::bottom_right, 0}));
  EXPECT_EQ(hit_test_at(s, {0.9f, 0.1f}), CanvasHit{});
  // One capture is never hit; with two the top one is.
  EXPECT_EQ(hit_test_at(s, {0.9f, 0.05f}).kind, HitKind::Nothing);
  Capture second = s.captures[0];
  second.width = 100;
  second.height = 50;
  second.x = 850;
  s.captures.push_back(second);
  EXPECT_EQ(hit_test_at(s, {0.9f, 0.03f}), (CanvasHit{HitKind::Capture, std::nullopt, 1}));
}

TEST(CanvasHitTest, ArrowShaftReach) {
  AnnotateState s = canvas(1000, 1000, {0, 0, 1000, 1000});
  ShotLayer arrow = layer(OverlayMode::arrow, 0.5f, 0.5f, 0.36f);
  s.doc.replace_layers({arrow});
  // The default arrow runs from (0.22, 0.52) to (0.72, 0.32); step off its middle along the
  // normal.
  const float mx = 0.47f, my = 0.42f;
  const float nx = 0.2f / std::hypot(0.5f, 0.2f), ny = 0.5f / std::hypot(0.5f, 0.2f);
  EXPECT_EQ(hit_test_at(s, {mx + nx * 0.019f, my + ny * 0.019f}).kind, HitKind::Layer);
  EXPECT_EQ(hit_test_at(s, {mx + nx * 0.021f, my + ny * 0.021f}).kind, HitKind::Nothing);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::canvas
