// The arrangement of screen and camera over time: layout keys of an edit decision (picture in
// picture, split, camera only, screen only) and the blended rectangles at a moment.
#pragma once

#include <cstdint>
#include <span>

#include "vexil_core/json/record.h"

namespace vexil_app::camera_layout {

// x, y, width, height in output pixels.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class LayoutMode : uint8_t { PictureInPicture = 0, Split = 1, CameraOnly = 2, ScreenOnly = 3 };

// One entry of `camera_layout_keys`: runs while start <= t < max(end, start + 1).
struct CameraLayoutKey {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  uint32_t enter_ms = 0;
  uint32_t exit_ms = 0;
  uint8_t mode = 0;
  uint8_t variant = 0;  // split: 0 camera left, 1 right, 2 on top, 3 below
  uint8_t easing = 0;   // as transform3d::PoseEasing

  friend bool operator==(const CameraLayoutKey&, const CameraLayoutKey&) = default;
};

struct LayoutPose {
  Rect screen;
  Rect camera;
  float screen_opacity = 1;
  float camera_opacity = 1;
  friend bool operator==(const LayoutPose&, const LayoutPose&) = default;
};

struct LayoutBlend {
  uint8_t from_mode = 0, from_variant = 0;
  uint8_t to_mode = 0, to_variant = 0;
  float blend = 1;  // may pass 1 with the spring easing
};

LayoutBlend layout_blend_at(std::span<const CameraLayoutKey> keys, uint64_t t_ms,
                            uint8_t default_mode, uint8_t default_variant);
LayoutPose layout_pose(uint8_t mode, uint8_t variant, Rect screen, Rect camera, float out_w,
                       float out_h);
LayoutPose layout_pose_at(std::span<const CameraLayoutKey> keys, uint64_t t_ms,
                          uint8_t default_mode, uint8_t default_variant, Rect screen, Rect camera,
                          float out_w, float out_h);

constexpr auto json_record(vexil_core::json::Tag<CameraLayoutKey>) {
  using namespace vexil_core::json;
  using R = CameraLayoutKey;
  return record<R>("CameraLayoutKey", required("start_ms", &R::start_ms),
                   required("end_ms", &R::end_ms), field("enter_ms", &R::enter_ms),
                   field("exit_ms", &R::exit_ms), field("mode", &R::mode),
                   field("variant", &R::variant), field("easing", &R::easing));
}

}  // namespace vexil_app::camera_layout
