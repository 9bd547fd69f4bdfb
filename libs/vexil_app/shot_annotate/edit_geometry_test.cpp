#include "vexil_app/shot_annotate/edit_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexil_app::shot_annotate {
namespace {

using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayPoint;
using overlay::OverlayRect;
using overlay::OverlayShape;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

OverlayLayer box_layer(OverlayShape shape, float size, float aspect, OverlayPoint center) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::box);
  l.shape = shape;
  l.size = size;
  l.aspect = aspect;
  l.center = center;
  return l;
}

void expect_finite(const OverlayLayer& l) {
  EXPECT_TRUE(std::isfinite(l.center.x) && std::isfinite(l.center.y));
  EXPECT_TRUE(std::isfinite(l.size) && std::isfinite(l.aspect) && std::isfinite(l.rotate));
}

TEST(EditGeometry, HandleHitTest) {
  const OverlayRect box{100, 100, 200, 100};
  struct Case {
    const char* name;
    float x, y;
    std::optional<BoxHandle> expected;
  };
  const Case cases[] = {
      {"top-left corner", 102, 97, BoxHandle::top_left},
      {"bottom-right corner", 300, 200, BoxHandle::bottom_right},
      {"top-right corner", 296, 104, BoxHandle::top_right},
      {"bottom-left corner", 100, 207, BoxHandle::bottom_left},
      {"top edge", 200, 103, BoxHandle::top},
      {"bottom edge", 200, 196, BoxHandle::bottom},
      {"left edge", 94, 150, BoxHandle::left},
      {"right edge", 306, 150, BoxHandle::right},
      {"inside", 200, 150, std::nullopt},
      {"too far out", 200, 90, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hit_box_handle(box, c.x, c.y, 8), c.expected);
    // A turn under half a degree is no turn.
    EXPECT_EQ(hit_box_handle_rotated(box, 0.4f, c.x, c.y, 8), c.expected);
  }
  // A box 1 pixel wide or high has no handles.
  EXPECT_EQ(hit_box_handle({0, 0, 1, 50}, 0, 0, 8), std::nullopt);
  EXPECT_EQ(hit_box_handle({0, 0, 50, 1}, 0, 0, 8), std::nullopt);
  EXPECT_EQ(hit_box_handle({0, 0, 50, kNaN}, 0, 0, 8), std::nullopt);
  // Equally near all four corners of a tiny box: bottom-right wins.
  EXPECT_EQ(hit_box_handle({0, 0, 2, 2}, 1, 1, 2), BoxHandle::bottom_right);
  // The radius is at least 1 pixel.
  EXPECT_EQ(hit_box_handle(box, 100.9f, 100, 0), BoxHandle::top_left);
}

TEST(EditGeometry, RotatedHandleHitTest) {
  const OverlayRect box{0, 0, 100, 50};  // centre (50, 25)
  // Turned 90 degrees clockwise, the top-left corner lands at (75, -25) and the top edge's middle
  // at (75, 25).
  EXPECT_EQ(hit_box_handle_rotated(box, 90, 75, -25, 6), BoxHandle::top_left);
  EXPECT_EQ(hit_box_handle_rotated(box, 90, 74, 26, 6), BoxHandle::top);
  EXPECT_EQ(hit_box_handle_rotated(box, 90, 0, 0, 6), std::nullopt);
  // Edges are hit only at their middles.
  EXPECT_EQ(hit_box_handle_rotated(box, 30, 20, 0, 4), std::nullopt);
  // An angle that is not a number leaves the points unturned.
  EXPECT_EQ(hit_box_handle_rotated(box, kNaN, 50, 1, 4), BoxHandle::top);
  EXPECT_EQ(hit_box_handle_rotated(box, kNaN, 30, 0, 4), std::nullopt);
  // Equal distances: the higher number wins (the four edge middles of a square, seen from its
  // centre).
  EXPECT_EQ(hit_box_handle_rotated({0, 0, 4, 4}, 90, 2, 2, 5), BoxHandle::left);
  EXPECT_EQ(hit_box_handle_rotated({0, 0, 1, 4}, 90, 0, 0, 5), std::nullopt);
}

TEST(EditGeometry, BoxResize) {
  const float W = 1000, H = 500;
  // A rectangle 200 x 100 pixels at (400, 200).
  const OverlayLayer rect = box_layer(OverlayShape::rectangle, 0.2f, 0.5f, {0.5f, 0.5f});
  {
    SCOPED_TRACE("right edge dragged past the left edge: 16 pixels wide");
    OverlayLayer out;
    apply_box_resize(out, OverlayMode::box, BoxHandle::right, rect, {0.6f, 0.5f}, {0.1f, 0.5f}, W,
                     H);
    EXPECT_FLOAT_EQ(out.size, 16.0f / W);
    EXPECT_FLOAT_EQ(out.center.x, 0.408f);
    EXPECT_FLOAT_EQ(out.aspect, 4.0f);  // 100 / 16, held to 4 for a box
  }
  {
    SCOPED_TRACE("bottom-right corner");
    OverlayLayer out;
    apply_box_resize(out, OverlayMode::box, BoxHandle::bottom_right, rect, {0.6f, 0.6f},
                     {0.7f, 0.7f}, W, H);
    EXPECT_FLOAT_EQ(out.size, 0.3f);
    EXPECT_FLOAT_EQ(out.aspect, 150.0f / 300.0f);
    EXPECT_FLOAT_EQ(out.center.x, 0.55f);
    EXPECT_FLOAT_EQ(out.center.y, 0.55f);
  }
  {
    SCOPED_TRACE("square layer by its top-left corner: the bottom edge stays");
    const OverlayLayer square = box_layer(OverlayShape::square, 0.2f, 3.0f, {0.5f, 0.5f});
    // 200 x 200 at (400, 150); the corner moves by (+50, -100).
    OverlayLayer out;
    apply_box_resize(out, OverlayMode::box, BoxHandle::top_left, square, {0.4f, 0.3f},
                     {0.45f, 0.1f}, W, H);
    EXPECT_FLOAT_EQ(out.size, 0.3f);  // side 300, the larger extent
    EXPECT_FLOAT_EQ(out.center.x, 0.6f);
    EXPECT_FLOAT_EQ(out.center.y, 0.4f);  // top 50, bottom still 350
    EXPECT_EQ(out.aspect, 1.0f);
  }
  {
    SCOPED_TRACE("a rotated layer resizes in its own frame");
    OverlayLayer turned = box_layer(OverlayShape::rectangle, 0.2f, 0.5f, {0.5f, 0.5f});
    turned.rotate = 90;
    OverlayLayer out;
    // Down the screen is along the layer's own x axis.
    apply_box_resize(out, OverlayMode::box, BoxHandle::right, turned, {0.5f, 0.6f}, {0.5f, 0.8f},
                     1000, 1000);
    EXPECT_NEAR(out.size, 0.4f, 1e-5);
    EXPECT_NEAR(out.center.x, 0.6f, 1e-5);
    EXPECT_NEAR(out.center.y, 0.5f, 1e-5);
    EXPECT_EQ(out.rotate, 90.0f);
  }
  {
    SCOPED_TRACE("a pen stroke scales its points (its circle shape does not hold it square)");
    OverlayLayer pen = OverlayLayer::for_mode(OverlayMode::pen);
    ASSERT_EQ(pen.shape, OverlayShape::circle);
    pen.content_mut().points = {{0.1f, 0.1f}, {0.3f, 0.2f}};
    OverlayLayer out;
    apply_box_resize(out, OverlayMode::pen, BoxHandle::bottom_right, pen, {0.3f, 0.2f},
                     {0.4f, 0.3f}, 1000, 1000);
    ASSERT_EQ(out.content().points.size(), 2u);
    EXPECT_NEAR(out.content().points[0].x, 0.1f, 1e-6);
    EXPECT_NEAR(out.content().points[1].x, 0.4f, 1e-6);
    EXPECT_NEAR(out.content().points[1].y, 0.3f, 1e-6);
    EXPECT_EQ(out.content().from, out.content().points[0]);
    EXPECT_EQ(out.content().to, out.content().points[1]);
    EXPECT_NEAR(out.center.x, 0.25f, 1e-6);
    EXPECT_NEAR(out.center.y, 0.2f, 1e-6);
    EXPECT_EQ(out.size, pen.size);
  }
  {
    SCOPED_TRACE("text and step layers, and no handle, change nothing");
    OverlayLayer out = rect;
    out.size = 0.9f;
    apply_box_resize(out, OverlayMode::text, BoxHandle::right, rect, {0, 0}, {1, 1}, W, H);
    apply_box_resize(out, OverlayMode::step, BoxHandle::right, rect, {0, 0}, {1, 1}, W, H);
    apply_box_resize(out, OverlayMode::box, std::nullopt, rect, {0, 0}, {1, 1}, W, H);
    EXPECT_EQ(out.size, 0.9f);
  }
  {
    SCOPED_TRACE("a NaN drag or canvas leaves every value finite");
    OverlayLayer out;
    apply_box_resize(out, OverlayMode::box, BoxHandle::bottom_right, rect, {0.6f, 0.6f},
                     {kNaN, kNaN}, W, H);
    expect_finite(out);
    EXPECT_FLOAT_EQ(out.size, 0.2f);
    EXPECT_FLOAT_EQ(out.center.x, 0.5f);
    apply_box_resize(out, OverlayMode::box, BoxHandle::bottom_right, rect, {0.6f, 0.6f},
                     {kInf, 0.7f}, kNaN, 0);
    expect_finite(out);
    OverlayLayer broken = rect;
    broken.size = kNaN;
    broken.center.x = kInf;
    apply_box_resize(out, OverlayMode::box, BoxHandle::left, broken, {0.4f, 0.5f}, {0.3f, 0.5f}, W,
                     H);
    expect_finite(out);
  }
}

TEST(EditGeometry, DragSquareLock) {
  struct Case {
    const char* name;
    OverlayPoint anchor, current;
    float W, H;
    OverlayPoint expected;
  };
  const Case cases[] = {
      {"the larger pixel offset wins", {0.5f, 0.5f}, {0.6f, 0.55f}, 1000, 500, {0.6f, 0.7f}},
      {"up and left", {0.5f, 0.5f}, {0.45f, 0.3f}, 1000, 1000, {0.3f, 0.3f}},
      {"a zero offset counts as positive", {0.5f, 0.5f}, {0.5f, 0.6f}, 1000, 1000, {0.6f, 0.6f}},
      {"under half a pixel: unchanged", {0.5f, 0.5f}, {0.5004f, 0.5f}, 1000, 1000, {0.5004f, 0.5f}},
      {"kept within 2.5", {2.0f, 0.5f}, {2.4f, 0.6f}, 100, 100, {2.4f, 0.9f}},
      {"clamped at the bound", {0.5f, 0.5f}, {2.5f, 0.6f}, 100, 10, {2.5f, 2.5f}},
      {"a NaN pointer stays on the anchor", {0.5f, 0.5f}, {kNaN, 0.6f}, 1000, 1000, {0.6f, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OverlayPoint p = lock_drag_square(c.anchor, c.current, c.W, c.H);
    EXPECT_NEAR(p.x, c.expected.x, 1e-6);
    EXPECT_NEAR(p.y, c.expected.y, 1e-6);
  }
}

TEST(EditGeometry, RotateBySweptAngle) {
  OverlayLayer start = box_layer(OverlayShape::rectangle, 0.2f, 0.5f, {0.5f, 0.5f});
  start.rotate = 170;
  OverlayLayer out;
  apply_layer_rotate(out, start, {0.6f, 0.5f}, {0.5f, 0.6f}, 1000, 1000);
  EXPECT_NEAR(out.rotate, 260.0f, 1e-3);  // not wrapped
  // Angles are measured in pixels: on a 2:1 canvas (0.6, 0.6) lies 26.57 degrees below.
  apply_layer_rotate(out, start, {0.6f, 0.5f}, {0.6f, 0.6f}, 2000, 1000);
  EXPECT_NEAR(out.rotate, 170.0f + 26.5651f, 1e-3);
  EXPECT_EQ(out.size, start.size);
  apply_layer_rotate(out, start, {0.6f, 0.5f}, {kNaN, 0.6f}, 1000, 1000);
  EXPECT_EQ(out.rotate, 170.0f);
}

TEST(EditGeometry, DragPlacement) {
  {
    SCOPED_TRACE("under 4 pixels: only centred on the start");
    OverlayLayer l = box_layer(OverlayShape::rectangle, 0.3f, 0.5f, {0.5f, 0.5f});
    apply_drag_geometry(l, OverlayMode::box, {0.2f, 0.2f}, {0.203f, 0.203f}, 1000, 1000);
    EXPECT_EQ(l.center, (OverlayPoint{0.2f, 0.2f}));
    EXPECT_EQ(l.size, 0.3f);
    apply_drag_geometry(l, OverlayMode::box, {0.3f, 0.3f}, {kNaN, kNaN}, 1000, 1000);
    EXPECT_EQ(l.center, (OverlayPoint{0.3f, 0.3f}));
    apply_drag_geometry(l, OverlayMode::box, {kNaN, 0.4f}, {0.3f, 0.4f}, 1000, 1000);
    EXPECT_EQ(l.center, (OverlayPoint{0.3f, 0.4f}));
  }
  {
    SCOPED_TRACE("1000 x 2 pixels: mosaic aspect 0.004, box aspect 0.1");
    OverlayLayer mosaic = OverlayLayer::for_mode(OverlayMode::mosaic);
    apply_drag_geometry(mosaic, OverlayMode::mosaic, {0.1f, 0.5f}, {0.6f, 0.502f}, 2000, 1000);
    EXPECT_FLOAT_EQ(mosaic.aspect, 0.004f);
    EXPECT_FLOAT_EQ(mosaic.size, 0.5f);
    EXPECT_FLOAT_EQ(mosaic.center.x, 0.35f);
    OverlayLayer box = OverlayLayer::for_mode(OverlayMode::box);
    apply_drag_geometry(box, OverlayMode::box, {0.1f, 0.5f}, {0.6f, 0.502f}, 2000, 1000);
    EXPECT_FLOAT_EQ(box.aspect, 0.1f);
  }
  {
    SCOPED_TRACE("circles measure the larger side on the shorter canvas side");
    OverlayLayer circle = OverlayLayer::for_mode(OverlayMode::circle);
    apply_drag_geometry(circle, OverlayMode::circle, {0.1f, 0.1f}, {0.4f, 0.6f}, 1000, 800);
    EXPECT_FLOAT_EQ(circle.size, 400.0f / 800.0f);
    EXPECT_EQ(circle.aspect, 1.0f);
  }
  {
    SCOPED_TRACE("sizes stop at 4 canvases; positions at the editing bounds");
    OverlayLayer l = box_layer(OverlayShape::square, 0.3f, 0.5f, {0.5f, 0.5f});
    apply_drag_geometry(l, OverlayMode::box, {-9.0f, 0.5f}, {kInf, 0.9f}, 1000, 1000);
    EXPECT_FLOAT_EQ(l.size, 4.0f);
    EXPECT_EQ(l.aspect, 1.0f);
    EXPECT_FLOAT_EQ(l.center.x, 0.5f);
  }
  {
    SCOPED_TRACE("an arrow runs from start to end");
    OverlayLayer arrow = OverlayLayer::for_mode(OverlayMode::arrow);
    arrow.path_kind = overlay::OverlayPathKind::curved;
    apply_drag_geometry(arrow, OverlayMode::arrow, {0.1f, 0.2f}, {0.5f, 0.6f}, 1000, 1000);
    EXPECT_EQ(arrow.content().from, (OverlayPoint{0.1f, 0.2f}));
    EXPECT_EQ(arrow.content().to, (OverlayPoint{0.5f, 0.6f}));
    EXPECT_FLOAT_EQ(arrow.center.x, 0.3f);
    EXPECT_EQ(arrow.content().points.size(), 2u);  // fresh curve controls
  }
}

// The fields of a shot transform.
struct Turn {
  std::uint16_t rotate = 0;
  bool flip_h = false;
  bool flip_v = false;
};

TEST(EditGeometry, RemapLayersToAnotherCanvas) {
  ShotLayer e;
  e.mode = OverlayMode::mosaic;
  e.layer = OverlayLayer::for_mode(OverlayMode::mosaic);
  e.layer.center = {0.2f, 0.1f};
  e.layer.size = 0.4f;
  e.layer.stroke_px = 10;
  e.layer.content_mut().blur_radius = 4.0f;
  e.layer.content_mut().mosaic_cell = 6.0f;
  e.layer.content_mut().points = {{0.2f, 0.1f}};
  const std::vector<ShotLayer> layers{e};
  const OverlayRect right_half{0.5f, 0, 0.5f, 1};
  {
    SCOPED_TRACE("a 45 degree turn neither turns nor flips");
    const auto out = remap_layers_to_canvas(layers, right_half, Turn{.rotate = 45}, 1000, 4000);
    const OverlayLayer& l = out[0].layer;
    EXPECT_FLOAT_EQ(l.center.x, 0.6f);
    EXPECT_FLOAT_EQ(l.center.y, 0.1f);
    EXPECT_EQ(l.rotate, 0.0f);
    EXPECT_FLOAT_EQ(l.size, 0.2f);
    // Width scale 4000 x 0.5 / 1000 = 2.
    EXPECT_FLOAT_EQ(l.stroke_px, 20.0f);
    EXPECT_FLOAT_EQ(*l.content().blur_radius, 8.0f);
    EXPECT_FLOAT_EQ(l.content().mosaic_cell, 12.0f);
    EXPECT_EQ(l.content().points[0], l.center);
  }
  {
    SCOPED_TRACE("a quarter turn and a flip");
    const auto out = remap_layers_to_canvas(layers, {0, 0, 1, 1}, Turn{.rotate = 90}, 1000, 1000);
    EXPECT_NEAR(out[0].layer.center.x, 0.9f, 1e-6);  // (1 - y, x)
    EXPECT_NEAR(out[0].layer.center.y, 0.2f, 1e-6);
    EXPECT_EQ(out[0].layer.rotate, 90.0f);
    const auto flipped =
        remap_layers_to_canvas(layers, {0, 0, 1, 1}, Turn{.flip_h = true}, 1000, 1000);
    EXPECT_NEAR(flipped[0].layer.center.x, 0.8f, 1e-6);
    EXPECT_EQ(flipped[0].layer.rotate, 0.0f);
    const auto turned = remap_layers_to_canvas(layers, {0, 0, 1, 1},
                                               Turn{.rotate = 270, .flip_v = true}, 1000, 1000);
    EXPECT_NEAR(turned[0].layer.center.x, 0.9f, 1e-6);  // flip to (0.2, 0.9), then (y, 1 - x)
    EXPECT_NEAR(turned[0].layer.center.y, 0.8f, 1e-6);
  }
  {
    SCOPED_TRACE("limits: sizes, strokes, a degenerate rectangle");
    auto small = layers;
    small[0].layer.content_mut().mosaic_cell = 0;
    const auto out =
        remap_layers_to_canvas(small, {0.2f, 0.2f, 0, kNaN}, 0, false, false, 4000, 10);
    const OverlayLayer& l = out[0].layer;
    EXPECT_FLOAT_EQ(l.size, 0.002f);
    EXPECT_FLOAT_EQ(l.stroke_px, 1.0f);
    EXPECT_EQ(l.content().mosaic_cell, 0.0f);
    expect_finite(l);
  }
}

TEST(EditGeometry, RectangleDifference) {
  const OverlayRect a{0, 0, 10, 10};
  EXPECT_EQ(rect_subtract(a, {10, 0, 5, 5}), (std::vector<OverlayRect>{a}));  // touching edge
  EXPECT_EQ(rect_subtract(a, {20, 20, 5, 5}), (std::vector<OverlayRect>{a}));
  EXPECT_TRUE(rect_subtract(a, {-1, -1, 12, 12}).empty());
  EXPECT_TRUE(rect_subtract({0, 0, 0, 10}, {5, 5, 1, 1}).empty());
  EXPECT_EQ(rect_subtract(a, {4, 4, 2, 2}),
            (std::vector<OverlayRect>{{0, 0, 10, 4}, {0, 6, 10, 4}, {0, 4, 4, 2}, {6, 4, 4, 2}}));
  EXPECT_EQ(rect_subtract(a, {-5, 3, 20, 2}),
            (std::vector<OverlayRect>{{0, 0, 10, 3}, {0, 5, 10, 5}}));
  EXPECT_EQ(rect_subtract(a, {6, -2, 10, 6}),
            (std::vector<OverlayRect>{{0, 4, 10, 6}, {0, 0, 6, 4}}));
}

TEST(EditGeometry, SpliceOutRows) {
  // Four rows of two pixels; every byte of row r holds r.
  std::vector<std::uint8_t> px;
  for (std::uint8_t r = 0; r < 4; ++r) px.insert(px.end(), 8, r);
  auto out = splice_out_rows(px, 2, 4, 1, 3);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->height, 2u);
  std::vector<std::uint8_t> expected(8, 0);
  expected.insert(expected.end(), 8, 3);
  EXPECT_EQ(out->pixels, expected);
  // The end is cut to the image.
  out = splice_out_rows(px, 2, 4, 3, 99);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->height, 3u);
  EXPECT_EQ(out->pixels.back(), 2);

  EXPECT_FALSE(splice_out_rows(px, 2, 4, 0, 4));  // every row
  EXPECT_FALSE(splice_out_rows(px, 2, 4, 2, 2));  // no row
  EXPECT_FALSE(splice_out_rows(px, 2, 4, 3, 1));
  EXPECT_FALSE(splice_out_rows(px, 2, 4, 4, 9));  // past the end
  EXPECT_FALSE(splice_out_rows(px, 0, 4, 1, 2));
  EXPECT_FALSE(splice_out_rows(std::span(px).first(31), 2, 4, 1, 2));  // short buffer
}

TEST(EditGeometry, MosaicEraser) {
  const float W = 1000, H = 1000;
  ShotLayer strip;
  strip.mode = OverlayMode::mosaic;
  strip.layer = OverlayLayer::for_mode(OverlayMode::mosaic);
  strip.layer.shape = OverlayShape::rectangle;
  strip.layer.center = {0.5f, 0.5f};
  strip.layer.size = 0.6f;    // 600 pixels: x 200..800
  strip.layer.aspect = 0.1f;  // 60 pixels: y 470..530
  ShotLayer box;
  box.mode = OverlayMode::box;
  box.layer = OverlayLayer::for_mode(OverlayMode::box);
  {
    SCOPED_TRACE("the middle of a strip: two layers");
    const std::vector<ShotLayer> in{box, strip, box};
    const auto out = erase_mosaic_layers(in, {0.45f, 0.4f, 0.1f, 0.2f}, W, H);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], box);
    EXPECT_EQ(out[3], box);
    EXPECT_NEAR(out[1].layer.center.x, 0.325f, 1e-5);  // 200..450
    EXPECT_NEAR(out[1].layer.size, 0.25f, 1e-5);
    EXPECT_NEAR(out[1].layer.aspect, 60.0f / 250.0f, 1e-4);
    EXPECT_NEAR(out[2].layer.center.x, 0.675f, 1e-5);  // 550..800
    EXPECT_EQ(out[2].mode, OverlayMode::mosaic);
  }
  {
    SCOPED_TRACE("a corner: the part below and the part beside");
    const auto out =
        erase_mosaic_layers(std::vector<ShotLayer>{strip}, {0.7f, 0.4f, 0.2f, 0.1f}, W, H);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].layer.center.y, 0.515f, 1e-5);  // rows 500..530
    EXPECT_NEAR(out[1].layer.center.x, 0.45f, 1e-5);   // columns 200..700
  }
  {
    SCOPED_TRACE("pieces under 4 pixels go; covered layers vanish; rotated ones stay");
    const auto thin =
        erase_mosaic_layers(std::vector<ShotLayer>{strip}, {0.1f, 0.472f, 0.9f, 0.1f}, W, H);
    EXPECT_TRUE(thin.empty());
    ShotLayer turned = strip;
    turned.layer.rotate = 30;
    const auto kept = erase_mosaic_layers(std::vector<ShotLayer>{turned}, {0, 0, 1, 1}, W, H);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], turned);
    const auto away = erase_mosaic_layers(std::vector<ShotLayer>{strip}, {0, 0, 0.1f, 0.1f}, W, H);
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0], strip);
  }
}

TEST(EditGeometry, LayerPixelBox) {
  const float W = 1000, H = 600;
  EXPECT_EQ(layer_pixel_box(box_layer(OverlayShape::rectangle, 0.5f, 0.5f, {0.5f, 0.5f}), W, H),
            (OverlayRect{250, 175, 500, 250}));
  // Not kept on the canvas.
  EXPECT_EQ(layer_pixel_box(box_layer(OverlayShape::rectangle, 0.5f, 0.5f, {0, 0}), W, H),
            (OverlayRect{-250, -125, 500, 250}));
  EXPECT_EQ(layer_pixel_box(box_layer(OverlayShape::circle, 0.5f, 3.0f, {0.5f, 0.5f}), W, H),
            (OverlayRect{350, 150, 300, 300}));
  EXPECT_EQ(layer_pixel_box(box_layer(OverlayShape::square, 0.001f, 3.0f, {0, 0}), W, H),
            (OverlayRect{-4, -4, 8, 8}));
  const OverlayRect broken =
      layer_pixel_box(box_layer(OverlayShape::rectangle, kInf, kNaN, {kNaN, 0.5f}), W, H);
  EXPECT_TRUE(std::isfinite(broken.x) && std::isfinite(broken.width) &&
              std::isfinite(broken.height));
}

}  // namespace
}  // namespace vexil_app::shot_annotate
