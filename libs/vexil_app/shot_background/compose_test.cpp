// The canvas arithmetic and the pixel steps of the composition that need no renderer.
#include "vexil_app/shot_background/compose.h"

#include <gtest/gtest.h>

namespace vexil_app::shot_background {
namespace {

using Size = std::pair<uint32_t, uint32_t>;

TEST(ComposeCanvas, PaddingAndOutputSize) {
  EXPECT_EQ(canvas_size(1000, 500, 0.25f, std::nullopt), (Size{2000, 1000}));
  EXPECT_EQ(canvas_size(1000, 500, 0.5f, std::nullopt), (Size{5001, 2501}));
  EXPECT_EQ(canvas_size(3000, 1500, 0, OutSize{1920, 0}), (Size{1920, 960}));
  EXPECT_EQ(canvas_size(3000, 1500, 0, OutSize{0, 0}), (Size{3000, 1500}));
  EXPECT_EQ(canvas_size(1, 1, 0, std::nullopt), (Size{2, 2}));
  EXPECT_EQ(canvas_size(100, 100, 0, OutSize{90000, 90000}), (Size{16384, 32768}));
  shot_package::BackgroundStyle style;
  style.padding = 0.25f;
  EXPECT_EQ(compute_canvas_size(1000, 500, style, std::nullopt, std::nullopt), (Size{2000, 1000}));
  EXPECT_EQ(compute_canvas_size(4000, 100, style, std::nullopt, std::nullopt), (Size{2048, 51}));
  EXPECT_FALSE(compute_canvas_size(10, 10, std::nullopt, std::nullopt, std::nullopt));
}

TEST(ComposeCanvas, SizeGroups) {
  EXPECT_EQ(classify_bg_size(std::nullopt), 0u);
  EXPECT_EQ(classify_bg_size(OutSize{1080, 1920}), 0u);
  EXPECT_EQ(classify_bg_size(OutSize{1964, 3024}), 4u);
  EXPECT_EQ(classify_bg_size(OutSize{1179, 2556}), 1u);
  EXPECT_EQ(classify_bg_size(OutSize{1000, 1000}), 5u);
}

std::vector<uint8_t> filled(uint32_t w, uint32_t h, uint8_t v) {
  return std::vector<uint8_t>(size_t{w} * h * 4, v);
}

TEST(ComposeTrim, BorderCutOnlyWhenWorthIt) {
  // A 4-px transparent border around grey content.
  std::vector<uint8_t> shot(40 * 30 * 4, 0);
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) {
      uint8_t* p = shot.data() + (y * 40 + x) * 4;
      if (x >= 4 && x < 36 && y >= 4 && y < 26) p[0] = p[1] = p[2] = p[3] = 128;
    }
  const auto trimmed = trim_empty_border(shot, 40, 30);
  ASSERT_TRUE(trimmed);
  EXPECT_EQ(trimmed->width, 32u);
  EXPECT_EQ(trimmed->height, 22u);
  EXPECT_FALSE(trim_empty_border(filled(40, 30, 0), 40, 30));  // all transparent
  // A dot of content keeps less than a tenth: not cut.
  auto dot = filled(100, 100, 0);
  for (uint32_t y = 10; y < 20; ++y)
    for (uint32_t x = 10; x < 20; ++x) std::fill_n(dot.data() + (y * 100 + x) * 4, 4, uint8_t{200});
  EXPECT_FALSE(trim_empty_border(dot, 100, 100));
  EXPECT_FALSE(trim_empty_border(filled(7, 40, 200), 7, 40));
}

TEST(ComposeTrim, OpaqueDarkEdgesAreContent) {
  // A dark window with light text in the middle: opaque black, near-black and nearly
  // transparent edges all stay, whatever their width.
  struct Case {
    uint8_t edge_value;
    uint8_t edge_alpha;
  };
  for (const Case c : {Case{0, 255}, Case{6, 255}, Case{0, 1}}) {
    std::vector<uint8_t> shot(size_t{400} * 300 * 4);
    for (uint32_t y = 0; y < 300; ++y)
      for (uint32_t x = 0; x < 400; ++x) {
        uint8_t* p = shot.data() + (size_t{y} * 400 + x) * 4;
        const bool text = x >= 150 && x < 250 && y >= 140 && y < 160;
        p[0] = p[1] = p[2] = text ? 255 : c.edge_value;
        p[3] = text ? 255 : c.edge_alpha;
      }
    EXPECT_FALSE(empty_border_box(shot, 400, 300)) << int(c.edge_value) << " " << int(c.edge_alpha);
    EXPECT_FALSE(trim_empty_border(shot, 400, 300));
    const auto composed =
        compose_background(shot, 400, 300, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(composed.ok());
    EXPECT_EQ(composed.value().width, 400u);
    EXPECT_EQ(composed.value().height, 300u);
  }
}

TEST(ComposeCorners, ClipIsHardAndBlitIsRounded) {
  auto image = filled(20, 20, 255);
  clip_corners(image, 20, 20, 6);
  EXPECT_EQ(image[3], 0);                        // (0, 0)
  EXPECT_EQ(image[(19 * 20 + 19) * 4 + 3], 0);   // (19, 19)
  EXPECT_EQ(image[(10 * 20 + 0) * 4 + 3], 255);  // the middle of an edge
  auto unchanged = filled(20, 20, 255);
  clip_corners(unchanged, 20, 20, 0.4f);
  EXPECT_EQ(unchanged, filled(20, 20, 255));

  const auto target = filled(10, 10, 0);
  auto source = filled(2, 2, 200);
  for (size_t i = 3; i < source.size(); i += 4) source[i] = 255;
  const auto square = blit_rounded(target, 10, 10, source, 2, 2, 0, {0.2f, 0.2f, 0.6f, 0.6f});
  EXPECT_EQ(square[(2 * 10 + 2) * 4], 200);
  EXPECT_EQ(square[(1 * 10 + 1) * 4], 0);
  const auto round = blit_rounded(target, 10, 10, source, 2, 2, 3, {0.2f, 0.2f, 0.6f, 0.6f});
  EXPECT_LT(round[(2 * 10 + 2) * 4], 200);
  EXPECT_EQ(round[(5 * 10 + 5) * 4], 200);
}

TEST(ComposePose, ThreeDPoseAndPlacement) {
  shot_3d::Shot3d flat;
  flat.focal_mm = 200;
  const CardPose pose = pose_of(flat);
  EXPECT_FLOAT_EQ(pose.perspective, 0.04f);
  shot_package::BackgroundStyle style;
  style.padding = 0.1f;
  const auto placed = place_shot_card(style, 100, 50, 200, 100, pose);
  ASSERT_TRUE(placed.quad);
  const auto plain = place_shot_card(style, 100, 50, 200, 100, CardPose{});
  EXPECT_FALSE(plain.quad);
  EXPECT_NEAR(plain.x + plain.w / 2, 0.5f, 1e-4f);
  const auto stage = build_3d_stage(std::nullopt, flat);
  EXPECT_EQ(stage.fill, shot_package::BackgroundFill::Transparent);
  EXPECT_GE(stage.padding, 0.1f);
}

TEST(Compose, RefusalsWithoutRendering) {
  shot_package::BackgroundStyle style;
  const std::vector<uint8_t> tall(size_t{1} * 32769 * 4, 200);
  const auto refused = compose_background(tall, 1, 32769, style, std::nullopt, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "image too tall for background: 32769px");
  // Neither style nor tilt: the trimmed shot itself.
  const auto plain =
      compose_background(filled(9, 9, 100), 9, 9, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, 9u);
  EXPECT_EQ(plain->w, 1.0f);
  EXPECT_FALSE(plain->quad);
  EXPECT_FALSE(compose_background(filled(2, 2, 1), 4, 4, style, std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace vexil_app::shot_background
