// Baked backgrounds and the gradient pictures behind them.
#include "vexil_app/shot_background/bake.h"

#include <gtest/gtest.h>

#include <fstream>

#include "vexil_app/shot_background/mesh.h"
#include "vexil_core/testing/temp_dir.h"
#include "vexil_render/png.h"

namespace vexil_app::shot_background {
namespace {

using shot_package::BackgroundFill;
using shot_package::BackgroundStyle;

std::array<uint8_t, 4> px(const RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.pixels.data() + (size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Bake, FillsWithoutBitmap) {
  for (auto fill : {BackgroundFill::Solid, BackgroundFill::Transparent, BackgroundFill::Blur}) {
    BackgroundStyle style;
    style.fill = fill;
    EXPECT_FALSE(bake_background_rgba(style, 10, 10)) << static_cast<int>(fill);
  }
  BackgroundStyle gradient;
  gradient.fill = BackgroundFill::Gradient;
  const auto tiny = bake_background_rgba(gradient, 0, 0);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->width, 1u);
  EXPECT_EQ(tiny->height, 1u);
}

TEST(Bake, PackGradients) {
  const auto radial = pack_gradient_rgba(PackGradientKind::Radial, "#000000", "#FF8040", 1, 1);
  ASSERT_TRUE(radial);
  EXPECT_EQ(px(*radial, 0, 0), (std::array<uint8_t, 4>{0xFF, 0x80, 0x40, 255}));
  const auto vertical = pack_gradient_rgba(PackGradientKind::Vertical, "#102030", "#FFFFFF", 4, 1);
  EXPECT_EQ(px(*vertical, 3, 0), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 255}));

  // An unknown key of a gradient pack bakes the radial gradient of the style's colours.
  BackgroundStyle star;
  star.fill = BackgroundFill::Wallpaper;
  star.wallpaper_pack = shot_package::WallpaperPack::Star;
  star.wallpaper_key = "9";
  star.color = "#000000";
  star.color2 = "#FFFFFF";
  const auto baked = bake_background_rgba(star, 9, 9);
  const auto expected = pack_gradient_rgba(PackGradientKind::Radial, "#000000", "#FFFFFF", 9, 9);
  EXPECT_EQ(baked->pixels, expected->pixels);
  star.wallpaper_key = "0";
  const auto stars = bake_background_rgba(star, 40, 40);
  const auto listed =
      pack_gradient_rgba(PackGradientKind::RadialStars, "#0B1026", "#6C5CE7", 40, 40);
  EXPECT_EQ(stars->pixels, listed->pixels);
}

TEST(Bake, MeshPresetIndexIsClamped) {
  BackgroundStyle style;
  style.fill = BackgroundFill::Gradient;
  style.gradient_id = 200;
  const auto high = bake_background_rgba(style, 16, 12);
  style.gradient_id = 19;
  const auto last = bake_background_rgba(style, 16, 12);
  ASSERT_TRUE(high && last);
  EXPECT_EQ(high->pixels, last->pixels);
  style.gradient_id = 3;
  EXPECT_NE(bake_background_rgba(style, 16, 12)->pixels, last->pixels);

  apply_mesh_preset(style, 40);
  EXPECT_EQ(style.gradient_id, 19);
  EXPECT_EQ(style.color, "#22D3EE");
  EXPECT_EQ(style.color2, "#F472B6");
  EXPECT_EQ(style.fill, BackgroundFill::Gradient);
}

TEST(Bake, ParseHexColor) {
  using C = std::array<uint8_t, 3>;
  EXPECT_EQ(parse_hex_color("  ##ff4d6d "), (C{0xFF, 0x4D, 0x6D}));
  EXPECT_EQ(parse_hex_color("#12345"), (C{0x1C, 0x1C, 0x1E}));
  EXPECT_EQ(parse_hex_color("#12345G"), (C{0x1C, 0x1C, 0x1E}));
  EXPECT_EQ(hex_to_rgb("#FFF").b, 1.0f);
  EXPECT_EQ(hex_to_rgb("#FFF").r, 0.0f);
}

TEST(Bake, CustomGradientLinearAndRadial) {
  auto g = shot_package::CustomGradient::from_pair("#000000", "#FFFFFF");
  g.angle = 90;
  const auto linear = render_custom_gradient(g, 96, 4);
  ASSERT_TRUE(linear);
  EXPECT_EQ(px(*linear, 0, 0)[0], 1);
  EXPECT_EQ(px(*linear, 95, 0)[0], 254);
  g.angle = 0;  // from the bottom up
  const auto up = render_custom_gradient(g, 4, 96);
  EXPECT_EQ(px(*up, 0, 95)[0], 1);
  g.spread = shot_package::GradientSpread::Radial;
  const auto radial = render_custom_gradient(g, 51, 51);
  EXPECT_LT(px(*radial, 25, 25)[0], 10);
  EXPECT_GT(px(*radial, 0, 0)[0], 240);
}

TEST(Bake, BlurLevels) {
  auto image = solid_rgba("#000000", 20, 20);
  image->pixels[(10 * 20 + 10) * 4] = 255;
  const auto same = blur_rgba(*image, 0.002f);
  EXPECT_EQ(same.pixels, image->pixels);
  const auto full = blur_rgba(*image, 1);
  const auto over = blur_rgba(*image, 5);
  EXPECT_EQ(full.pixels, over.pixels);
  EXPECT_LT(full.pixels[(10 * 20 + 10) * 4], 255);
  // Large images are blurred small and scaled back to their own size.
  auto large = solid_rgba("#336699", 1200, 40);
  const auto blurred = blur_rgba(*large, 0.5f);
  EXPECT_EQ(blurred.width, 1200u);
  EXPECT_EQ(px(blurred, 600, 20), (std::array<uint8_t, 4>{0x33, 0x66, 0x99, 255}));
}

TEST(Bake, PictureFillCoverContainAndFallback) {
  vexil_core::testing::TempDir dir("bake");
  // 4 x 2: left half red, right half blue.
  std::vector<uint8_t> bgra(4 * 2 * 4);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      uint8_t* p = bgra.data() + (y * 4 + x) * 4;
      p[0] = x < 2 ? 0 : 255;
      p[2] = x < 2 ? 255 : 0;
      p[3] = 255;
    }
  const auto file = dir / "pic.png";
  ASSERT_TRUE(vexil_render::write_png(file, bgra, 4, 2));
  const auto cover =
      load_wallpaper_rgba(file, 2, 2, shot_package::BackgroundImageFit::Cover, {0, 0, 0});
  ASSERT_TRUE(cover);
  // The middle two columns of the picture: red, then blue.
  EXPECT_EQ(px(*cover, 0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(px(*cover, 1, 1), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  const auto contain =
      load_wallpaper_rgba(file, 8, 8, shot_package::BackgroundImageFit::Contain, {0, 255, 0});
  ASSERT_TRUE(contain);
  EXPECT_EQ(px(*contain, 0, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(px(*contain, 0, 4)[0], 255);
  EXPECT_EQ(px(*contain, 7, 4)[2], 255);

  std::ofstream(dir / "note.txt") << "not a picture";
  BackgroundStyle image;
  image.fill = BackgroundFill::Image;
  image.color = "#102030";
  image.wallpaper = (dir / "note.txt").string();
  EXPECT_EQ(px(*bake_background_rgba(image, 3, 3), 1, 1),
            (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 255}));
}

}  // namespace
}  // namespace vexil_app::shot_background
