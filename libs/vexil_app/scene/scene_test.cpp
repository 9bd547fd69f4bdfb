#include "vexil_app/scene/scene.h"

#include <gtest/gtest.h>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/scene/layout.h"

namespace vexil_app::scene {
namespace {

using overlay::OverlayLayer;
using overlay::OverlayMode;

SceneInput plain_input() {
  SceneInput in;
  in.source_width = 1920;
  in.source_height = 1080;
  in.out_width = 1920;
  in.out_height = 1080;
  return in;
}

TEST(ParseRgb, AcceptsOnlySixHexDigits) {
  const auto orange = parse_rgb(" ##ff8000 ");
  EXPECT_NEAR(orange.x, 1, 0.001);
  EXPECT_NEAR(orange.y, 0.502, 0.001);
  EXPECT_NEAR(orange.z, 0, 0.001);
  EXPECT_EQ(orange.w, 1);
  for (const char* bad : {"#ff80", "#gg0000", "", "#ff800000"}) {
    const auto c = parse_rgb(bad);
    EXPECT_EQ(c.x + c.y + c.z, 0) << bad;
    EXPECT_EQ(c.w, 1) << bad;
  }
}

TEST(CursorKind, ByStyle) {
  const int32_t want[] = {0, 1, 0, 2, 3, 3, 5, 4, 6, 7, 0};
  for (uint8_t s = 0; s < 11; ++s) EXPECT_EQ(cursor_kind(s), want[s]) << int(s);
  EXPECT_EQ(cursor_kind(200), 0);
}

TEST(Evaluate, PlainDecisionIsTheLayoutCard) {
  SceneInput in = plain_input();
  in.edit.source_crop = {0.1f, 0, 0.1f, 0};
  const auto u = evaluate(in);
  const auto f =
      layout::layout_frame(1920, 1080, 1920, 1080, in, in.edit.background, {}, in.edit.source_crop);
  EXPECT_EQ(u.video_rect.z, f.video_rect.w);
  EXPECT_EQ(u.video_rect.x, f.video_rect.x);
  EXPECT_NEAR(u.crop_uv.x, 0.1f, 1e-6);
  EXPECT_NEAR(u.crop_uv.z, 0.8f, 1e-6);
  EXPECT_EQ(u.has_cursor, 0);
  EXPECT_EQ(u.overlay_count, 0);
  EXPECT_EQ(u.cinematic.w, 0);
  EXPECT_EQ(u.has_video, 1);
  EXPECT_EQ(u.has_camera, 0);
  EXPECT_NEAR(u.bg0.x, 0x1C / 255.0f, 1e-6);
}

TEST(Evaluate, EmptyNodeListSwitchesEverythingOff) {
  SceneInput in = plain_input();
  in.edit.background.color = "#FF0000";
  in.edit.background.frame = shot_package::BackgroundFrame::MacWindow;
  in.edit.background.padding = 0.2f;
  in.cursor_samples = {{0, 0.5f, 0.5f}};
  OverlayLayer box = OverlayLayer::for_mode(OverlayMode::box);
  in.edit.overlay_layers = {{1, 0, 1000, 0, OverlayMode::box, box}};
  in.edit.captions.enabled = true;
  in.enabled_nodes = std::vector<std::string>{};
  const auto u = evaluate(in);
  EXPECT_EQ(u.bg0.x + u.bg0.y + u.bg0.z, 0);
  EXPECT_EQ(u.bg0.w, 1);
  EXPECT_EQ(u.pad0.y, 0);
  EXPECT_EQ(u.has_cursor, 0);
  EXPECT_EQ(u.overlay_count, 0);
  EXPECT_EQ(u.video_rect.z, 1920);  // no padding left
  const auto nodes = effect_nodes_for(in.edit, in.enabled_nodes);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].id, NODE_SCREEN);
  EXPECT_EQ(nodes[1].id, NODE_PIP);
  const auto all = effect_nodes_for(in.edit, std::nullopt);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[6].name, "overlay-1");
  EXPECT_EQ(all[7].name, "subtitle");
}

TEST(Evaluate, ClickRingAndCursorGrowth) {
  SceneInput in = plain_input();
  in.edit.click_strength = 1;
  in.cursor_samples = {{0, 0.5f, 0.5f}};
  in.clicks = {{1000, 0.25f, 0.75f}};
  in.time_ms = 1600;  // 600 ms old: no ring
  auto u = evaluate(in);
  EXPECT_EQ(u.extra.w, 0);
  const float base = u.extra.z;
  EXPECT_EQ(base, 64);  // 22 * 4 capped at 64

  in.time_ms = 1275;
  u = evaluate(in);
  EXPECT_NEAR(u.extra.w, 0.5f, 1e-6);
  EXPECT_NEAR(u.extra.z, base * 1.425f, 1e-3);
  EXPECT_EQ(u.cursor.z, 0.25f);
  EXPECT_EQ(u.cursor.w, 0.75f);
}

TEST(Evaluate, CursorHidesAfterItsTime) {
  SceneInput in = plain_input();
  in.edit.cursor_hide_after_ms = 3000;
  in.cursor_samples = {{0, 0.3f, 0.4f}};
  in.time_ms = 5000;
  EXPECT_EQ(evaluate(in).has_cursor, 0);
  in.time_ms = 2000;
  const auto u = evaluate(in);
  EXPECT_EQ(u.has_cursor, 1);
  EXPECT_EQ(u.cursor.x, 0.3f);
  in.cursor_samples = {{3000, 0.3f, 0.4f}};  // nothing at or before t
  EXPECT_EQ(evaluate(in).has_cursor, 0);
}

TEST(Evaluate, AtMostEightOverlaysAndTextIsNotDrawn) {
  SceneInput in = plain_input();
  in.edit.overlay_layers.push_back(
      {100, 0, 1000, 0, OverlayMode::text, OverlayLayer::for_mode(OverlayMode::text)});
  for (uint64_t i = 0; i < 9; ++i) {
    OverlayLayer l = OverlayLayer::for_mode(OverlayMode::box);
    l.center = {0.1f * static_cast<float>(i + 1), 0.5f};
    in.edit.overlay_layers.push_back({i, 0, 1000, 0, OverlayMode::box, l});
  }
  const auto u = evaluate(in);
  EXPECT_EQ(u.overlay_count, 8);
  EXPECT_EQ(u.overlays[0].mode, 0);
  // The first box, not the text layer; the ninth box is dropped.
  for (size_t i : {0u, 7u}) {
    const auto b =
        overlay::layer_bounds(in.edit.overlay_layers[i + 1].layer, u.video_rect.z, u.video_rect.w);
    EXPECT_NEAR(u.overlays[i].geo.x, b.x + b.width / 2, 1e-3) << i;
  }
}

TEST(Evaluate, OverlayKindsAndLooks) {
  SceneInput in = plain_input();
  OverlayLayer arrow = OverlayLayer::for_mode(OverlayMode::arrow);
  arrow.content_mut().from = {0, 0};
  arrow.content_mut().to = {0.5f, 2};  // clamped to the card
  OverlayLayer mosaic = OverlayLayer::for_mode(OverlayMode::mosaic);
  mosaic.stroke_px = 100;
  OverlayLayer outline = OverlayLayer::for_mode(OverlayMode::outline);
  outline.shape = overlay::OverlayShape::rectangle;
  outline.round = 0;
  outline.dashed = true;
  in.edit.overlay_layers = {{1, 0, 10, 0, OverlayMode::arrow, arrow},
                            {2, 0, 10, 0, OverlayMode::mosaic, mosaic},
                            {3, 0, 10, 0, OverlayMode::outline, outline},
                            {4, 0, 10, 0, OverlayMode::highlight, OverlayLayer{}},
                            {5, 0, 10, 0, OverlayMode::pen, OverlayLayer{}}};
  const auto u = evaluate(in);
  ASSERT_EQ(u.overlay_count, 4);
  EXPECT_EQ(u.overlays[0].mode, 3);
  EXPECT_EQ(u.overlays[0].geo.z, 960);
  EXPECT_EQ(u.overlays[0].geo.w, 1080);
  EXPECT_EQ(u.overlays[1].mode, 4);
  EXPECT_EQ(u.overlays[1].look.y, 64);
  EXPECT_EQ(u.overlays[2].mode, 2);
  EXPECT_EQ(u.overlays[2].shape, 2);
  EXPECT_EQ(u.overlays[2].color.w, 1);  // dashed
  EXPECT_EQ(u.overlays[3].mode, 1);
}

TEST(Evaluate, TiltedPoseStagesAndPlacesTheCard) {
  SceneInput in = plain_input();
  transform3d::Transform3dSegment s;
  s.start_ms = 0;
  s.end_ms = 10000;
  s.from = s.to = {0.5f, 0.2f, 0.4f, 0, 0, 1};
  s.from_previous = false;
  in.edit.transform3d_keys = {s};
  in.time_ms = 5000;
  const auto u = evaluate(in);
  EXPECT_EQ(u.cinematic.w, 1);
  EXPECT_NEAR(u.cinematic.x, 0.5f, 1e-5);
  EXPECT_GT(u.extra.y, 0);  // the stage raised the shadow
  EXPECT_LT(u.video_rect.z, 1920 * 0.98f);
}

}  // namespace
}  // namespace vexil_app::scene
