// Captures on one canvas: placement, snapping, composition, crop and slice, and the layers that
// follow them.
#include "vexil_app/shot_canvas/shot_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vexil_app::shot_canvas {
namespace {

// A capture whose pixel (x, y) is (x, y, 77, 255).
ShotCapture capture(uint32_t w, uint32_t h, float x = 0, float y = 0, uint32_t id = 1) {
  auto px = std::make_shared<std::vector<uint8_t>>(size_t{w} * h * 4);
  for (uint32_t r = 0; r < h; ++r)
    for (uint32_t c = 0; c < w; ++c) {
      uint8_t* p = px->data() + (size_t{r} * w + c) * 4;
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(r);
      p[2] = 77;
      p[3] = 255;
    }
  ShotCapture c;
  c.image = px;
  c.width = w;
  c.height = h;
  c.x = x;
  c.y = y;
  c.id = id;
  return c;
}

const uint8_t* pixel(const bgra::Image& img, uint32_t x, uint32_t y) {
  return &img.pixels[(size_t{y} * img.width + x) * 4];
}

TEST(ShotCanvas, StackingAndBoundsCountTurnedBoxes) {
  EXPECT_EQ(append_below({}, 24).y, 0);
  std::vector<ShotCapture> one{capture(200, 100)};
  EXPECT_EQ(append_below(one, 24).x, 0);
  EXPECT_EQ(append_below(one, 24).y, 124);
  EXPECT_EQ(append_below(one, -5).y, 100);

  // 200 x 100 turned 90 degrees about its centre (100, 50): box 100 x 200 from (50, -50).
  std::vector<ShotCapture> turned{capture(200, 100)};
  turned[0].rotation = 90;
  const CanvasRect box = capture_box(turned[0]);
  EXPECT_NEAR(box.x, 50, 1e-3);
  EXPECT_NEAR(box.y, -50, 1e-3);
  EXPECT_NEAR(box.width, 100, 1e-3);
  EXPECT_NEAR(box.height, 200, 1e-3);
  EXPECT_NEAR(append_below(turned, 24).y, 174, 1e-3);
  turned.push_back(capture(10, 10, 500, 500, 2));
  const CanvasRect all = captures_bounds(turned);
  EXPECT_NEAR(all.x, 50, 1e-3);
  EXPECT_NEAR(all.y, -50, 1e-3);
  EXPECT_NEAR(all.width, 460, 1e-3);
  EXPECT_NEAR(all.height, 560, 1e-3);
  const CanvasRect none = captures_bounds({});
  EXPECT_EQ(none.width, 1);
  EXPECT_EQ(none.height, 1);
  EXPECT_EQ(displayed_rect(capture(100, 100)).width, 100);
  ShotCapture tiny = capture(100, 100);
  tiny.scale = 0.001f;
  EXPECT_EQ(displayed_rect(tiny).width, 5);  // scale at least 0.05
}

TEST(ShotCanvas, DraggingSnapsToEdgesWithAGuide) {
  std::vector<ShotCapture> list{capture(200, 100, 0, 0, 1), capture(50, 50, 300, 300, 2)};
  // The left edge of capture 2 comes within 6 px of capture 1's right edge (200).
  const SnapResult r = glim_capture_move(list, 1, 205, 300, 8);
  EXPECT_EQ(r.x, 200);
  EXPECT_EQ(r.y, 300);
  ASSERT_TRUE(r.guide.has_value());
  EXPECT_TRUE(r.guide->snapped_x);
  EXPECT_EQ(r.guide->x, 200);
  EXPECT_FALSE(r.guide->snapped_y);
  // Far from everything: no snap, no guide; an index past the end returns the proposal.
  EXPECT_FALSE(glim_capture_move(list, 1, 400, 400, 8).guide.has_value());
  EXPECT_EQ(glim_capture_move(list, 7, 3, 4, 8).x, 3);
  // Snapping to a turned box: capture 1 turned 90 degrees has its right edge at 150.
  list[0].rotation = 90;
  const SnapResult t = glim_capture_move(list, 1, 153, 400, 8);
  EXPECT_NEAR(t.x, 150, 1e-3);
  ASSERT_TRUE(t.guide.has_value());
  EXPECT_NEAR(t.guide->x, 150, 1e-3);
  // Near 0 on both axes: the top snaps to 0 too.
  const SnapResult origin = glim_capture_move(list, 1, 503, 2, 8);
  EXPECT_EQ(origin.y, 0);
  EXPECT_TRUE(origin.guide->snapped_y);
}

TEST(ShotCanvas, NearWholePositionsCopyOthersResample) {
  std::vector<ShotCapture> list{capture(8, 6, 10.004f, 20)};
  const auto exact = composite_captures(list, 40, 40, false).value();
  for (uint32_t y = 0; y < 6; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t* p = pixel(exact, 10 + x, 20 + y);
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
      EXPECT_EQ(p[3], 255);
    }
  EXPECT_EQ(pixel(exact, 9, 20)[3], 0);

  list[0].x = 10.5f;
  const auto half = composite_captures(list, 40, 40, false).value();
  // Resampled: pixel 10's centre 10.5 maps to source column 0 (a copy at round(10.5) = 11 would
  // leave pixel 10 empty), pixel 13's centre to column 3.
  EXPECT_EQ(pixel(half, 10, 22)[3], 255);
  EXPECT_EQ(pixel(half, 10, 22)[0], 0);
  EXPECT_EQ(pixel(half, 13, 22)[0], 3);
  EXPECT_EQ(pixel(half, 18, 22)[3], 0);
}

TEST(ShotCanvas, ShadowsAndCanvasesThatCannotBeHad) {
  std::vector<ShotCapture> list{capture(10, 10, 20, 20)};
  const auto img = composite_captures(list, 60, 60, true).value();
  // Pixel (33, 25): centre (33.5, 25.5), 3.5 px right of the box.
  const uint8_t* p = pixel(img, 33, 25);
  EXPECT_EQ(p[3], static_cast<uint8_t>(std::lround((1 - 3.5 / 8) * (1 - 3.5 / 8) * 48)));
  // Moved by half a pixel, the box edge lies exactly 4 px from a pixel centre.
  list[0].x = 20.5f;
  const auto off = composite_captures(list, 60, 60, true).value();
  const uint8_t* s4 = pixel(off, 34, 25);  // centre 34.5, box right edge 30.5: d = 4
  EXPECT_EQ((std::array{s4[0], s4[1], s4[2], s4[3]}), (std::array<uint8_t, 4>{0, 0, 0, 12}));
  EXPECT_EQ(pixel(off, 20, 16)[3], 0);  // more than 2.8 above the box

  // A turned capture's shadow follows its outline, not its upright box: a 20 x 20 capture turned
  // 45 degrees about (30, 30) is a diamond of half-diagonal 14.14 whose box spans 15.86..44.14.
  std::vector<ShotCapture> turned{capture(20, 20, 20, 20)};
  turned[0].rotation = 45;
  const auto diamond = composite_captures(turned, 60, 60, true).value();
  // (13.5, 13.5): 3.3 px outside the upright box's corner, 13 px from the diamond.
  EXPECT_EQ(pixel(diamond, 13, 13)[3], 0);
  // Beyond the lower right edge: (38.5, 38.5) lies 12.02 - 10 px outside it.
  const double d = 8.5 * std::sqrt(2.0) - 10;
  EXPECT_EQ(pixel(diamond, 38, 38)[3],
            static_cast<uint8_t>(std::lround((1 - d / 8) * (1 - d / 8) * 48)));
  // Beside the upright box's lower left corner, 13 px below the diamond: no shadow either.
  EXPECT_EQ(pixel(diamond, 13, 46)[3], 0);

  // Far-off and broken captures draw nothing and do not fail.
  std::vector<ShotCapture> odd{capture(4, 4, 1e30f, 0), capture(4, 4, 0, 0)};
  odd[1].x = std::numeric_limits<float>::quiet_NaN();
  odd.push_back(capture(4, 4));
  odd.back().height = 100;  // buffer too short
  const auto blank = composite_captures(odd, 8, 8, false);
  ASSERT_TRUE(blank.ok());
  EXPECT_TRUE(
      std::all_of(blank->pixels.begin(), blank->pixels.end(), [](uint8_t v) { return v == 0; }));
  odd.pop_back();  // far off and NaN: not even a shadow
  const auto shadowless = composite_captures(odd, 8, 8, true).value();
  EXPECT_TRUE(std::all_of(shadowless.pixels.begin(), shadowless.pixels.end(),
                          [](uint8_t v) { return v == 0; }));
  const auto huge = composite_captures(list, UINT32_MAX, UINT32_MAX, false);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().width, UINT32_MAX);
  const auto min = composite_captures({}, 0, 0, false).value();
  EXPECT_EQ(min.width, 1u);
}

TEST(ShotCanvas, CropKeepsWhatLiesInside) {
  std::vector<ShotCapture> list{capture(100, 50, 0, 0, 1), capture(100, 50, 0, 60, 2)};
  ASSERT_TRUE(crop_captures(list, 10, 40, 50, 30).ok());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].width, 50u);
  EXPECT_EQ(list[0].height, 10u);
  EXPECT_EQ(list[0].x, 0);
  EXPECT_EQ(list[0].y, 0);
  EXPECT_TRUE(list[0].locked);
  EXPECT_EQ((*list[0].image)[0], 10);  // source column 10
  EXPECT_EQ((*list[0].image)[1], 40);  // source row 40
  EXPECT_EQ(list[1].y, 20);
  EXPECT_EQ(list[1].height, 10u);
  EXPECT_EQ(list[1].id, 2u);

  std::vector<ShotCapture> miss{capture(10, 10), capture(10, 10, 20, 20, 2)};
  miss[1].rotation = 45;
  ASSERT_TRUE(crop_captures(miss, 500, 500, 10, 10).ok());
  EXPECT_TRUE(miss.empty());

  // A turned capture inside the rectangle is redrawn unturned and trimmed.
  std::vector<ShotCapture> turned{capture(20, 10, 10, 10, 3)};
  turned[0].rotation = 90;
  ASSERT_TRUE(crop_captures(turned, 0, 0, 40, 40).ok());
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_EQ(turned[0].rotation, 0);
  EXPECT_EQ(turned[0].id, 3u);
  EXPECT_EQ(turned[0].width, 10u);
  EXPECT_EQ(turned[0].height, 20u);
  EXPECT_EQ(turned[0].x, 15);
  EXPECT_EQ(turned[0].y, 5);
  EXPECT_TRUE(turned[0].locked);
}

TEST(ShotCanvas, SliceCutsABandOut) {
  std::vector<ShotCapture> list{capture(40, 100, 0, 0, 4), capture(40, 20, 0, 120, 5)};
  slice_captures(list, 60, 30);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, 4u);
  EXPECT_EQ(list[0].height, 30u);
  EXPECT_EQ(list[0].y, 0);
  EXPECT_TRUE(list[0].locked);
  EXPECT_EQ(list[1].height, 40u);
  EXPECT_EQ(list[1].y, 30);  // from 60, moved up by 30
  EXPECT_NE(list[1].id, list[0].id);
  EXPECT_EQ(list[1].id, 6u);
  EXPECT_TRUE(list[1].locked);
  EXPECT_EQ((*list[1].image)[1], 60);  // its first row is source row 60
  EXPECT_EQ(list[2].y, 90);            // wholly below: moved up

  std::vector<ShotCapture> thin{capture(10, 10)};
  slice_captures(thin, 5, 5.5f);
  EXPECT_EQ(thin[0].height, 10u);
  std::vector<ShotCapture> turned{capture(40, 100, 0, 0, 1)};
  turned[0].rotation = 30;
  slice_captures(turned, 70, 90);
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_TRUE(turned[0].locked);
  EXPECT_EQ(turned[0].y, 0);  // centre 50 above the band's centre 80
}

shot_annotate::LayerList one_layer(float x, float y) {
  shot_annotate::ShotLayer entry;
  entry.layer.center = {x, y};
  entry.layer.size = 0.2f;
  entry.layer.stroke_px = 10;
  entry.layer.rotate = 20;
  return {entry};
}

TEST(ShotCanvas, LayersFollowInPixels) {
  const size_t first[] = {0, 5};
  auto layers = one_layer(0.5f, 0.5f);
  translate_layers_px(layers, first, 100, -50, 1000, 500);
  EXPECT_FLOAT_EQ(layers[0].layer.center.x, 0.6f);
  EXPECT_FLOAT_EQ(layers[0].layer.center.y, 0.4f);
  const auto before = layers;
  translate_layers_px(layers, first, std::numeric_limits<float>::quiet_NaN(), 0, 1000, 500);
  translate_layers_px(layers, first, 1e-6f, 0, 1000, 500);
  EXPECT_EQ(layers, before);

  layers = one_layer(0.5f, 0.5f);
  scale_layers_around_px(layers, first, 0, 0, 20, 100, 100);  // held at 8
  EXPECT_FLOAT_EQ(layers[0].layer.center.x, 4.0f);
  EXPECT_FLOAT_EQ(layers[0].layer.size, 1.6f);
  EXPECT_FLOAT_EQ(layers[0].layer.stroke_px, 80);
  const auto scaled = layers;
  scale_layers_around_px(layers, first, 0, 0, 1.00005f, 100, 100);
  EXPECT_EQ(layers, scaled);

  layers = one_layer(0.75f, 0.5f);
  rotate_layers_around_px(layers, first, 50, 50, 350, 100, 100);
  EXPECT_FLOAT_EQ(layers[0].layer.rotate, 10);
  rotate_layers_around_px(layers, first, 50, 50, 180, 100, 100);
  EXPECT_FLOAT_EQ(layers[0].layer.rotate, -170);
  layers = one_layer(0.75f, 0.5f);
  rotate_layers_around_px(layers, first, 50, 50, 90, 100, 100);  // (75, 50) to (50, 75)
  EXPECT_NEAR(layers[0].layer.center.x, 0.5f, 1e-6);
  EXPECT_NEAR(layers[0].layer.center.y, 0.75f, 1e-6);

  // Re-anchoring to a canvas twice as wide, shifted by 100 px: same pixel, half the size.
  auto moved = remap_layers_keep_pixels(one_layer(0.5f, 0.5f), 200, 100, 400, 100, 100, 0);
  EXPECT_FLOAT_EQ(moved[0].layer.center.x, 0.5f);
  EXPECT_FLOAT_EQ(moved[0].layer.size, 0.2f);  // a circle keeps its size by the shorter sides
  auto box = one_layer(0.5f, 0.5f);
  box[0].layer.shape = overlay::OverlayShape::rounded_rect;
  EXPECT_FLOAT_EQ(remap_layers_keep_pixels(box, 200, 100, 400, 100, 100, 0)[0].layer.size, 0.1f);
}

TEST(ShotCanvas, LayerOnCapture) {
  overlay::OverlayLayer layer;
  layer.center = {0.14f, 0.5f};  // (140, 50) in a 1000 x 100 canvas
  ShotCapture c = capture(200, 100);
  EXPECT_TRUE(layer_on_capture(layer, c, 1000, 100));
  c.rotation = 90;  // displayed (0..200, 0..100) turned about (100, 50): x 50..150
  EXPECT_TRUE(layer_on_capture(layer, c, 1000, 100));
  layer.center = {0.19f, 0.5f};
  EXPECT_FALSE(layer_on_capture(layer, c, 1000, 100));
}

}  // namespace
}  // namespace vexil_app::shot_canvas
