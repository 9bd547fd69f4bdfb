#include "vexil_app/transform3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexil_app::transform3d {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

float smoothstep01(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3 - 2 * u);
}

float sign_of(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

CinematicPose lerp_pose(const CinematicPose& a, const CinematicPose& b, float k) {
  return {a.yaw + (b.yaw - a.yaw) * k,
          a.pitch + (b.pitch - a.pitch) * k,
          a.perspective + (b.perspective - a.perspective) * k,
          a.offset_x + (b.offset_x - a.offset_x) * k,
          a.offset_y + (b.offset_y - a.offset_y) * k,
          a.scale + (b.scale - a.scale) * k};
}

CinematicPose with_wobble(CinematicPose pose, const Transform3dSegment& seg, uint64_t t_ms) {
  if (!seg.wobble) return pose;
  const float w = std::clamp(seg.amplitude, 0.2f, 1.0f);
  const float phi = 2 * PI * static_cast<float>(static_cast<double>(t_ms) / 3200.0);
  pose.yaw += 0.016f * w * std::sin(phi);
  pose.pitch += 0.01f * w * std::sin(phi + 1.15f);
  pose.perspective =
      std::clamp(pose.perspective + 0.018f * w * (0.5f + 0.5f * std::sin(phi / 2)), 0.0f, 1.0f);
  return pose;
}

uint64_t segment_end(const Transform3dSegment& s) { return std::max(s.end_ms, s.start_ms + 1); }

uint32_t settle_ms(const CinematicPose& pose) {
  return 360 + static_cast<uint32_t>(std::floor(540 * pose_intensity(pose)));
}

}  // namespace

bool CinematicPose::tilted() const {
  return perspective > 0.001f || std::abs(yaw) > 0.001f || std::abs(pitch) > 0.001f;
}

bool CinematicPose::active() const {
  return tilted() || std::abs(offset_x) > 0.001f || std::abs(offset_y) > 0.001f ||
         std::abs(scale - 1) > 0.001f;
}

CinematicPose clamp_pose(CinematicPose p) {
  p.yaw = std::clamp(p.yaw, -0.9f, 0.9f);
  p.pitch = std::clamp(p.pitch, -0.5f, 0.5f);
  p.perspective = std::clamp(p.perspective, 0.0f, 0.7f);
  p.offset_x = std::clamp(p.offset_x, -0.35f, 0.35f);
  p.offset_y = std::clamp(p.offset_y, -0.35f, 0.35f);
  p.scale = std::clamp(p.scale, 0.55f, 1.35f);
  return p;
}

float pose_intensity(const CinematicPose& p) {
  const float yaw = std::min(std::abs(p.yaw) / 0.9f, 1.0f);
  const float pitch = std::min(2 * std::abs(p.pitch), 1.0f);
  return std::clamp((p.perspective / 0.7f + yaw + pitch) / 3, 0.0f, 1.0f);
}

float ease(PoseEasing easing, float p) {
  switch (easing) {
    case PoseEasing::SmoothStep:
      return p * p * (3 - 2 * p);
    case PoseEasing::EaseOut:
      return 1 - (1 - p) * (1 - p);
    case PoseEasing::Spring:
      return std::min((1 - std::exp(-6.5f * p)) * (1 + 0.1f * std::sin(1.35f * PI * p)), 1.12f);
    case PoseEasing::Linear:
    default:
      return p;
  }
}

CinematicPose settle_pose_at(std::span<const Transform3dSegment> segments, uint64_t t_ms) {
  const Transform3dSegment* last = nullptr;
  for (const auto& s : segments) {
    if (s.end_ms <= t_ms && (!last || s.end_ms >= last->end_ms)) last = &s;
  }
  if (!last) return {};
  const CinematicPose left = with_wobble(clamp_pose(last->to), *last, t_ms);
  const double elapsed = static_cast<double>(t_ms - last->end_ms);
  const float u = smoothstep01(static_cast<float>(elapsed / settle_ms(clamp_pose(last->to))));
  CinematicPose p = left;
  p.yaw *= 1 - u;
  p.pitch *= 1 - u;
  p.offset_x *= 1 - u;
  p.offset_y *= 1 - u;
  p.perspective *= 1 - u;
  p.scale = left.scale + (1 - left.scale) * u;
  return p;
}

CinematicPose transform3d_pose_at(std::span<const Transform3dSegment> segments, uint64_t t_ms) {
  const Transform3dSegment* seg = nullptr;
  for (const auto& s : segments) {
    if (s.start_ms <= t_ms && t_ms < segment_end(s)) {
      seg = &s;
      break;
    }
  }
  if (!seg) return settle_pose_at(segments, t_ms);
  const CinematicPose start =
      seg->from_previous ? settle_pose_at(segments, seg->start_ms) : clamp_pose(seg->from);
  const CinematicPose target = clamp_pose(seg->to);
  const double span = static_cast<double>(segment_end(*seg) - seg->start_ms);
  const float raw =
      static_cast<float>(std::min(static_cast<double>(t_ms - seg->start_ms) / span, 1.0));
  const float p = std::clamp(ease(seg->easing, raw), 0.0f, 1.0f);
  const float s = std::sin(PI * p);
  const float a = std::clamp(seg->amplitude, 0.25f, 1.0f);
  auto eased = [&](float from, float to, float q) {
    return from + (to - from) * std::clamp(q, 0.0f, 1.0f);
  };
  CinematicPose v = lerp_pose(start, target, p);
  const bool near_zero_yaw = std::abs(start.yaw) < 0.16f;
  switch (seg->style) {
    case 0:
      v.perspective = eased(start.perspective, target.perspective, std::pow(p, 1.45f));
      v.pitch += 0.035f * a * s;
      v.scale = eased(start.scale, target.scale, std::pow(p, 1.2f));
      break;
    case 1:
      v.perspective = eased(start.perspective, target.perspective, std::pow(p, 0.62f));
      v.yaw = eased(start.yaw, target.yaw, std::pow(p, 1.25f));
      v.scale = eased(start.scale, target.scale, std::pow(p, 0.7f));
      break;
    case 2:
      v.offset_y += 0.018f * a * s;
      break;
    case 3:
      if (near_zero_yaw) {
        v.yaw -= sign_of(target.yaw) * std::max(0.58f * a, 0.85f * std::abs(target.yaw)) * s;
      }
      v.perspective = std::min(v.perspective + 0.11f * a * s, 0.7f);
      v.pitch += 0.09f * a * s;
      break;
    case 4:
      v.yaw += sign_of(target.yaw - start.yaw) * 0.1f * a * s * (1 - p);
      v.perspective = eased(start.perspective, target.perspective, std::pow(p, 0.72f));
      break;
    case 5: {
      const float middle = 0.5f * (start.perspective + target.perspective);
      v.perspective += (middle - v.perspective) * 0.85f * s;
      v.pitch += 0.14f * a * s;
      if (near_zero_yaw) {
        v.yaw -= sign_of(target.yaw) * std::max(0.46f * a, 0.75f * std::abs(target.yaw)) * s;
      }
      break;
    }
    case 6:
      v.pitch = eased(start.pitch, target.pitch, std::pow(p, 0.7f));
      v.perspective = std::min(v.perspective + 0.05f * a * s, 0.7f);
      break;
    case 7: {
      const float middle = 0.5f * (start.perspective + target.perspective);
      v.perspective = std::max(middle, v.perspective * (1 - 0.08f * s));
      if (std::abs(start.yaw) < 0.12f) v.yaw -= 0.16f * a * sign_of(target.yaw) * s;
      break;
    }
    case 8: {
      const float q = std::sqrt(p);
      v.yaw = eased(start.yaw, target.yaw, q);
      v.pitch = eased(start.pitch, target.pitch, q);
      v.perspective = eased(start.perspective, target.perspective, q);
      break;
    }
    default:
      break;
  }
  v = with_wobble(clamp_pose(v), *seg, t_ms);
  if (seg->from_previous) return v;
  const CinematicPose settled = settle_pose_at(segments, t_ms);
  const double fade = std::max<double>(
      std::min<double>(static_cast<double>(seg->end_ms - std::min(seg->end_ms, seg->start_ms)) / 2,
                       settle_ms(clamp_pose(seg->from))),
      1.0);
  const float u = smoothstep01(
      static_cast<float>(std::min(static_cast<double>(t_ms - seg->start_ms) / fade, 1.0)));
  CinematicPose out = lerp_pose(settled, v, u);
  out.perspective = std::clamp(out.perspective, 0.0f, 1.0f);
  return out;
}

}  // namespace vexil_app::transform3d
