#include "vexil_app/project/edit_decision.h"

#include <gtest/gtest.h>

#include "vexil_core/json/json.h"

namespace vexil_app::project {
namespace {

ZoomSegment segment(uint64_t start, uint64_t end, uint32_t rin, uint32_t rout) {
  ZoomSegment s;
  s.center_x = 0.25;
  s.center_y = 0.75;
  s.start_ms = start;
  s.end_ms = end;
  s.scale = 2.0;
  s.ramp_in_ms = rin;
  s.ramp_out_ms = rout;
  return s;
}

TEST(ZoomAtWith, SegmentBoundariesAndRamps) {
  const std::vector<ZoomSegment> one = {segment(1000, 5000, 500, 500)};
  struct Case {
    uint64_t t;
    ZoomEasing easing;
    ZoomView want;
  };
  const Case cases[] = {
      {900, ZoomEasing::SmoothStep, {0.5, 0.5, 1.0}},
      {5001, ZoomEasing::SmoothStep, {0.5, 0.5, 1.0}},
      {1000, ZoomEasing::SmoothStep, {0.5, 0.5, 1.0}},  // ramp starts at nothing
      {3000, ZoomEasing::SmoothStep, {0.25, 0.75, 2.0}},
      {1250, ZoomEasing::SmoothStep, {0.375, 0.625, 1.5}},
      {1250, ZoomEasing::SmootherStep, {0.375, 0.625, 1.5}},
      {1250, ZoomEasing::EaseOutCubic, {0.28125, 0.71875, 1.875}},
      {4750, ZoomEasing::SmoothStep, {0.375, 0.625, 1.5}},
      {5000, ZoomEasing::SmoothStep, {0.5, 0.5, 1.0}},  // fully out at the end
  };
  for (const Case& c : cases) {
    const ZoomView v = zoom_at_with(one, c.t, c.easing);
    EXPECT_NEAR(v.center_x, c.want.center_x, 1e-9) << c.t;
    EXPECT_NEAR(v.center_y, c.want.center_y, 1e-9) << c.t;
    EXPECT_NEAR(v.scale, c.want.scale, 1e-9) << c.t;
  }
}

TEST(ZoomAtWith, OverlongRampsShareTheSegment) {
  // 3000 + 1000 on 2000 ms: 1500 in, 500 out. Half way into the ramp in: scale 1.5.
  const std::vector<ZoomSegment> s = {segment(0, 2000, 3000, 1000)};
  EXPECT_NEAR(zoom_at_with(s, 750, ZoomEasing::SmoothStep).scale, 1.5, 1e-9);
  EXPECT_NEAR(zoom_at_with(s, 1500, ZoomEasing::SmoothStep).scale, 2.0, 1e-9);
  EXPECT_NEAR(zoom_at_with(s, 1750, ZoomEasing::SmoothStep).scale, 1.5, 1e-9);
}

TEST(ZoomAtWith, DisabledAndOverlappingSegments) {
  ZoomSegment off = segment(0, 5000, 0, 0);
  off.enabled = false;
  EXPECT_EQ(zoom_at_with(std::vector{off}, 2000, ZoomEasing::SmoothStep), ZoomView{});
  ZoomSegment later = segment(1000, 3000, 0, 0);
  later.scale = 3;
  const std::vector<ZoomSegment> both = {segment(0, 5000, 0, 0), later};
  EXPECT_EQ(zoom_at_with(both, 2000, ZoomEasing::SmoothStep).scale, 3);
  EXPECT_EQ(zoom_at_with(both, 4000, ZoomEasing::SmoothStep), ZoomView{});  // the later ended
}

TEST(SourceCrop, NormalisingAndMapping) {
  const SourceCrop wide = SourceCrop{0.6f, 0, 0.6f, 0}.normalized();
  EXPECT_NEAR(wide.left, 0.46f, 1e-6);
  EXPECT_NEAR(wide.right, 0.46f, 1e-6);
  EXPECT_NEAR(SourceCrop({0.6f, 0, 0.6f, 0}).span_x(), 0.08f, 1e-6);

  const UvRect whole = SourceCrop{0.1f, 0.2f, 0.1f, 0.2f}.map_local_uv({0, 0, 1, 1});
  EXPECT_NEAR(whole.x, 0.1f, 1e-6);
  EXPECT_NEAR(whole.y, 0.2f, 1e-6);
  EXPECT_NEAR(whole.w, 0.8f, 1e-6);
  EXPECT_NEAR(whole.h, 0.6f, 1e-6);

  const ZoomView v{0.3, 0.7, 2};
  EXPECT_EQ(SourceCrop{}.remap_viewport(v), v);
  const SourceCrop sides{0.25f, 0, 0.25f, 0};
  EXPECT_NEAR(sides.remap_viewport({0.5, 0.5, 2}).center_x, 0.5, 1e-6);
  EXPECT_NEAR(sides.remap_viewport({0.2, 0.5, 2}).center_x, 0.0, 1e-6);
  EXPECT_EQ(sides.remap_viewport({0.2, 0.5, 2}).scale, 2);
}

TEST(EditDecision, DefaultsAndCorners) {
  const EditDecision e;
  EXPECT_EQ(e.background.color, "#1C1C1E");
  EXPECT_EQ(e.background.color2, "#3A2A6A");
  EXPECT_EQ(e.cursor_color, "#8B7CF6");
  EXPECT_EQ(e.zoom_easing, ZoomEasing::SmoothStep);
  EXPECT_FALSE(e.captions.enabled);
  EXPECT_EQ(e.keystrokes.hold_ms, 600u);
  EXPECT_EQ(e.keystrokes.font_family, "SF Pro");
  EXPECT_EQ(e.camera_corner, CameraCorner::BottomRight);
  EXPECT_EQ(e.camera_shape, CameraShape::Default);
  EXPECT_EQ(e.keystrokes.position, KeystrokePosition::BottomCentre);
  EXPECT_EQ(corner_anchor(CameraCorner::BottomRight), CameraAnchor::BottomRight);
  EXPECT_EQ(corner_anchor(CameraCorner::BottomLeft), CameraAnchor::BottomLeft);
  EXPECT_EQ(corner_anchor(CameraCorner::TopRight), CameraAnchor::TopRight);
  EXPECT_EQ(corner_anchor(CameraCorner::TopLeft), CameraAnchor::TopLeft);
  EXPECT_EQ(corner_anchor(static_cast<CameraCorner>(4)), std::nullopt);
}

TEST(EditDecision, StoredRecordsReadBack) {
  ZoomSegment z = segment(10, 20000000000ull, 300, 400);
  z.include = false;
  auto text = vexil_core::json::to_json(z);
  ASSERT_TRUE(text);
  auto back = vexil_core::json::from_json<ZoomSegment>(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, z);

  const SourceCrop crop{0.1f, 0.2f, 0.3f, 0.125f};
  auto crop_back = vexil_core::json::from_json<SourceCrop>(*vexil_core::json::to_json(crop));
  ASSERT_TRUE(crop_back);
  EXPECT_EQ(*crop_back, crop);
  EXPECT_FALSE(vexil_core::json::from_json<ZoomSegment>(R"({"start_ms": 1})"));
}

}  // namespace
}  // namespace vexil_app::project
