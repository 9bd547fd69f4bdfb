#include "vexil_app/camera_layout.h"

#include <algorithm>
#include <cmath>

namespace vexil_app::camera_layout {

namespace {

uint64_t key_end(const CameraLayoutKey& k) { return std::max(k.end_ms, k.start_ms + 1); }

float aspect_of(const Rect& r) {
  if (r.w > 2 && r.h > 2) return std::max(r.w / r.h, 0.05f);
  return 16.0f / 9.0f;
}

Rect collapsed(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2, 0, 0}; }

Rect mix_rect(const Rect& a, const Rect& b, float k) {
  return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.w + (b.w - a.w) * k,
          a.h + (b.h - a.h) * k};
}

}  // namespace

LayoutBlend layout_blend_at(std::span<const CameraLayoutKey> keys, uint64_t t, LayoutMode mode,
                            SplitVariant variant) {
  const LayoutBlend neutral{mode, variant, mode, variant, 1};
  const CameraLayoutKey* cur = nullptr;
  for (const auto& k : keys) {
    if (k.start_ms <= t && t < key_end(k)) {
      cur = &k;
      break;
    }
  }
  if (!cur) return neutral;
  const uint64_t end = key_end(*cur);
  LayoutMode before_mode = mode, after_mode = mode;
  SplitVariant before_variant = variant, after_variant = variant;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if (&*it != cur && it->end_ms <= cur->start_ms) {
      before_mode = it->mode;
      before_variant = it->variant;
      break;
    }
  }
  bool next_at_end = false;
  for (const auto& k : keys) {
    if (&k != cur && k.start_ms >= end) {
      after_mode = k.mode;
      after_variant = k.variant;
      break;
    }
  }
  for (const auto& k : keys) next_at_end = next_at_end || (&k != cur && k.start_ms == end);
  const uint64_t enter_end = std::min(cur->start_ms + cur->enter_ms, end);
  if (cur->enter_ms > 0 && t < enter_end) {
    const float p = std::min(static_cast<float>(t - cur->start_ms) / cur->enter_ms, 1.0f);
    return {before_mode, before_variant, cur->mode, cur->variant,
            transform3d::ease(cur->easing, p)};
  }
  const uint64_t exit_start = std::max(end - std::min<uint64_t>(cur->exit_ms, end), enter_end);
  if (cur->exit_ms > 0 && t >= exit_start && !next_at_end) {
    const float p = std::min(static_cast<float>(t - exit_start) / cur->exit_ms, 1.0f);
    return {cur->mode, cur->variant, after_mode, after_variant, transform3d::ease(cur->easing, p)};
  }
  return {cur->mode, cur->variant, cur->mode, cur->variant, 1};
}

LayoutPose layout_pose(LayoutMode mode, SplitVariant variant, Rect screen, Rect camera, float W,
                       float H) {
  switch (mode) {
    case LayoutMode::PictureInPicture:
      return {screen, camera, 1, 1};
    case LayoutMode::Split: {
      const float g = std::clamp(0.045f * std::min(W, H), 12.0f, 48.0f);
      const float aw = std::max(W - 2 * g, 8.0f);
      const float ah = std::max(H - 2 * g, 8.0f);
      const float sa = aspect_of(screen);
      const float ca = aspect_of(camera);
      LayoutPose pose;
      const bool camera_left = variant == SplitVariant::CameraLeft;
      const bool camera_above = variant == SplitVariant::CameraAbove;
      if (camera_left || variant == SplitVariant::CameraRight) {
        const float h = std::min(ah, aw / (sa + ca));
        const float total = h * (sa + ca);
        const float x0 = (W - total) / 2;
        const float y = (H - h) / 2;
        const Rect cam{camera_left ? x0 : x0 + h * sa, y, h * ca, h};
        const Rect scr{camera_left ? x0 + h * ca : x0, y, h * sa, h};
        pose = {scr, cam, 1, 1};
      } else {
        const float combined = 1 / (1 / ca + 1 / sa);
        const float w = std::min(aw, ah * combined);
        const float total = w / ca + w / sa;
        const float x = (W - w) / 2;
        const float y0 = (H - total) / 2;
        const Rect cam{x, camera_above ? y0 : y0 + w / sa, w, w / ca};
        const Rect scr{x, camera_above ? y0 + w / ca : y0, w, w / sa};
        pose = {scr, cam, 1, 1};
      }
      return pose;
    }
    case LayoutMode::CameraOnly:
      return {collapsed(screen), {0, 0, W, H}, 0, 1};
    default:
      return {screen, collapsed(camera), 1, 0};
  }
}

LayoutPose layout_pose_at(std::span<const CameraLayoutKey> keys, uint64_t t, LayoutMode mode,
                          SplitVariant variant, Rect screen, Rect camera, float W, float H) {
  const LayoutBlend b = layout_blend_at(keys, t, mode, variant);
  const LayoutPose to = layout_pose(b.to_mode, b.to_variant, screen, camera, W, H);
  // A spring blend past 1 still mixes, so the rectangles overshoot; only a blend at 1 is the end.
  const bool at_end = b.blend >= 0.999f && b.blend <= 1.001f;
  if ((b.from_mode == b.to_mode && b.from_variant == b.to_variant) || at_end) return to;
  const LayoutPose from = layout_pose(b.from_mode, b.from_variant, screen, camera, W, H);
  if (b.blend <= 0.001f) return from;
  const float k = std::min(b.blend, 1.12f);
  const float o = std::min(b.blend, 1.0f);
  return {mix_rect(from.screen, to.screen, k), mix_rect(from.camera, to.camera, k),
          from.screen_opacity + (to.screen_opacity - from.screen_opacity) * o,
          from.camera_opacity + (to.camera_opacity - from.camera_opacity) * o};
}

}  // namespace vexil_app::camera_layout
