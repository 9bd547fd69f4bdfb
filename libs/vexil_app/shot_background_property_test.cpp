// The background style, the remembered editor look and the image overlay records, filled at
// random (numbers that are not finite included), always write a stored form that reads back to
// the same text on both paths.
#include <gtest/gtest.h>

#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_app/shot_image_overlay/json.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/testing/round_trip.h"
#include "vexil_core/json/json.h"
#include "vexil_core/testing/random_gen.h"

namespace vexil_app {
namespace {

namespace json = vexil_core::json;
using testing::expect_round_trip;
using vexil_core::testing::RandomGen;
using namespace shot_package;

std::optional<std::string> maybe_text(RandomGen& g) {
  if (g.coin()) return std::nullopt;
  return g.text();
}

// A strength or opacity: stored within 0..1, so a lossless record keeps to that.
float unit_or_any(RandomGen& g) {
  if (!g.lossless) return g.any_float();
  return static_cast<float>(static_cast<double>(g.below(1001)) / 1000.0);
}

BackgroundStyle random_style(RandomGen& g) {
  BackgroundStyle s;
  s.aspect = g.pick<BackgroundAspect>(7);
  s.aspect_label_key = maybe_text(g);
  s.fill = g.pick<BackgroundFill>(6);
  s.color = g.text();
  s.color2 = g.text();
  if (g.coin()) s.gradient_id = g.integer<uint8_t>();
  if (g.coin()) {
    CustomGradient c;
    c.spread = g.pick<GradientSpread>(2);
    for (float* f : {&c.angle, &c.cx, &c.cy, &c.size})
      if (g.coin()) *f = g.any_float();
    for (uint64_t n = g.below(7); n > 0; --n) c.stops.push_back({g.text(), g.any_float()});
    s.custom_gradient = c;
  }
  for (float* f : {&s.radius, &s.canvas_radius, &s.padding, &s.inset, &s.blur})
    if (g.coin()) *f = g.any_float();
  if (g.coin()) s.shadow = unit_or_any(g);
  s.wallpaper = maybe_text(g);
  s.wallpaper_pack = g.pick<WallpaperPack>(6);
  s.wallpaper_key = maybe_text(g);
  s.wallpaper_random = g.coin();
  s.image_fit = g.pick<BackgroundImageFit>(2);
  s.align = g.pick<BackgroundAlign>(9);
  s.frame = g.pick<BackgroundFrame>(6);
  return s;
}

TEST(ShotBackgroundProperty, StylesWriteReadAndWriteTheSameText) {
  RandomGen g(7);
  for (int i = 0; i < 5000; ++i) {
    g.lossless = i % 2 == 0;
    expect_round_trip(random_style(g), i, g.lossless);
  }
}

TEST(ShotBackgroundProperty, RememberedLooksWriteReadAndWriteTheSameText) {
  RandomGen g(11);
  for (int i = 0; i < 5000; ++i) {
    shot_bg_preset::ShotBgLast last;
    last.preset_id = maybe_text(g);
    if (g.coin()) last.bg = random_style(g);
    if (g.coin()) last.canvas_radius = g.any_float();
    if (g.coin()) last.out_size = OutSize{g.integer<uint32_t>(), g.integer<uint32_t>()};
    if (g.coin()) {
      shot_watermark::ShotWatermark w;
      w.text = g.text();
      w.anchor = g.pick<shot_watermark::WatermarkAnchor>(5);
      for (float* f : {&w.opacity, &w.size, &w.spacing, &w.angle})
        if (g.coin()) *f = g.any_float();
      w.bold = g.coin();
      last.watermark = w;
    }
    last.transform.rotate =
        g.coin() ? static_cast<uint16_t>(90 * g.below(4)) : g.integer<uint16_t>();
    last.transform.flip_h = g.coin(3);
    if (g.coin()) {
      shot_3d::Shot3d d;
      for (float* f : {&d.yaw_deg, &d.pitch_deg, &d.roll_deg, &d.height, &d.focal_mm, &d.aperture,
                       &d.focus_x, &d.focus_y, &d.shadow, &d.reflection, &d.offset_x, &d.offset_y})
        if (g.coin()) *f = g.any_float();
      d.bokeh = g.pick<shot_3d::Shot3dBokeh>(3);
      last.three_d = d;
    }
    // Not compared field by field: the watermark's, the tilt's and the turn's values are brought
    // into their ranges when stored; their own tests cover those rules.
    expect_round_trip(last, i, /*exact=*/false);
  }
}

TEST(ShotBackgroundProperty, OverlaysWriteReadAndWriteTheSameText) {
  RandomGen g(13);
  for (int i = 0; i < 5000; ++i) {
    g.lossless = i % 2 == 0;
    shot_image_overlay::ShotImageOverlayDesc d;
    d.src = g.text();
    for (float* f : {&d.x, &d.y, &d.scale, &d.rotation})
      if (g.coin()) *f = g.any_float();
    if (g.coin()) d.opacity = unit_or_any(g);
    d.blend = g.pick<shot_image_overlay::ShotOverlayBlend>(2);
    d.visible = g.coin();
    if (g.coin()) d.name = g.text();
    d.locked = g.coin();
    expect_round_trip(d, i, g.lossless);
    expect_round_trip(
        shot_image_overlay::ShotOverlayCompare{
            g.pick<shot_image_overlay::ShotOverlayCompareMode>(2), g.integer<uint32_t>()},
        i, /*exact=*/true);
  }
}

}  // namespace
}  // namespace vexil_app
