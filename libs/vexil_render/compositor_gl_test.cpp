// Pixel probes of the compositor on Mesa's software renderer. Colours are R, G, B; probes sit at
// least 3 pixels from edges; fills and gradients within 1 level, filtered values within 3.
#include <gtest/gtest.h>

#include <cstring>

#include "vexil_render/gl/still_renderer.h"
#include "vexil_render/testing/gl_fixture.h"

namespace vexil_render {
namespace {

using gl::GlStillRenderer;
using testing::near_rgb;
using testing::pixel_at;
using testing::plain_uniforms;
using testing::solid_screen;

class CompositorTest : public testing::GlTest {
 protected:
  std::vector<uint8_t> render(const Uniforms& u, const std::vector<uint8_t>& screen, uint32_t sw,
                              uint32_t sh) {
    const auto w = static_cast<uint32_t>(u.out_size.x);
    const auto h = static_cast<uint32_t>(u.out_size.y);
    auto engine = GlStillRenderer::open(w, h);
    EXPECT_TRUE(engine) << engine.error();
    std::vector<uint8_t> out(size_t{w} * h * 4);
    if (!engine) return out;
    auto done = engine->render_pixels(screen, sw, sh, u, out);
    EXPECT_TRUE(done) << done.error();
    engine->close();
    return out;
  }
  std::vector<uint8_t> render(const Uniforms& u) { return render(u, grey_, 4, 4); }

  std::vector<uint8_t> grey_ = solid_screen(4, 4, 128, 128, 128);
};

constexpr Float4 OPAQUE_BLUEISH{0.2f, 0.4f, 0.8f, 1};  // "#3366CC"

TEST_F(CompositorTest, SolidGradientAndTransparentBackgrounds) {
  Uniforms u = plain_uniforms(64, 200, {0, 0, 0, 0}, OPAQUE_BLUEISH);
  u.has_video = 0;
  auto solid = render(u);
  for (uint32_t y = 0; y < 200; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      ASSERT_TRUE(near_rgb(pixel_at(solid, 64, x, y), 51, 102, 204, 1)) << x << "," << y;
    }
  }

  u.bg_fill = 1;
  u.bg0 = {1, 0, 0, 1};
  u.bg1 = {0, 0, 1, 1};
  auto gradient = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(gradient, 64, 10, 0), 255, 0, 0, 1));
  EXPECT_TRUE(near_rgb(pixel_at(gradient, 64, 10, 199), 0, 0, 255, 1));
  EXPECT_TRUE(near_rgb(pixel_at(gradient, 64, 10, 100), 127, 0, 127, 1));

  u.bg_fill = 0;
  u.bg0 = {0, 0, 0, 0};
  auto clear = render(u);
  for (size_t i = 0; i < clear.size(); ++i) ASSERT_EQ(clear[i], 0) << i;
}

TEST_F(CompositorTest, RoundedCardShowsTheScreenInsideItsCorners) {
  Uniforms u = plain_uniforms(600, 500, {100, 100, 400, 300}, {1, 1, 1, 1});
  u.extra.x = 40;
  auto out = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(out, 600, 300, 250), 128, 128, 128, 1));
  EXPECT_TRUE(near_rgb(pixel_at(out, 600, 104, 104), 255, 255, 255, 1));
  EXPECT_TRUE(near_rgb(pixel_at(out, 600, 95, 250), 255, 255, 255, 1));

  u.extra.x = 1000;  // capped at half the smaller side, 150
  out = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(out, 600, 300, 250), 128, 128, 128, 1));
  EXPECT_TRUE(near_rgb(pixel_at(out, 600, 130, 130), 255, 255, 255, 1));
  EXPECT_TRUE(near_rgb(pixel_at(out, 600, 300, 103), 128, 128, 128, 1));
}

TEST_F(CompositorTest, DropShadowFallsBelowTheCard) {
  auto white = solid_screen(4, 4, 255, 255, 255);
  Uniforms u = plain_uniforms(600, 500, {150, 150, 300, 200}, {1, 1, 1, 1});
  u.extra.y = 0.5f;
  auto out = render(u, white, 4, 4);
  EXPECT_TRUE(near_rgb(pixel_at(out, 600, 596, 496), 255, 255, 255, 0));
  const auto below = pixel_at(out, 600, 300, 360);
  const auto above = pixel_at(out, 600, 300, 140);
  EXPECT_LT(below.r, above.r);
  for (size_t i = 0; i < out.size(); ++i) {
    if (i % 4 != 3) {
      ASSERT_GE(out[i], 151) << i;
    }
  }
}

TEST_F(CompositorTest, MacWindowFrameHasItsBarAndLights) {
  Uniforms u = plain_uniforms(1000, 600, {100, 150, 800, 400}, {0, 0, 0, 1});
  u.pad0.y = 1;
  auto out = render(u);
  // Bar 22 pixels high above the card; the box starts one pixel left of the card.
  EXPECT_TRUE(near_rgb(pixel_at(out, 1000, 500, 150 - 11), 227, 227, 232, 2));
  const uint32_t red_x = static_cast<uint32_t>(99 + 0.42 * 22);
  const uint32_t red_y = static_cast<uint32_t>(128 + 0.5 * 22);
  EXPECT_TRUE(near_rgb(pixel_at(out, 1000, red_x, red_y), 255, 94, 87, 3));
  EXPECT_TRUE(near_rgb(pixel_at(out, 1000, 500, 350), 128, 128, 128, 1));
}

TEST_F(CompositorTest, LoupeModeShowsTheWholeScreenAndOtherwiseTheCrop) {
  // Screen: left half red, right half blue. The crop starts halfway across; at zoom 1 no loupe
  // glass is drawn, so only the sampling differs.
  std::vector<uint8_t> halves(8 * 4 * 4, 255);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      uint8_t* p = &halves[(y * 8 + x) * 4];
      p[0] = x < 4 ? 0 : 255;  // blue
      p[1] = 0;
      p[2] = x < 4 ? 255 : 0;  // red
    }
  Uniforms u = plain_uniforms(400, 300, {0, 0, 400, 300}, {0, 0, 0, 1});
  u.crop_uv = {0.5f, 0, 0.99f, 1};
  EXPECT_TRUE(near_rgb(pixel_at(render(u, halves, 8, 4), 400, 50, 150), 0, 0, 255, 3));
  u.tail0 = 1;  // loupe mode: the card shows the screen itself, crop aside
  EXPECT_TRUE(near_rgb(pixel_at(render(u, halves, 8, 4), 400, 50, 150), 255, 0, 0, 3));
}

Overlay shape_overlay(int mode, Float4 geo, Float4 color, float opacity) {
  Overlay o;
  o.geo = geo;
  o.look = {opacity, 0, 0, 4};
  o.color = color;
  o.shape = 2;
  o.mode = mode;
  return o;
}

TEST_F(CompositorTest, FillAndDimOverlaysWorkOnTheirShape) {
  Uniforms u = plain_uniforms(400, 300, {0, 0, 400, 300}, {0, 0, 0, 1});
  u.overlays[0] = shape_overlay(0, {100, 100, 80, 60}, {1, 0, 0, 0}, 1);
  u.overlay_count = 1;
  auto fill = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(fill, 400, 100, 100), 255, 0, 0, 1));
  EXPECT_TRUE(near_rgb(pixel_at(fill, 400, 200, 200), 128, 128, 128, 1));

  u.overlays[0] = shape_overlay(1, {100, 100, 80, 60}, {0, 0, 0, 0}, 0.6f);
  auto dim = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(dim, 400, 100, 100), 128, 128, 128, 1));
  EXPECT_TRUE(near_rgb(pixel_at(dim, 400, 300, 200), 51, 51, 51, 1));
}

TEST_F(CompositorTest, PixelateGivesOneColourPerBlock) {
  // A screen whose every pixel differs, shown one to one.
  std::vector<uint8_t> ramp(size_t{128} * 128 * 4);
  for (uint32_t y = 0; y < 128; ++y) {
    for (uint32_t x = 0; x < 128; ++x) {
      uint8_t* p = &ramp[(size_t{y} * 128 + x) * 4];
      p[0] = static_cast<uint8_t>(2 * x);
      p[1] = static_cast<uint8_t>(2 * y);
      p[2] = 0;
      p[3] = 255;
    }
  }
  Uniforms u = plain_uniforms(128, 128, {0, 0, 128, 128}, {0, 0, 0, 1});
  Overlay o = shape_overlay(4, {64, 64, 128, 128}, {0, 0, 0, 0}, 1);
  o.look.y = 16;
  u.overlays[0] = o;
  u.overlay_count = 1;
  auto out = render(u, ramp, 128, 128);
  for (uint32_t by = 1; by < 7; ++by) {
    for (uint32_t bx = 1; bx < 7; ++bx) {
      const auto first = pixel_at(out, 128, bx * 16 + 1, by * 16 + 1);
      for (uint32_t y = by * 16 + 1; y < by * 16 + 15; ++y) {
        for (uint32_t x = bx * 16 + 1; x < bx * 16 + 15; ++x) {
          ASSERT_TRUE(near_rgb(pixel_at(out, 128, x, y), first.r, first.g, first.b, 0))
              << x << "," << y;
        }
      }
      EXPECT_TRUE(near_rgb(first, 0, 2 * (by * 16 + 8), 2 * (bx * 16 + 8), 3));
    }
  }
}

TEST_F(CompositorTest, OnlyTheFirstEightOverlaysAreDrawn) {
  Uniforms u = plain_uniforms(800, 100, {0, 0, 800, 100}, {0, 0, 0, 1});
  for (int i = 0; i < MAX_OVERLAYS; ++i) {
    u.overlays[i] = shape_overlay(0, {50.0f + 100 * i, 50, 40, 40}, {0, 1, 0, 0}, 1);
  }
  u.overlay_count = 9;
  auto nine = render(u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(near_rgb(pixel_at(nine, 800, 50 + 100 * i, 50), 0, 255, 0, 1)) << i;
  }
  u.overlay_count = -1;
  auto none = render(u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(near_rgb(pixel_at(none, 800, 50 + 100 * i, 50), 128, 128, 128, 1)) << i;
  }
}

TEST_F(CompositorTest, CursorAndClickRingStayOnTheCard) {
  Uniforms u = plain_uniforms(400, 300, {100, 100, 200, 100}, {1, 1, 1, 1});
  u.has_cursor = 1;
  u.cursor_kind = 1;  // a dot
  u.cursor_color = {1, 0, 0, 1};
  u.extra.z = 60;
  u.cursor = {1, 1, 1, 1};  // bottom-right corner of the card; click there too
  u.extra.w = 0.1f;
  auto out = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(out, 400, 296, 196), 255, 0, 0, 3));
  for (uint32_t y = 180; y < 240; ++y) {
    for (uint32_t x = 303; x < 360; ++x) {
      ASSERT_TRUE(near_rgb(pixel_at(out, 400, x, y), 255, 255, 255, 0)) << x << "," << y;
    }
  }
  for (uint32_t x = 240; x < 300; ++x) {
    ASSERT_TRUE(near_rgb(pixel_at(out, 400, x, 205), 255, 255, 255, 0)) << x;
  }
}

TEST_F(CompositorTest, KeystrokeRectThinnerThanTwoPixelsDrawsNothing) {
  Uniforms u = plain_uniforms(100, 100, {0, 0, 100, 100}, {0, 0, 0, 1});
  u.has_keystroke = 1;
  u.keystroke_rect = {10, 10, 1, 50};
  auto out = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(out, 100, 10, 30), 128, 128, 128, 1));
  u.keystroke_rect = {10, 10, 20, 50};  // the placeholder is opaque black
  out = render(u);
  EXPECT_TRUE(near_rgb(pixel_at(out, 100, 20, 30), 0, 0, 0, 1));
}

TEST_F(CompositorTest, TransitionPassModes) {
  constexpr uint32_t W = 32, H = 16;
  auto a = solid_screen(W, H, 200, 100, 0);
  auto b = solid_screen(W, H, 0, 50, 250);
  auto engine = GlStillRenderer::open(W, H);
  ASSERT_TRUE(engine) << engine.error();
  struct Case {
    int mode;
    float progress;
    int r, g, b;
  };
  const Case cases[] = {
      {0, 0.5f, 125, 75, 100},   // crossfade: the mean
      {1, 0.5f, 0, 0, 0},        // fade through black: black half way
      {0, 1.5f, 250, 50, 0},     // past the end: b
      {99, 0.5f, 125, 75, 100},  // unknown mode: crossfade
  };
  std::vector<uint8_t> out(size_t{W} * H * 4);
  for (const Case& c : cases) {
    MixUniforms mix{c.mode, c.progress, {W, H}};
    auto done = engine->mix_pixels(a, b, mix, out);
    ASSERT_TRUE(done) << done.error();
    EXPECT_TRUE(near_rgb(pixel_at(out, W, 16, 8), c.r, c.g, c.b, 1)) << c.mode << " " << c.progress;
  }
  engine->close();
}

}  // namespace
}  // namespace vexil_render
