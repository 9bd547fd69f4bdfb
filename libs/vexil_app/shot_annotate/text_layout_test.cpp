#include "vexil_app/shot_annotate/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_capture/testing/test_fonts.h"
#include "vexil_capture/text/text_raster.h"

namespace vexil_app::shot_annotate {
namespace {
namespace text_layout_test {

using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayPoint;
using overlay::OverlayRect;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override { vexil_capture::testing::pin_test_fonts(); }
};

OverlayLayer text_layer(std::string text) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::text);
  l.content_mut().text = std::move(text);
  return l;
}

TEST(TextWrap, BreaksBetweenAnyTwoCharacters) {
  struct Case {
    const char* name;
    const char* text;
    float size, width;
    const char* expected;
  };
  const Case cases[] = {
      {"three letters of 6.8 px in 10 px", "abc", 10, 10, "a\nb\nc"},
      {"two fit in 15 px", "abc", 10, 15, "ab\nc"},
      {"inside words too", "hello world", 10, 30, "hell\no wo\nrld"},
      {"a character wider than the line still starts it", "\u4e2d\u6587", 20, 1, "\u4e2d\n\u6587"},
      {"existing line feeds stay; empty lines add nothing", "ab\n\ncd", 10, 100, "ab\n\ncd"},
      {"spaces are narrow; a break may start a line with one", "a a a", 10, 18, "a a\n a"},
      {"a size that is not a number counts as 1", "abc", kNaN, kNaN, "a\nb\nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_overlay_text(c.text, c.size, c.width), c.expected);
  }
}

TEST(TextWrap, UnwrapAndVisualWidth) {
  EXPECT_EQ(unwrap_overlay_soft_breaks("a\r\nb"), "ab");
  EXPECT_EQ(unwrap_overlay_soft_breaks(wrap_overlay_text("soft breaks go", 10, 20)),
            "soft breaks go");
  EXPECT_FLOAT_EQ(overlay_text_visual_width("ab\nabc", 10), 16.8f);
  EXPECT_FLOAT_EQ(overlay_text_visual_width("a b", 10), 14.2f);
  EXPECT_FLOAT_EQ(overlay_text_visual_width("\u4e2d\u6587", 10), 20.0f);
  EXPECT_EQ(overlay_text_visual_width("", 10), 0.0f);
}

TEST(TextWrap, ScaleAndFontSize) {
  EXPECT_EQ(text_canvas_scale(1920, 540), 0.75f);
  EXPECT_EQ(text_canvas_scale(8000, 8000), 4.0f);
  EXPECT_FLOAT_EQ(text_canvas_scale(1920, 1080), 1.0f);
  EXPECT_EQ(text_canvas_scale(kNaN, kNaN), 0.75f);

  OverlayLayer l = text_layer("x");
  l.stroke_px = 14;  // no text size: the stroke width, at least 8
  EXPECT_FLOAT_EQ(text_layer_font_px(l, 1920, 1080), 14.0f);
  l.content_mut().text_size = 8.0f;
  EXPECT_EQ(text_layer_font_px(l, 1920, 540), 12.0f);  // 6, raised to 12
  l.content_mut().text_size = 300.0f;
  EXPECT_EQ(text_layer_font_px(l, 8000, 8000), 512.0f);
  l.content_mut().text_size = kNaN;
  l.stroke_px = kNaN;
  EXPECT_FLOAT_EQ(text_layer_font_px(l, 2160, 2160), 16.0f);
}

TEST_F(TextLayout, FitsTheBoxToTheInkedText) {
  const float W = 1080, H = 1080;  // scale 1
  OverlayLayer l = text_layer("");
  l.content_mut().text_size = 40.0f;
  const std::string wrapped = fit_text_layer_from(l, "Jumping high", W, H, 100, 200);
  EXPECT_EQ(wrapped, "Jumping high");
  EXPECT_EQ(l.shape, overlay::OverlayShape::rounded_rect);

  // The box is the inked text plus 0.22 f each side and 0.1 f above and below.
  auto bmp =
      vexil_capture::text::rasterize_text_font("Jumping high", 0xFFFFFFFF, false, std::nullopt, 40);
  ASSERT_TRUE(bmp.has_value());
  const auto ink = vexil_capture::text::ink_rect(*bmp);
  const float bw = 2 * 0.22f * 40 + static_cast<float>(ink.width);
  const float bh = 2 * 0.1f * 40 + static_cast<float>(ink.height);
  EXPECT_NEAR(l.size * W, bw, 1e-3);
  EXPECT_NEAR(l.aspect, bh / bw, 1e-5);
  // The top-left corner stays where it was.
  EXPECT_NEAR(l.center.x * W - l.size * W / 2, 100, 1e-3);
  EXPECT_NEAR(l.center.y * H - l.aspect * l.size * W / 2, 200, 1e-3);

  // A background colour widens the margins to its corner radius R (at least 0.28 f) and R / 2
  // (at least 0.16 f).
  OverlayLayer bg = l;
  bg.content_mut().text_bg_color = overlay::OverlayColor{0x202020};
  bg.content_mut().text_bg_radius_px = 20.0f;
  fit_text_layer_from(bg, "Jumping high", W, H, 100, 200);
  EXPECT_NEAR(bg.size * W, 2 * 20 + static_cast<float>(ink.width), 1e-3);
  EXPECT_NEAR(bg.aspect * bg.size * W, 2 * 10 + static_cast<float>(ink.height), 1e-2);
}

TEST_F(TextLayout, WrapsIntoTheSpaceLeftAndStaysAtLeastTwoFontSizesWide) {
  const float W = 1000, H = 800;  // scale 0.75; stroke 14 gives 10.5, raised to 12
  const std::string long_text = "a long annotation that will not fit in the space that is left";
  {
    SCOPED_TRACE("100 pixels left: at most 96 wide");
    OverlayLayer l = text_layer("");
    const std::string wrapped = fit_text_layer_from(l, long_text, W, H, 900, 10);
    EXPECT_NE(wrapped.find('\n'), std::string::npos);
    EXPECT_LE(l.size * W, 96.0f + 1e-3f);
    EXPECT_GT(l.size * W, 48.0f);
  }
  {
    SCOPED_TRACE("at the right edge: up to two font sizes, more than the 1 pixel left");
    OverlayLayer l = text_layer("");
    fit_text_layer_from(l, long_text, W, H, 995, 10);
    EXPECT_LE(l.size * W, 24.0f + 1e-3f);
    EXPECT_GT(l.size * W, 12.0f);
  }
  {
    SCOPED_TRACE("position and canvas that are not numbers");
    OverlayLayer l = text_layer("");
    fit_text_layer_from(l, long_text, kNaN, kNaN, kNaN, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isfinite(l.size) && std::isfinite(l.aspect) && std::isfinite(l.center.x) &&
                std::isfinite(l.center.y));
  }
}

TEST_F(TextLayout, BlankTextIsSizedAsWAndKeepsItsText) {
  const float W = 1280, H = 720;
  OverlayLayer blank = text_layer("   ");
  OverlayLayer w = text_layer("W");
  fit_text_layer(blank, "   ", W, H);
  fit_text_layer(w, "W", W, H);
  EXPECT_EQ(blank.content().text, "   ");
  EXPECT_EQ(blank.size, w.size);
  EXPECT_EQ(blank.aspect, w.aspect);
  EXPECT_EQ(blank.center, w.center);
}

TEST_F(TextLayout, SoftBreaksAreUnwrappedBeforeRefitting) {
  OverlayLayer l = text_layer("");
  l.center = {0.02f, 0.1f};
  // Narrow canvas: the text wraps and the wrapped text is stored.
  fit_text_layer(l, "wrap me across lines please", 150, 400);
  ASSERT_NE(l.content().text.find('\n'), std::string::npos);

  // Wide canvas: the stored breaks go and the text fits on one line.
  std::vector<ShotLayer> layers(3);
  layers[0].mode = OverlayMode::text;
  layers[0].layer = l;
  layers[1].mode = OverlayMode::step;
  layers[1].layer = OverlayLayer::for_mode(OverlayMode::step);
  layers[2].mode = OverlayMode::text;
  layers[2].layer = text_layer(" \n ");
  const auto untouched_step = layers[1];
  const auto untouched_blank = layers[2];
  refit_text_layers(layers, 3000, 400);
  EXPECT_EQ(layers[0].layer.content().text, "wrap me across lines please");
  EXPECT_EQ(layers[1], untouched_step);
  EXPECT_EQ(layers[2], untouched_blank);
}

TEST(TextBubble, NearestSideAndTriangle) {
  const OverlayRect box{0, 0, 100, 50};
  EXPECT_EQ(text_bubble_nearest_side(box, {50, -10}), 0);
  EXPECT_EQ(text_bubble_nearest_side(box, {130, 25}), 1);
  EXPECT_EQ(text_bubble_nearest_side(box, {50, 90}), 2);
  EXPECT_EQ(text_bubble_nearest_side(box, {-5, 25}), 3);
  EXPECT_EQ(text_bubble_nearest_side(box, {-5, -5}), 0);            // tie with the left: top first
  EXPECT_EQ(text_bubble_nearest_side(box, {105, 55}), 1);           // tie right/bottom: right
  EXPECT_EQ(text_bubble_nearest_side({0, 0, 0, 0}, {0.5f, 3}), 2);  // sides raised to 1

  // Below the box: base 1.5 pixels inside the bottom, half base min(max(min(10, 22), 6), 42).
  auto t = text_bubble_triangle(box, {50, 100}, 20);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ((*t)[0], (OverlayPoint{40, 48.5f}));
  EXPECT_EQ((*t)[1], (OverlayPoint{50, 100}));
  EXPECT_EQ((*t)[2], (OverlayPoint{60, 48.5f}));
  // Right of the box: the half base is at least 6 and at most 0.42 of the side.
  t = text_bubble_triangle(box, {200, 25}, 2);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ((*t)[0], (OverlayPoint{98.5f, 19}));
  EXPECT_EQ((*t)[2], (OverlayPoint{98.5f, 31}));
  t = text_bubble_triangle(box, {200, 25}, 500);
  ASSERT_TRUE(t.has_value());
  EXPECT_FLOAT_EQ((*t)[2].y - (*t)[0].y, 2 * 11.0f);

  EXPECT_FALSE(text_bubble_triangle(box, {50, 25}, 20));   // inside
  EXPECT_FALSE(text_bubble_triangle(box, {100, 50}, 20));  // on the corner: inside
  EXPECT_FALSE(text_bubble_triangle(box, {50, 55}, 20));   // 5 pixels from the side's middle
  EXPECT_FALSE(text_bubble_triangle(box, {kNaN, 55}, 20));
}

TEST(TextBubble, OnTheCanvas) {
  OverlayLayer l = text_layer("hi");
  l.shape = overlay::OverlayShape::rectangle;
  l.size = 0.2f;
  l.aspect = 0.25f;
  l.center = {0.5f, 0.5f};
  l.stroke_px = 20;
  EXPECT_FALSE(text_bubble_pts_on_canvas(l, 1080, 1080));
  l.content_mut().text_tail = OverlayPoint{0.5f, 0.9f};
  auto t = text_bubble_pts_on_canvas(l, 1080, 1080);
  ASSERT_TRUE(t.has_value());
  // Box 216 x 54 at (432, 513); base 1.15 x 20 = 23, half base 11.5.
  EXPECT_FLOAT_EQ((*t)[1].y, 972.0f);
  EXPECT_FLOAT_EQ((*t)[0].x, 540.0f - 11.5f);
  EXPECT_FLOAT_EQ((*t)[0].y, 513.0f + 54.0f - 1.5f);
}

TEST(StepLink, ArrowEnds) {
  // Markers 50 pixels across on a 1000-pixel square canvas: an arrow needs their centres more
  // than 74 pixels apart (edges more than 24 pixels apart).
  EXPECT_FALSE(step_link_arrow_ends({0.2f, 0.5f}, 0.05f, {0.2735f, 0.5f}, 0.05f, 1000, 1000));
  auto ends = step_link_arrow_ends({0.2f, 0.5f}, 0.05f, {0.276f, 0.5f}, 0.05f, 1000, 1000);
  ASSERT_TRUE(ends.has_value());
  EXPECT_NEAR(ends->first.x, 0.237f, 1e-6);
  EXPECT_NEAR(ends->second.x, 0.239f, 1e-6);
  EXPECT_FALSE(step_link_arrow_ends({0.2f, 0.5f}, 0.05f, {0.2f, 0.50005f}, 0.05f, 1000, 1000));
  EXPECT_FALSE(step_link_arrow_ends({kNaN, 0.5f}, 0.05f, {0.9f, 0.5f}, 0.05f, 1000, 1000));

  // Diagonal on a 2:1 canvas: the radius is measured in pixels along the direction.
  ends = step_link_arrow_ends({0.1f, 0.1f}, 0.1f, {0.9f, 0.9f}, 0.1f, 2000, 1000);
  ASSERT_TRUE(ends.has_value());
  // Along (1, 1): 2236 pixels per unit; radius 50 pixels.
  const float per_unit = std::hypot(2000.0f, 1000.0f) / std::sqrt(2.0f);
  const float gap = 12.0f * std::hypot(1 / 2000.0f, 1 / 1000.0f) / std::sqrt(2.0f);
  EXPECT_NEAR(ends->first.x, 0.1f + (50 / per_unit + gap) / std::sqrt(2.0f), 1e-6);
  EXPECT_NEAR(ends->second.y, 0.9f - (50 / per_unit + gap) / std::sqrt(2.0f), 1e-6);
}

}  // namespace text_layout_test
}  // namespace
}  // namespace vexil_app::shot_annotate
