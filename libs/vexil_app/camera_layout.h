// The arrangement of screen and camera over time: layout keys of an edit decision (picture in
// picture, split, camera only, screen only) and the blended rectangles at a moment.
#pragma once

#include <cstdint>
#include <span>

#include "vexil_app/transform3d.h"
#include "vexil_core/json/record.h"

namespace vexil_app::camera_layout {

// x, y, width, height in output pixels.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A code above ScreenOnly lays out as ScreenOnly.
enum class LayoutMode : uint8_t { PictureInPicture = 0, Split = 1, CameraOnly = 2, ScreenOnly = 3 };

// Where the camera sits in a split; a code above CameraBelow stacks like CameraBelow.
enum class SplitVariant : uint8_t {
  CameraLeft = 0,
  CameraRight = 1,
  CameraAbove = 2,
  CameraBelow = 3
};

// One entry of `camera_layout_keys`: runs while start <= t < max(end, start + 1).
struct CameraLayoutKey {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  uint32_t enter_ms = 0;
  uint32_t exit_ms = 0;
  LayoutMode mode = LayoutMode::PictureInPicture;
  SplitVariant variant = SplitVariant::CameraLeft;  // read in a split only
  transform3d::PoseEasing easing = transform3d::PoseEasing::Linear;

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
  LayoutMode from_mode = LayoutMode::PictureInPicture;
  SplitVariant from_variant = SplitVariant::CameraLeft;
  LayoutMode to_mode = LayoutMode::PictureInPicture;
  SplitVariant to_variant = SplitVariant::CameraLeft;
  float blend = 1;  // may pass 1 with the spring easing
};

LayoutBlend layout_blend_at(std::span<const CameraLayoutKey> keys, uint64_t t_ms,
                            LayoutMode default_mode, SplitVariant default_variant);
LayoutPose layout_pose(LayoutMode mode, SplitVariant variant, Rect screen, Rect camera, float out_w,
                       float out_h);
LayoutPose layout_pose_at(std::span<const CameraLayoutKey> keys, uint64_t t_ms,
                          LayoutMode default_mode, SplitVariant default_variant, Rect screen,
                          Rect camera, float out_w, float out_h);

constexpr auto json_record(vexil_core::json::Tag<CameraLayoutKey>) {
  using namespace vexil_core::json;
  using R = CameraLayoutKey;
  return record<R>("CameraLayoutKey", required("start_ms", &R::start_ms),
                   required("end_ms", &R::end_ms), field("enter_ms", &R::enter_ms),
                   field("exit_ms", &R::exit_ms),
                   field<EnumNumberCodec<LayoutMode>>("mode", &R::mode),
                   field<EnumNumberCodec<SplitVariant>>("variant", &R::variant),
                   field<EnumNumberCodec<transform3d::PoseEasing>>("easing", &R::easing));
}

}  // namespace vexil_app::camera_layout
