// Card poses and camera layouts over time.
#include "vexil_app/transform3d.h"

#include <gtest/gtest.h>

#include "vexil_app/camera_layout.h"
#include "vexil_core/json/json.h"

namespace vexil_app {
namespace {

using camera_layout::CameraLayoutKey;
using camera_layout::LayoutMode;
using camera_layout::Rect;
using camera_layout::SplitVariant;
using transform3d::CinematicPose;
using transform3d::PoseEasing;
using transform3d::Transform3dSegment;

constexpr LayoutMode kPip = LayoutMode::PictureInPicture;
constexpr SplitVariant kLeft = SplitVariant::CameraLeft;

void expect_pose_near(const CinematicPose& got, const CinematicPose& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.yaw, want.yaw, tol);
  EXPECT_NEAR(got.pitch, want.pitch, tol);
  EXPECT_NEAR(got.perspective, want.perspective, tol);
  EXPECT_NEAR(got.offset_x, want.offset_x, tol);
  EXPECT_NEAR(got.offset_y, want.offset_y, tol);
  EXPECT_NEAR(got.scale, want.scale, tol);
}

TEST(Transform3d, NoSegmentsIsNeutral) {
  for (uint64_t t : {0ull, 1000ull, 1ull << 40}) {
    EXPECT_EQ(transform3d::transform3d_pose_at({}, t), CinematicPose{});
  }
}

TEST(Transform3d, PlainSegmentInterpolatesFromThePreviousPose) {
  Transform3dSegment first;
  first.start_ms = 0;
  first.end_ms = 1000;
  first.to = {0.4f, 0.2f, 0.3f, 0.1f, -0.1f, 1.2f};
  Transform3dSegment second;
  second.start_ms = 1000;
  second.end_ms = 2000;
  second.style = 9;
  second.easing = PoseEasing::Linear;
  second.from_previous = true;
  second.to = {-0.4f, 0, 0.5f, 0, 0.2f, 0.8f};
  const std::vector<Transform3dSegment> segs = {first, second};
  const CinematicPose left = transform3d::settle_pose_at(segs, 1000);
  expect_pose_near(left, first.to);  // nothing settled yet at the end itself
  struct Case {
    uint64_t t;
    float k;
  };
  for (Case c : {Case{1000, 0}, Case{1500, 0.5f}, Case{1999, 0.999f}}) {
    const CinematicPose want{left.yaw + (second.to.yaw - left.yaw) * c.k,
                             left.pitch + (second.to.pitch - left.pitch) * c.k,
                             left.perspective + (second.to.perspective - left.perspective) * c.k,
                             left.offset_x + (second.to.offset_x - left.offset_x) * c.k,
                             left.offset_y + (second.to.offset_y - left.offset_y) * c.k,
                             left.scale + (second.to.scale - left.scale) * c.k};
    expect_pose_near(transform3d::transform3d_pose_at(segs, c.t), want, 1e-4f);
  }
}

TEST(Transform3d, SettlesBackAfterTheLastSegment) {
  Transform3dSegment s;
  s.start_ms = 0;
  s.end_ms = 1000;
  s.to.yaw = 0.45f;  // intensity 1/6: settles over 360 + 90 = 450 ms
  const std::vector<Transform3dSegment> segs = {s};
  const float at200 = transform3d::transform3d_pose_at(segs, 1200).yaw;
  EXPECT_GT(at200, 0.0f);
  EXPECT_LT(at200, 0.45f);
  EXPECT_NEAR(transform3d::transform3d_pose_at(segs, 1449).yaw, 0.0f, 1e-4f);
  EXPECT_EQ(transform3d::transform3d_pose_at(segs, 1450), CinematicPose{});
}

TEST(Transform3d, ValuesAreClampedAndPoseFlags) {
  const CinematicPose wild = transform3d::clamp_pose({3, -3, 2, 1, -1, 5});
  expect_pose_near(wild, {0.9f, -0.5f, 0.7f, 0.35f, -0.35f, 1.35f});
  EXPECT_FLOAT_EQ(transform3d::pose_intensity({3, 0, 0, 0, 0, 1}), 1.0f / 3);
  EXPECT_FALSE(CinematicPose{}.active());
  EXPECT_TRUE((CinematicPose{0, 0, 0, 0, 0.1f, 1}.active()));
  EXPECT_FALSE((CinematicPose{0, 0, 0, 0, 0.1f, 1}.tilted()));
  EXPECT_NEAR(transform3d::ease(PoseEasing::Spring, 1.0f), 1.0f, 0.12f);
}

TEST(Transform3d, StoredSegmentReadsBack) {
  Transform3dSegment s;
  s.start_ms = 5;
  s.end_ms = 900;
  s.from = {0.1f, 0.2f, 0.3f, 0, 0, 1};
  s.to = {-0.5f, 0, 0.7f, 0.25f, 0, 1.25f};
  s.style = 3;
  s.easing = PoseEasing::EaseOut;
  s.wobble = true;
  const std::string text = *vexil_core::json::to_json(s);
  EXPECT_NE(text.find("\"style\": 3,\n  \"easing\": 2,\n"), std::string::npos) << text;
  auto back = vexil_core::json::from_json<Transform3dSegment>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);

  CameraLayoutKey k{
      100, 900, 300, 200, LayoutMode::Split, SplitVariant::CameraBelow, PoseEasing::Spring};
  const std::string key_text = *vexil_core::json::to_json(k);
  EXPECT_NE(key_text.find("\"mode\": 1,\n  \"variant\": 3,\n  \"easing\": 3\n"), std::string::npos)
      << key_text;
  auto key_back = vexil_core::json::from_json<CameraLayoutKey>(key_text);
  ASSERT_TRUE(key_back);
  EXPECT_EQ(*key_back, k);
}

TEST(Transform3d, UnnamedStoredCodesSurviveALoadAndASave) {
  // Codes this version has no name for are kept as they are and act as the documented fallback.
  const std::string key_text =
      "{\n  \"start_ms\": 0,\n  \"end_ms\": 10,\n  \"enter_ms\": 0,\n  \"exit_ms\": 0,\n"
      "  \"mode\": 9,\n  \"variant\": 200,\n  \"easing\": 7\n}";
  auto key = vexil_core::json::from_json<CameraLayoutKey>(key_text);
  ASSERT_TRUE(key);
  EXPECT_EQ(*vexil_core::json::to_json(*key), key_text);
  const Rect screen{100, 100, 800, 450};
  const Rect camera{1000, 500, 200, 150};
  EXPECT_EQ(camera_layout::layout_pose(key->mode, key->variant, screen, camera, 1280, 720),
            camera_layout::layout_pose(LayoutMode::ScreenOnly, SplitVariant::CameraLeft, screen,
                                       camera, 1280, 720));
  const auto stacked = [&](SplitVariant v) {
    return camera_layout::layout_pose(LayoutMode::Split, v, screen, camera, 1280, 720);
  };
  EXPECT_EQ(stacked(key->variant), stacked(SplitVariant::CameraBelow));
  EXPECT_FLOAT_EQ(transform3d::ease(key->easing, 0.3f), 0.3f);

  auto segment = vexil_core::json::from_json<Transform3dSegment>(
      R"({"start_ms":0,"end_ms":10,"style":9,"easing":255})");
  ASSERT_TRUE(segment);
  EXPECT_EQ(static_cast<int>(segment->easing), 255);
  EXPECT_FALSE(vexil_core::json::from_json<Transform3dSegment>(
      R"({"start_ms":0,"end_ms":10,"easing":256})"));  // a byte, as before
}

TEST(CameraLayout, SplitSideBySide) {
  const Rect screen{0, 0, 1600, 900};
  const Rect camera{0, 0, 400, 400};
  const auto pose = camera_layout::layout_pose(LayoutMode::Split, SplitVariant::CameraLeft, screen,
                                               camera, 1920, 1080);
  const float h = 1824 / (16.0f / 9.0f + 1);
  EXPECT_NEAR(pose.screen.h, h, 0.01f);
  EXPECT_NEAR(pose.camera.h, h, 0.01f);
  EXPECT_NEAR(pose.camera.y, (1080 - h) / 2, 0.01f);
  EXPECT_NEAR(pose.camera.x + pose.camera.w, pose.screen.x, 0.01f);  // camera left, touching
  EXPECT_NEAR(pose.camera.x, 48, 0.01f);
}

TEST(CameraLayout, OtherModesAndBlends) {
  const Rect screen{100, 100, 800, 450};
  const Rect camera{1000, 500, 200, 150};
  const auto only_camera = camera_layout::layout_pose(
      LayoutMode::CameraOnly, SplitVariant::CameraLeft, screen, camera, 1280, 720);
  EXPECT_EQ(only_camera.camera, (Rect{0, 0, 1280, 720}));
  EXPECT_EQ(only_camera.screen, (Rect{500, 325, 0, 0}));
  EXPECT_EQ(only_camera.screen_opacity, 0);
  const auto only_screen = camera_layout::layout_pose(
      LayoutMode::ScreenOnly, SplitVariant::CameraLeft, screen, camera, 1280, 720);
  EXPECT_EQ(only_screen.camera_opacity, 0);

  // Enter 300 ms with the spring: the camera overshoots its target by up to 12 % of the move.
  const std::vector<CameraLayoutKey> keys = {
      {1000, 5000, 300, 0, LayoutMode::CameraOnly, SplitVariant::CameraLeft, PoseEasing::Spring}};
  float largest = 0;
  for (uint64_t t = 1000; t < 1300; t += 5) {
    const auto p = camera_layout::layout_pose_at(keys, t, kPip, kLeft, screen, camera, 1280, 720);
    largest = std::max(largest, p.camera.w);
  }
  EXPECT_GT(largest, 1280.0f);
  EXPECT_LE(largest, 200 + (1280 - 200) * 1.12f + 0.01f);
  const auto settled =
      camera_layout::layout_pose_at(keys, 3000, kPip, kLeft, screen, camera, 1280, 720);
  EXPECT_EQ(settled.camera, (Rect{0, 0, 1280, 720}));
  const auto outside =
      camera_layout::layout_pose_at(keys, 6000, kPip, kLeft, screen, camera, 1280, 720);
  EXPECT_EQ(outside.camera, camera);
}

}  // namespace
}  // namespace vexil_app
