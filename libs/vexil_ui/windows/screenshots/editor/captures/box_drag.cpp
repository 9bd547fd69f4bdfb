#include "vexil_ui/windows/screenshots/editor/captures/box_drag.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::editor::captures {

namespace {

constexpr float kRadToDeg = 57.29578f;

float side(uint32_t v) { return float(std::max<uint32_t>(v, 1)); }

Point centre(const BoxPose& box) {
  const float s = shown_box_scale(box.scale);
  return {box.x + s * side(box.width) / 2, box.y + s * side(box.height) / 2};
}

}  // namespace

float shown_box_scale(float scale) { return std::isfinite(scale) ? std::max(scale, 0.05f) : 0.05f; }

float wrap_degrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180) a -= 360;
  if (a < -180) a += 360;
  return a;
}

Point box_anchor(const BoxPose& box, BoxHandle handle) {
  const float s = shown_box_scale(box.scale);
  const float bw = std::max(s * side(box.width), 1.0f), bh = std::max(s * side(box.height), 1.0f);
  const float x = box.x, y = box.y;
  switch (handle) {
    case BoxHandle::top_left:
      return {x + bw, y + bh};
    case BoxHandle::top_right:
      return {x, y + bh};
    case BoxHandle::bottom_left:
      return {x + bw, y};
    case BoxHandle::bottom_right:
      return {x, y};
    case BoxHandle::top:
      return {x + bw / 2, y + bh};
    case BoxHandle::bottom:
      return {x + bw / 2, y};
    case BoxHandle::right:
      return {x, y + bh / 2};
    case BoxHandle::left:
      return {x + bw, y + bh / 2};
  }
  return {x, y};
}

BoxPose moved_box(const BoxPose& before, Point start, Point current, float W, float H) {
  BoxPose b = before;
  b.x = before.x + (current.x - start.x) * W;
  b.y = before.y + (current.y - start.y) * H;
  return b;
}

BoxPose resized_box(const BoxPose& before, BoxHandle handle, Point start, Point current, float W,
                    float H) {
  BoxPose c = before;
  const float w = side(before.width), h = side(before.height);
  const float sx = start.x * W, sy = start.y * H, cx = current.x * W, cy = current.y * H;
  auto ratio_about = [&](Point a) {
    const float d1 = std::max(std::hypot(cx - a.x, cy - a.y), 1.0f);
    const float d0 = std::max(std::hypot(sx - a.x, sy - a.y), 1.0f);
    return std::clamp(d1 / d0, 0.05f, 8.0f);
  };
  const bool turned = std::isfinite(before.rotation) && std::abs(before.rotation) > 0.5f;
  if (turned) {
    const Point m = centre(before);
    c.scale = std::clamp(before.scale * ratio_about(m), 0.05f, 8.0f);
    const float t = shown_box_scale(c.scale);
    c.x = m.x - t * w / 2;
    c.y = m.y - t * h / 2;
    return c;
  }
  const Point a = box_anchor(before, handle);
  c.scale = std::clamp(before.scale * ratio_about(a), 0.05f, 8.0f);
  const float t = shown_box_scale(c.scale);
  // The box grows away from the anchor on the sides the handle drags, about it on the others.
  const auto moves = vexil_app::shot_annotate::handle_sides(handle);
  c.x = moves.left ? a.x - t * w : moves.right ? a.x : a.x - t * w / 2;
  c.y = moves.top ? a.y - t * h : moves.bottom ? a.y : a.y - t * h / 2;
  return c;
}

BoxPose turned_box(const BoxPose& before, Point start, Point current, float W, float H) {
  const Point m = centre(before);
  const float a0 = std::atan2(start.y * H - m.y, start.x * W - m.x);
  const float a1 = std::atan2(current.y * H - m.y, current.x * W - m.x);
  BoxPose b = before;
  b.rotation = wrap_degrees(before.rotation + (a1 - a0) * kRadToDeg);
  return b;
}

bool box_unchanged(const BoxPose& before, const BoxPose& now) {
  return std::abs(now.x - before.x) < 0.05f && std::abs(now.y - before.y) < 0.05f &&
         std::abs(now.scale - before.scale) < 0.001f &&
         std::abs(now.rotation - before.rotation) < 0.05f;
}

}  // namespace vexil_ui::windows::screenshots::editor::captures
