#include "vexil_app/shot_annotate/layer_raster.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vexil_app/shot_annotate/raster_primitives.h"
#include "vexil_app/shot_annotate/region_filters.h"
#include "vexil_app/testing/test_canvas.h"

namespace vexil_app::shot_annotate {
namespace {
namespace layer_raster_test {

using overlay::OverlayColor;
using overlay::OverlayLayer;
using overlay::OverlayMode;

using Img = testing::TestCanvas;

Img noise(uint32_t w, uint32_t h, uint32_t seed) {
  Img img(w, h);
  std::mt19937 rng(seed);
  for (auto& v : img.px) v = static_cast<uint8_t>(rng());
  return img;
}

const DrawScales kOne{1, 1, 1};

void draw(Img& img, OverlayMode mode, const OverlayLayer& l, const DrawScales& sc = kOne) {
  draw_layer(img.px, img.w, img.h, mode, l, sc);
}

// A layer of `mode` whose box is w x h pixels centred on a canvas of cw x ch.
OverlayLayer boxed(OverlayMode mode, float cw, float /*ch*/, float w, float h) {
  OverlayLayer l = OverlayLayer::for_mode(mode);
  l.shape = overlay::OverlayShape::rectangle;
  l.center = {0.5f, 0.5f};
  l.size = w / cw;
  l.aspect = h / w;
  l.rotate = 0;
  return l;
}

TEST(DrawScales, OutputAndInterfaceScale) {
  auto sc = draw_scales(1920, 1080, 3840);
  EXPECT_EQ(sc.s, 2.0f);
  EXPECT_EQ(sc.k, 1.0f);
  EXPECT_EQ(sc.sk, 2.0f);
  auto small = draw_scales(400, 300, 400);  // 300 / 1080 raised to 0.75
  EXPECT_EQ(small.k, 0.75f);
  EXPECT_EQ(draw_scales(0, 0, 10).s, 10.0f);  // layout width raised to 1
  EXPECT_EQ(draw_scales(9000, 8000, 9000).k, 4.0f);
}

TEST(DrawLayer, SkippedLayersLeaveTheImage) {
  const Img before = noise(40, 30, 1);
  struct Case {
    const char* name;
    OverlayMode mode;
    OverlayLayer layer;
  };
  OverlayLayer disabled = OverlayLayer::for_mode(OverlayMode::box);
  disabled.enabled = false;
  OverlayLayer highlight = OverlayLayer::for_mode(OverlayMode::highlight);
  highlight.enabled = true;
  OverlayLayer spotlight = OverlayLayer::for_mode(OverlayMode::highlighter);
  spotlight.content_mut().highlight_style = overlay::OverlayHighlightStyle::spotlight;
  OverlayLayer clear_box = OverlayLayer::for_mode(OverlayMode::box);
  clear_box.color = OverlayColor::transparent();
  OverlayLayer clear_arrow = OverlayLayer::for_mode(OverlayMode::arrow);
  clear_arrow.color = OverlayColor::transparent();
  const Case cases[] = {{"disabled", OverlayMode::box, disabled},
                        {"highlight", OverlayMode::highlight, highlight},
                        {"spotlight highlighter", OverlayMode::highlighter, spotlight},
                        {"transparent box", OverlayMode::box, clear_box},
                        {"transparent arrow", OverlayMode::arrow, clear_arrow}};
  for (const auto& c : cases) {
    Img img = before;
    draw(img, c.mode, c.layer);
    EXPECT_EQ(img.px, before.px) << c.name;
  }
}

TEST(DrawLayer, TransparentMosaicAndBlurStillApply) {
  const Img before = noise(40, 30, 2);
  for (OverlayMode mode : {OverlayMode::mosaic, OverlayMode::blur}) {
    OverlayLayer l = OverlayLayer::for_mode(mode);
    l.color = OverlayColor::transparent();
    Img img = before;
    draw(img, mode, l);
    EXPECT_NE(img.px, before.px) << static_cast<int>(mode);
  }
}

TEST(DrawLayer, FilledBoxMatchesTheRoundedRectangle) {
  OverlayLayer l = boxed(OverlayMode::box, 40, 30, 20, 10);
  l.round = 0.2f;
  l.rotate = 15;
  Img img = noise(40, 30, 3), want = img;
  draw(img, OverlayMode::box, l);
  fill_round_rect(want.px, 40, 30, {0xEF, 0x44, 0x44}, false, {10, 10, 20, 10}, 0.2f, 0.88f, 15);
  EXPECT_EQ(img.px, want.px);
}

TEST(DrawLayer, MosaicCellFromTheBoxOrTheScaledSetting) {
  struct Case {
    uint32_t cw, ch;
    float w, h, cell_setting;
    DrawScales sc;
    uint32_t want_cell;
  };
  const Case cases[] = {
      {240, 120, 120, 60, 0, kOne, 20},                          // 60 / 3 = 20
      {240, 120, 120, 18, 0, kOne, 10},                          // 18 / 3 = 6, raised to 10
      {800, 800, 600, 600, 0, kOne, 32},                         // 200, lowered to 32
      {160, 90, 80, 40, 10, draw_scales(1920, 1080, 3840), 20},  // 10 x sk 2
      {160, 90, 80, 40, 0.6f, kOne, 2},                          // round(0.6) = 1, raised to 2
  };
  for (const auto& c : cases) {
    OverlayLayer l = boxed(OverlayMode::mosaic, float(c.cw), float(c.ch), c.w, c.h);
    l.content_mut().mosaic_cell = c.cell_setting;
    Img img = noise(c.cw, c.ch, 4), want = img;
    draw(img, OverlayMode::mosaic, l, c.sc);
    const PixelBox box{(c.cw - c.w) / 2, (c.ch - c.h) / 2, c.w, c.h};
    // A bar three times as wide as high hides a line of text: its rows are washed first.
    if (c.h * 3 <= c.w) wash_rows(want.px, c.cw, c.ch, c.want_cell, box);
    mosaic_classic(want.px, c.cw, c.ch, c.want_cell, box);
    EXPECT_EQ(img.px, want.px) << c.cw << "x" << c.ch << " cell " << c.want_cell;
  }
}

TEST(DrawLayer, BlurPatchRadiusAndSecureShuffle) {
  // Box 80 x 40: smooth blur radius 40 / 2 = 20; secure shuffles tiles of 13 (the mosaic cell,
  // 40 / 3) first and blurs with min(r, 60) + 4 = 24.
  const Img before = noise(160, 80, 5);
  OverlayLayer l = boxed(OverlayMode::mosaic, 160, 80, 80, 40);
  const PixelBox box{40, 20, 80, 40};
  l.content_mut().mosaic_style = overlay::OverlayMosaicStyle::blur_smooth;
  Img img = before, want = before;
  draw(img, OverlayMode::mosaic, l);
  box_blur_region(want.px, 160, 80, 20, box);
  EXPECT_EQ(img.px, want.px);

  l.content_mut().mosaic_style = overlay::OverlayMosaicStyle::blur_secure;
  img = before;
  want = before;
  draw(img, OverlayMode::mosaic, l);
  shuffle_tiles(want.px, 160, 80, 13, box);
  box_blur_region(want.px, 160, 80, 24, box);
  EXPECT_EQ(img.px, want.px);

  // A blur layer without points: radius min(w, h) / 2 (at least 8), or the content's scaled
  // by sk.
  OverlayLayer b = boxed(OverlayMode::blur, 160, 80, 80, 40);
  img = before;
  want = before;
  draw(img, OverlayMode::blur, b);
  box_blur_region(want.px, 160, 80, 20, box);
  EXPECT_EQ(img.px, want.px);
  b.content_mut().blur_radius = 5.0f;
  img = before;
  want = before;
  draw(img, OverlayMode::blur, b, draw_scales(160, 80, 320));  // sk = 2 x 0.75
  box_blur_region(want.px, 160, 80, 8, box);                   // round(1.5 x 5) = 8
  EXPECT_EQ(img.px, want.px);
}

TEST(DrawLayer, BlurBrushKeepsPixelsAwayFromTheStroke) {
  const Img before = noise(60, 40, 6);
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::blur);
  l.stroke_px = 8;  // brush radius 4, blur radius max(2.2, 3) -> 3
  l.content_mut().points = {{0.25f, 0.5f}, {0.75f, 0.5f}};
  Img img = before;
  draw(img, OverlayMode::blur, l);
  EXPECT_EQ(img.at(30, 30)[0], before.at(30, 30)[0]);  // 10.5 px from the stroke
  EXPECT_TRUE(std::equal(img.at(30, 25), img.at(30, 25) + 4, before.at(30, 25)));
  // On the stroke the pixel holds the blur of the whole region.
  Img blurred = before;
  box_blur_region(blurred.px, 60, 40, 3, {6, 11, 48, 18});  // points grown by 4 + 3 + 2
  EXPECT_TRUE(std::equal(img.at(30, 20), img.at(30, 20) + 4, blurred.at(30, 20)));
  EXPECT_TRUE(std::equal(img.at(13, 23), img.at(13, 23) + 4, blurred.at(13, 23)));
}

TEST(DrawLayer, ArrowHeads) {
  // Straight arrow (6.4, 16) -> (57.6, 16), stroke 2: filled head of length 12.
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  l.stroke_px = 2;
  l.content_mut().from = {0.1f, 0.5f};
  l.content_mut().to = {0.9f, 0.5f};
  l.arrow_head = overlay::OverlayArrowHead::filled;
  Img one(64, 32);
  draw(one, OverlayMode::arrow, l);
  EXPECT_TRUE(one.touched(50, 13));   // inside the end head
  EXPECT_FALSE(one.touched(16, 12));  // beside the line near the start

  l.arrow_head = overlay::OverlayArrowHead::both;  // both_ends stays false
  Img both(64, 32);
  draw(both, OverlayMode::arrow, l);
  EXPECT_TRUE(both.touched(50, 13));
  EXPECT_TRUE(both.touched(16, 12));  // inside the start head

  l.arrow_head = overlay::OverlayArrowHead::filled;
  l.both_ends = true;
  Img ends(64, 32);
  draw(ends, OverlayMode::arrow, l);
  EXPECT_EQ(ends.px, both.px);
}

TEST(DrawLayer, ArrowShorterThanItsHeadDrawsOnlyTheHead) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  l.stroke_px = 2;
  l.arrow_head = overlay::OverlayArrowHead::filled;
  l.content_mut().from = {0.45f, 0.5f};
  l.content_mut().to = {0.55f, 0.5f};  // 6.4 px, head 12
  Img img(64, 32), want(64, 32);
  draw(img, OverlayMode::arrow, l);
  draw_arrow_head(want.px, 64, 32, {0xEF, 0x44, 0x44}, overlay::OverlayArrowHead::filled,
                  {35.2f, 16}, {1, 0}, 12, 1, 1.0f);
  EXPECT_EQ(img.px, want.px);
}

TEST(DrawLayer, PenDrawsThePointsOrFromTo) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::pen);
  l.content_mut().points = {{0.1f, 0.1f}, {0.5f, 0.9f}, {0.9f, 0.1f}};
  Img img(50, 50), want(50, 50);
  draw(img, OverlayMode::pen, l);
  const std::vector<PixelPoint> pts{{5, 5}, {25, 45}, {45, 5}};
  stroke_polyline(want.px, 50, 50, pts, false, {0xEF, 0x44, 0x44}, 6, 1.0f,
                  overlay::OverlayStrokeStyle::solid);
  EXPECT_EQ(img.px, want.px);
  l.dashed = true;  // solid with the dashed flag draws dashed
  Img dashed(50, 50), want_dashed(50, 50);
  draw(dashed, OverlayMode::pen, l);
  stroke_polyline(want_dashed.px, 50, 50, pts, false, {0xEF, 0x44, 0x44}, 6, 1.0f,
                  overlay::OverlayStrokeStyle::dashed);
  EXPECT_EQ(dashed.px, want_dashed.px);
  EXPECT_NE(dashed.px, img.px);
}

TEST(DrawLayer, HighlighterStraightensLevelStrokesAndSkipsSteepOnes) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::highlighter);  // marker, stroke 24
  l.content_mut().points = {{0.1f, 0.5f}, {0.5f, 0.51f}, {0.9f, 0.49f}};
  const Img before = noise(100, 100, 7);
  Img wavy = before;
  draw(wavy, OverlayMode::highlighter, l);
  const float mean = (0.5f + 0.51f + 0.49f) / 3.0f;
  l.content_mut().points = {{0.1f, mean}, {0.9f, mean}};
  Img level = before;
  draw(level, OverlayMode::highlighter, l);
  EXPECT_EQ(wavy.px, level.px);
  EXPECT_NE(wavy.px, before.px);

  l.content_mut().points = {{0.5f, 0.1f}, {0.5f, 0.9f}};  // 80 px down, width 16.8
  Img steep = before;
  draw(steep, OverlayMode::highlighter, l);
  EXPECT_EQ(steep.px, before.px);
}

TEST(DrawLayer, HighlighterBlendsOverlapsOnceAndMultipliesDarkColours) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::highlighter);
  l.color = OverlayColor{0x0000FF};  // luma 29: multiply
  l.opacity = 0.5f;
  l.content_mut().points = {{0.2f, 0.5f}, {0.8f, 0.5f}, {0.2f, 0.5f}};
  Img img(60, 40, 200);
  draw(img, OverlayMode::highlighter, l);
  // Blue channel: (1 - 0.5) 200 + 0.5 x 1 x 200 = 200; green: 0.5 x 200 = 100, blended once.
  EXPECT_EQ(img.at(30, 20)[0], 200);
  EXPECT_EQ(img.at(30, 20)[1], 100);
  EXPECT_EQ(img.at(30, 20)[2], 100);

  l.color = OverlayColor{0xFFFFFF};  // luma 255: normal blend
  Img light(60, 40, 100);
  draw(light, OverlayMode::highlighter, l);
  EXPECT_EQ(light.at(30, 20)[1], 177);  // 0.5 x 255 + 0.5 x 100 = 177.5
}

TEST(DrawLayer, MagnifierZoomsAndRingsAndPolygonIsARoundedLens) {
  // Blue ramp 4x; lens of 20 x 20 at (10, 10), zoom 2.
  Img ramp(40, 40, 0, 255);
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 40; ++x) ramp.px[(y * 40 + x) * 4] = static_cast<uint8_t>(4 * x);
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::magnifier);  // circle, stroke 5
  l.size = 0.5f;
  Img img = ramp;
  draw(img, OverlayMode::magnifier, l);
  EXPECT_EQ(img.b(24, 20), 89);    // samples x = 20 + 4.5 / 2 = 22.25: 4 x 22.25
  EXPECT_EQ(img.b(20, 10), 0xFC);  // on the ring: the layer colour #F8FAFC
  EXPECT_EQ(img.b(20, 8), 0xFC);   // ring outside the lens

  l.color = OverlayColor::transparent();
  Img clear = ramp;
  draw(clear, OverlayMode::magnifier, l);
  EXPECT_EQ(clear.b(24, 20), 89);
  EXPECT_EQ(clear.b(20, 8), ramp.b(20, 8));    // no ring
  EXPECT_EQ(clear.b(11, 11), ramp.b(11, 11));  // outside the circle

  l.shape = overlay::OverlayShape::polygon;
  Img poly = ramp;
  draw(poly, OverlayMode::magnifier, l);
  EXPECT_NE(poly.b(11, 11), ramp.b(11, 11));  // inside the rounded rectangle
}

}  // namespace layer_raster_test
}  // namespace
}  // namespace vexil_app::shot_annotate
