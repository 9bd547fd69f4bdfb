#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_app/shot_annotate/raster_primitives.h"
#include "vexil_capture/testing/test_fonts.h"
#include "vexil_capture/text/text_raster.h"
#include "vexil_core/testing/log_capture.h"

namespace vexil_app::shot_annotate {
namespace {

using overlay::OverlayColor;
using overlay::OverlayLayer;
using overlay::OverlayMode;
namespace text_raster = vexil_capture::text;

class TextLayers : public ::testing::Test {
 protected:
  void SetUp() override { vexil_capture::testing::pin_test_fonts(); }
};

std::vector<uint8_t> canvas(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4, 0);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

// The pixels a trimmed text bitmap leaves when blitted like the rasteriser does.
void blit_text(std::vector<uint8_t>& px, uint32_t w, uint32_t h, std::string_view text,
               uint32_t colour, bool bold, std::optional<std::string_view> font, float size,
               float x, float y, float opacity, bool centre_in = false, float bw = 0, float bh = 0,
               float bx = 0, float by = 0) {
  auto bm = text_raster::rasterize_text_font(text, colour, bold, font, size);
  ASSERT_TRUE(bm.has_value());
  auto ink = trim_text_bitmap(*bm);
  if (centre_in) {
    x = bx + (bw - float(ink.width)) / 2.0f;
    y = by + (bh - float(ink.height)) / 2.0f;
  }
  blit_premultiplied(px, w, h, ink.pixels, ink.width, ink.height, x, y, opacity);
}

TEST_F(TextLayers, TextSizeScalesWithTheOutputAndSitsInItsBox) {
  // Layout 1920 x 1080 drawn at 3840: s 2, k 1, so text size 20 renders at 40 px. The layer's
  // box on the 400 x 300 image: 200 x 76 at (100, 112); padding 8.8 x 4.
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::text);
  l.size = 0.5f;
  l.content_mut().text = "Hi";
  l.content_mut().text_size = 20.0f;
  const std::vector<ShotLayer> layers{{std::nullopt, l, OverlayMode::text}};
  auto got = canvas(400, 300);
  vexil_core::testing::start_log_capture();
  composite_layers_scaled(got, 400, 300, layers, 1920, 1080, 3840);
  EXPECT_EQ(vexil_core::testing::captured_log(),
            std::vector<std::string>{"text: layout bounds x=100.0, y=112.0, w=200.0, h=76.0"});

  auto bm = text_raster::rasterize_text_font("Hi", 0xFF4444EF, false, "SF Pro Text", 40);
  ASSERT_TRUE(bm);
  auto ink = trim_text_bitmap(*bm);
  const float inner = 76 - 8;
  ASSERT_GE(inner, float(ink.height));
  auto want = canvas(400, 300);
  blit_premultiplied(want, 400, 300, ink.pixels, ink.width, ink.height, 100 + 8.8f,
                     112 + 4 + (inner - float(ink.height)) / 2, 1.0f);
  EXPECT_EQ(got, want);
}

TEST_F(TextLayers, TransparentOrBlankTextDrawsOnlyTheBubble) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::text);
  l.size = 0.5f;
  l.content_mut().text = "Hi";
  l.content_mut().text_bg_color = OverlayColor{0x102030};
  l.content_mut().text_bg_radius_px = 10.0f;
  // The bubble alone: 200 x 76 at (100, 112), radius 0.75 x 10 (k 0.75 on a 400 x 300 canvas).
  auto bubble = canvas(400, 300);
  fill_round_rect(bubble, 400, 300, {0x10, 0x20, 0x30}, false, {100, 112, 200, 76}, 7.5f / 76, 1.0f,
                  0);
  for (int variant = 0; variant < 3; ++variant) {
    OverlayLayer v = l;
    if (variant == 0) v.color = OverlayColor::transparent();
    if (variant == 1) v.content_mut().text = "  \n ";
    if (variant == 2) v.content_mut().text.clear();
    auto got = canvas(400, 300);
    draw_layer(got, 400, 300, OverlayMode::text, v, draw_scales(400, 300, 400));
    EXPECT_EQ(got, bubble) << variant;
  }
  // With the text and its colour, the text goes on top of the bubble.
  auto full = canvas(400, 300);
  draw_layer(full, 400, 300, OverlayMode::text, l, draw_scales(400, 300, 400));
  EXPECT_NE(full, bubble);
}

TEST_F(TextLayers, TailInTheBubbleColour) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::text);
  l.size = 0.5f;
  l.color = OverlayColor::transparent();
  l.content_mut().text_bg_color = OverlayColor{0x00FF00};
  l.content_mut().text_tail = overlay::OverlayPoint{0.5f, 0.95f};  // below the box
  auto got = canvas(400, 300);
  draw_layer(got, 400, 300, OverlayMode::text, l, draw_scales(400, 300, 400));
  const uint8_t* tip = &got[(size_t{250} * 400 + 200) * 4];  // inside the tail, below the box
  EXPECT_EQ(tip[1], 255);
  EXPECT_EQ(tip[0], 0);
  // A transparent bubble colour draws no tail.
  l.content_mut().text_bg_color.reset();
  auto none = canvas(400, 300);
  draw_layer(none, 400, 300, OverlayMode::text, l, draw_scales(400, 300, 400));
  EXPECT_EQ(none, canvas(400, 300));
}

TEST_F(TextLayers, StepBadgeAndLabel) {
  // A filled step badge of 0.11 x 300 = 33 px: white label "1" centred, empty text shows "1".
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::step);
  l.content_mut().text = "";
  auto empty = canvas(400, 300);
  draw_layer(empty, 400, 300, OverlayMode::step, l, draw_scales(400, 300, 400));
  l.content_mut().text = " 1 ";
  auto one = canvas(400, 300);
  draw_layer(one, 400, 300, OverlayMode::step, l, draw_scales(400, 300, 400));
  EXPECT_EQ(empty, one);

  const auto box = overlay::layer_bounds(l, 400, 300);
  auto want = canvas(400, 300);
  fill_ellipse(want, 400, 300, {0xEF, 0x44, 0x44}, box, 1.0f, 0);
  // Label box 33 x 0.5 = 16.5; start size 0.9 x 16.5 = 14.85 px, bold.
  blit_text(want, 400, 300, "1", 0xFFFFFFFF, true, std::nullopt, 14.85f, 0, 0, 1.0f, true,
            box.width, box.height, box.x, box.y);
  EXPECT_EQ(one, want);
}

TEST_F(TextLayers, StepLabelTooWideIsDrawnAfterFiveTries) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::step);
  l.color = OverlayColor{0x000080};
  l.content_mut().text = "a label far too long for any badge";
  auto got = canvas(400, 300);
  draw_layer(got, 400, 300, OverlayMode::step, l, draw_scales(400, 300, 400));
  const auto box = overlay::layer_bounds(l, 400, 300);
  // White ink left of the badge: the last, still too wide, bitmap was drawn.
  bool outside = false;
  for (uint32_t y = uint32_t(box.y); y < uint32_t(box.y + box.height); ++y)
    for (uint32_t x = 0; x < uint32_t(box.x); ++x)
      outside |= got[(size_t{y} * 400 + x) * 4 + 1] > 0;
  EXPECT_TRUE(outside);
}

TEST(CompositeLayers, LaterLayersCoverEarlierOnesAndGuardsHold) {
  OverlayLayer a = OverlayLayer::for_mode(OverlayMode::box);
  a.opacity = 1;
  a.color = OverlayColor{0xFF0000};
  OverlayLayer b = a;
  b.color = OverlayColor{0x0000FF};
  b.center = {0.55f, 0.55f};
  const std::vector<ShotLayer> layers{{std::nullopt, a, OverlayMode::box},
                                      {std::nullopt, b, OverlayMode::box}};
  auto px = canvas(100, 100);
  composite_layers_scaled(px, 100, 100, layers, 100, 100, 100);
  const uint8_t* mid = &px[(size_t{52} * 100 + 52) * 4];
  EXPECT_EQ(mid[0], 255);  // blue on top
  EXPECT_EQ(mid[2], 0);

  auto untouched = canvas(100, 100);
  std::vector<uint8_t> short_buf(untouched.begin(), untouched.end() - 1);
  composite_layers_scaled(short_buf, 100, 100, layers, 100, 100, 100);
  EXPECT_TRUE(std::equal(short_buf.begin(), short_buf.end(), untouched.begin()));
  composite_layers_scaled(untouched, 0, 100, layers, 100, 100, 100);
  composite_layers_scaled(untouched, 100, 100, {}, 100, 100, 100);
  EXPECT_EQ(untouched, canvas(100, 100));
}

}  // namespace
}  // namespace vexil_app::shot_annotate
