// The 3D pose of the screen card over time: keyframe segments of an edit decision, evaluated at
// a moment with their motion style, easing, settling back to neutral and the idle sway.
#pragma once

#include <cstdint>
#include <span>

#include "vexil_core/json/record.h"

namespace vexil_app::transform3d {

// Yaw and pitch in radians, perspective 0..1, offsets as fractions of the output size.
struct CinematicPose {
  float yaw = 0;
  float pitch = 0;
  float perspective = 0;
  float offset_x = 0;
  float offset_y = 0;
  float scale = 1;

  bool tilted() const;  // perspective, |yaw| or |pitch| above 0.001
  bool active() const;  // tilted, or an offset or |scale - 1| above 0.001
  friend bool operator==(const CinematicPose&, const CinematicPose&) = default;
};

enum class PoseEasing : uint8_t { Linear = 0, SmoothStep = 1, EaseOut = 2, Spring = 3 };

// One segment of `transform3d_keys`: runs while start <= t < max(end, start + 1).
struct Transform3dSegment {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  CinematicPose from;
  CinematicPose to;
  float amplitude = 0.5f;
  uint8_t style = 9;  // the motion style: 0..8 each add their own motion, 9 (and above) none
  PoseEasing easing = PoseEasing::Linear;
  bool from_previous = false;
  bool wobble = false;

  friend bool operator==(const Transform3dSegment&, const Transform3dSegment&) = default;
};

// Each value clamped: yaw ±0.9, pitch ±0.5, perspective 0..0.7, offsets ±0.35, scale 0.55..1.35.
CinematicPose clamp_pose(CinematicPose pose);
// (perspective / 0.7 + |yaw| / 0.9 + 2 |pitch|) / 3 within 0..1, each term at most 1.
float pose_intensity(const CinematicPose& pose);
// Easing of p in 0..1 (the spring may reach 1.12); a code without a name is linear.
float ease(PoseEasing easing, float p);

// The pose the segments ending at or before t leave, easing back to neutral.
CinematicPose settle_pose_at(std::span<const Transform3dSegment> segments, uint64_t t_ms);
// The pose at t.
CinematicPose transform3d_pose_at(std::span<const Transform3dSegment> segments, uint64_t t_ms);

constexpr auto json_record(vexil_core::json::Tag<CinematicPose>) {
  using namespace vexil_core::json;
  using R = CinematicPose;
  return record<R>("CinematicPose", field("yaw", &R::yaw), field("pitch", &R::pitch),
                   field("perspective", &R::perspective), field("offset_x", &R::offset_x),
                   field("offset_y", &R::offset_y), field("scale", &R::scale));
}

constexpr auto json_record(vexil_core::json::Tag<Transform3dSegment>) {
  using namespace vexil_core::json;
  using R = Transform3dSegment;
  return record<R>("Transform3dSegment", required("start_ms", &R::start_ms),
                   required("end_ms", &R::end_ms), field("from", &R::from), field("to", &R::to),
                   field("amplitude", &R::amplitude), field("style", &R::style),
                   field<EnumNumberCodec<PoseEasing>>("easing", &R::easing),
                   field("from_previous", &R::from_previous), field("wobble", &R::wobble));
}

}  // namespace vexil_app::transform3d
