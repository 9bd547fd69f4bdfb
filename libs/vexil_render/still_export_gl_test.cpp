// The still renderer and the still export on Mesa's software renderer: sizes, byte order, bands,
// the texture limit, the uniform block layout as the GL sees it, and a machine without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native/still_engine.h"
#include "vexil_render/gl/still_renderer.h"
#include "vexil_render/still_export.h"
#include "vexil_render/testing/gl_fixture.h"

namespace vexil_render {
namespace {

using gl::GlStillRenderer;
using still_export::StillRequest;
using still_export::try_still_pixels;
using testing::near_rgb;
using testing::pixel_at;
using testing::plain_uniforms;
using testing::solid_screen;

class StillExportTest : public testing::GlTest {};

TEST_F(StillExportTest, OpenChecksTheOutputSize) {
  for (auto [w, h] : {std::pair{0u, 10u}, {10u, 0u}, {16385u, 1u}, {1u, 16385u}}) {
    auto engine = GlStillRenderer::open(w, h);
    ASSERT_FALSE(engine) << w << "x" << h;
    EXPECT_EQ(engine.error(), "invalid still output size");
  }
  for (auto [w, h] : {std::pair{1u, 1u}, {16384u, 1u}}) {
    auto engine = GlStillRenderer::open(w, h);
    ASSERT_TRUE(engine) << engine.error();
    engine->close();
  }
}

TEST_F(StillExportTest, BackgroundPictureArrivesAsBgra) {
  auto engine = GlStillRenderer::open(8, 8);
  ASSERT_TRUE(engine) << engine.error();
  std::vector<uint8_t> rgba(8 * 8 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 10, rgba[i + 1] = 20, rgba[i + 2] = 30, rgba[i + 3] = 255;
  }
  ASSERT_TRUE(engine->set_background(rgba, 8, 8));
  Uniforms u = plain_uniforms(8, 8, {0, 0, 0, 0}, {0, 0, 0, 1});
  u.has_video = 0;
  u.bg_fill = 2;
  std::vector<uint8_t> out(8 * 8 * 4);
  auto screen = solid_screen(1, 1, 0, 0, 0);
  ASSERT_TRUE(engine->render_pixels(screen, 1, 1, u, out));
  EXPECT_EQ(out[4 * 27 + 0], 30);
  EXPECT_EQ(out[4 * 27 + 1], 20);
  EXPECT_EQ(out[4 * 27 + 2], 10);
  EXPECT_EQ(out[4 * 27 + 3], 255);

  auto short_bg = engine->set_background(std::span(rgba).first(10), 8, 8);
  ASSERT_FALSE(short_bg);
  EXPECT_EQ(short_bg.error(), "background buffer size mismatch: got 10, expected 256");
  engine->close();
}

TEST(NativeErrorText, EmptyOrBlankBecomesGlExportFailed) {
  char empty[512] = {};
  EXPECT_EQ(gl::native_error_text(empty, sizeof empty), "GL export failed");
  char blank[512] = " \t\n";
  EXPECT_EQ(gl::native_error_text(blank, sizeof blank), "GL export failed");
  char text[512] = "bad\xff";
  EXPECT_EQ(gl::native_error_text(text, sizeof text), "bad\xEF\xBF\xBD");
}

TEST_F(StillExportTest, LinkedBlockOffsetsMatchTheCpuLayout) {
  const std::pair<const char*, int> members[] = {
      {"Uniforms.out_size", 0},
      {"Uniforms.pad0", 8},
      {"Uniforms.bg0", 16},
      {"Uniforms.bg1", 32},
      {"Uniforms.video_rect", 48},
      {"Uniforms.crop_uv", 64},
      {"Uniforms.pip_rect", 80},
      {"Uniforms.pip_border", 96},
      {"Uniforms.cursor_color", 112},
      {"Uniforms.extra", 128},
      {"Uniforms.cursor", 144},
      {"Uniforms.motion", 160},
      {"Uniforms.motion_extra", 176},
      {"Uniforms.bg_fill", 192},
      {"Uniforms.has_video", 196},
      {"Uniforms.has_camera", 200},
      {"Uniforms.pip_round", 204},
      {"Uniforms.pip_mirror", 208},
      {"Uniforms.has_cursor", 212},
      {"Uniforms.cursor_kind", 216},
      {"Uniforms.overlay_count", 220},
      {"Uniforms.reserved0", 224},
      {"Uniforms.tail0", 228},
      {"Uniforms.tail1", 232},
      {"Uniforms.tail2", 236},
      {"Uniforms.cinematic", 240},
      {"Uniforms.keystroke_rect", 256},
      {"Uniforms.has_keystroke", 272},
      {"Uniforms.ks_pad0", 276},
      {"Uniforms.ks_pad1", 280},
      {"Uniforms.ks_pad2", 284},
      {"Uniforms.overlays[0].geo", 288},
      {"Uniforms.overlays[0].look", 304},
      {"Uniforms.overlays[0].color", 320},
      {"Uniforms.overlays[0].shape", 336},
      {"Uniforms.overlays[0].mode", 340},
      {"Uniforms.overlays[0].p0", 344},
      {"Uniforms.overlays[0].p1", 348},
      {"Uniforms.overlays[7].geo", 736},
      {"Uniforms.overlays[7].p1", 796},
      {"MixUniforms.mode", 0},
      {"MixUniforms.progress", 4},
      {"MixUniforms.out_size", 8},
  };
  for (auto [name, offset] : members) {
    EXPECT_EQ(vexil_still_uniform_offset(name), offset) << name;
  }
}

StillRequest request(const std::vector<uint8_t>& screen, uint32_t sw, uint32_t sh, uint32_t ow,
                     uint32_t oh) {
  StillRequest r;
  r.screen = screen;
  r.screen_width = sw;
  r.screen_height = sh;
  r.out_width = ow;
  r.out_height = oh;
  r.uniforms =
      plain_uniforms(ow, oh, {0, 0, static_cast<float>(ow), static_cast<float>(oh)}, {0, 0, 0, 1});
  return r;
}

TEST_F(StillExportTest, RefusedRequests) {
  auto screen = solid_screen(100, 100, 1, 2, 3);
  struct Case {
    uint32_t sw, sh, ow, oh;
    size_t screen_len;
    std::string error;
  };
  const Case cases[] = {
      {100, 100, 16385, 100, 40000,
       "still export over texture limit: out 16385x100, screen 100x100 (max 16384 width)"},
      {100, 100, 0, 100, 40000, "invalid still output size"},
      {100, 100, 100, 0, 40000, "invalid still output size"},
      {100, 100, 100, 100, 39999, "screen buffer size mismatch: got 39999, expected 40000"},
  };
  for (const Case& c : cases) {
    auto r = request(screen, c.sw, c.sh, c.ow, c.oh);
    r.screen = std::span(screen).first(c.screen_len);
    auto out = try_still_pixels(r);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), c.error);
  }
  // A banded export needs its background at the output size.
  auto r = request(screen, 100, 100, 100, 20000);
  std::vector<uint8_t> bg(100 * 100 * 4);
  r.background = bg;
  r.background_width = r.background_height = 100;
  auto out = try_still_pixels(r);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "still export over texture limit requires background at output size");
}

TEST_F(StillExportTest, TallestSinglePass) {
  auto screen = solid_screen(1000, 16384, 40, 80, 120);
  auto out = try_still_pixels(request(screen, 1000, 16384, 1000, 16384));
  ASSERT_TRUE(out) << out.error();
  for (uint32_t y : {3u, 8191u, 8192u, 16380u}) {
    EXPECT_TRUE(near_rgb(pixel_at(*out, 1000, 500, y), 120, 80, 40, 1)) << y;
  }
}

TEST_F(StillExportTest, TallGradientRunsAcrossBands) {
  auto screen = solid_screen(1, 1, 0, 0, 0);
  auto r = request(screen, 1, 1, 1000, 20000);
  r.uniforms.has_video = 0;
  r.uniforms.bg_fill = 1;
  r.uniforms.bg0 = {1, 0, 0, 1};
  r.uniforms.bg1 = {0, 0, 1, 1};
  auto out = try_still_pixels(r);
  ASSERT_TRUE(out) << out.error();
  for (uint32_t y : {3u, 8191u, 8192u, 16383u, 16384u, 19996u}) {
    const double t = (y + 0.5) / 20000.0;
    const int red = static_cast<int>(std::lround(255 * (1 - t)));
    const int blue = static_cast<int>(std::lround(255 * t));
    EXPECT_TRUE(near_rgb(pixel_at(*out, 1000, 500, y), red, 0, blue, 1)) << y;
  }
}

TEST_F(StillExportTest, TallScreenUploadsOnlyTheRowsOfEachBand) {
  constexpr uint32_t SW = 1000, SH = 40000, OW = 1200, OH = 40200;
  const Float4 card{100, 100, SW, SH};
  // Bands of 8192 rows: each uploads the screen rows it shows plus one on each side (none past
  // the screen's edges). The card starts 100 rows down, so band k shows screen rows from
  // 8192k - 100 on.
  struct Band {
    uint32_t y0, h, s, e, first, end;
  };
  const Band bands[] = {
      {0, 8192, 0, 8092, 0, 8093},
      {8192, 8192, 8092, 16284, 8091, 16285},
      {16384, 8192, 16284, 24476, 16283, 24477},
      {24576, 8192, 24476, 32668, 24475, 32669},
      {32768, 7432, 32668, 40000, 32667, 40000},
  };
  ASSERT_EQ(still_export::BAND_ROWS, 8192u);
  for (const Band& b : bands) {
    auto plan = still_export::plan_band_slice(card, {0, 0, 1, 1}, SW, SH, b.y0, b.h);
    ASSERT_FALSE(plan.empty) << b.y0;
    EXPECT_EQ(plan.s, b.s) << b.y0;
    EXPECT_EQ(plan.e, b.e) << b.y0;
    EXPECT_EQ(plan.first, b.first) << b.y0;
    EXPECT_EQ(plan.end, b.end) << b.y0;
  }
  EXPECT_TRUE(still_export::plan_band_slice(card, {0, 0, 1, 1}, SW, SH, 40150, 50).empty);

  // Screen rows encode their index; every output row shows its own row.
  std::vector<uint8_t> screen(size_t{SW} * SH * 4);
  for (uint32_t y = 0; y < SH; ++y) {
    uint8_t px[4] = {static_cast<uint8_t>(y & 0xff), static_cast<uint8_t>((y >> 8) & 0xff),
                     static_cast<uint8_t>(y >> 16), 255};
    for (uint32_t x = 0; x < SW; ++x) std::memcpy(&screen[(size_t{y} * SW + x) * 4], px, 4);
  }
  auto r = request(screen, SW, SH, OW, OH);
  r.uniforms.video_rect = card;
  auto out = try_still_pixels(r);
  ASSERT_TRUE(out) << out.error();
  for (uint32_t y = 103; y < 100 + SH - 3; y += 997) {
    const auto p = pixel_at(*out, OW, 600, y);
    const int row = p.b + 256 * p.g + 65536 * p.r;
    EXPECT_NEAR(row, static_cast<int>(y) - 100, 1) << y;
  }
  for (uint32_t y : {8191u, 8192u, 16383u, 16384u, 24576u, 32768u}) {
    const auto p = pixel_at(*out, OW, 600, y);
    EXPECT_NEAR(p.b + 256 * p.g + 65536 * p.r, static_cast<int>(y) - 100, 1) << y;
  }
}

// Without an EGL driver the open fails with its own text. The EGL state is per process, so the
// check runs in a fresh child process.
TEST_F(StillExportTest, NoGlDevice) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
        auto engine = GlStillRenderer::open(4, 4);
        auto screen = solid_screen(4, 4, 0, 0, 0);
        auto out = try_still_pixels(request(screen, 4, 4, 4, 4));
        const bool ok = !engine && engine.error() == "no GL device available" && !out &&
                        out.error() == "no GL device available";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Starting the device ahead of the first still: once per process (each case in a fresh child),
// finished with or without a driver, and a still renders after it.
TEST_F(StillExportTest, TheDeviceStartsOnceAheadOfTheFirstStill) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool driver : {true, false}) {
    SCOPED_TRACE(driver ? "with a driver" : "without one");
    EXPECT_EXIT(
        {
          if (!driver) setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
          bool ok = !still_export::device_started();
          ok = ok && still_export::start_device() == driver && still_export::device_started();
          ok = ok && still_export::start_device() == driver;  // answered at once the second time
          auto screen = solid_screen(4, 4, 10, 20, 30);
          ok = ok && try_still_pixels(request(screen, 4, 4, 4, 4)).ok() == driver;
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace vexil_render
