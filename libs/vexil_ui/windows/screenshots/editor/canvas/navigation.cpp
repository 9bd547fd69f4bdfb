#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace {

constexpr float kMaxStep = 1.12f;
constexpr float kMinStep = 0.88f;
// The shot's own size times this is as far as a tall shot zooms in.
constexpr float kMostShownScale = 2.0f;

// The canvas px one shot px takes now, measured across the middle of the shot.
float shown_scale(const AnnotateState& state) {
  const Point a = image_to_view(state, {0, 0.5f}), b = image_to_view(state, {1, 0.5f});
  return std::hypot(b.x - a.x, b.y - a.y) / float(std::max<uint32_t>(state.image.width, 1));
}

// The most zoom: 8, or for a shot so tall that eight times its fitted view still shows it below
// twice its own size (a long scrolling capture), as far as that.
float most_zoom(const AnnotateState& state) {
  const float fitted = shown_scale(state) / std::max(state.zoom, 0.0001f);
  if (!std::isfinite(fitted) || !(fitted > 0)) return kMaxZoom;
  return std::max(kMaxZoom, kMostShownScale / fitted);
}

// Zooms to `new_zoom` about the pointer (window px); the fitted view again within 0.03 of 1.
bool zoom_about(AnnotateState& state, float new_zoom, Point pointer) {
  const float most = most_zoom(state);
  const float old_zoom = std::clamp(state.zoom, kMinZoom, most);
  new_zoom = std::clamp(new_zoom, kMinZoom, most);
  if (!std::isfinite(new_zoom) || std::abs(new_zoom - old_zoom) < 0.0005f) return false;
  if (const auto bounds = canvas_bounds(state)) {
    const float cx = bounds->x + bounds->width / 2, cy = bounds->y + bounds->height / 2;
    const float ratio = new_zoom / std::max(old_zoom, 0.0001f);
    state.pan = {(pointer.x - cx) - (pointer.x - cx - state.pan.x) * ratio,
                 (pointer.y - cy) - (pointer.y - cy - state.pan.y) * ratio};
  }
  if (std::abs(new_zoom - 1) < 0.03f) {
    state.zoom = 1;
    state.pan = {0, 0};
  } else {
    state.zoom = new_zoom;
  }
  return true;
}

// Applies one zoom step about the pointer.
bool zoom_step(AnnotateState& state, float step, Point pointer) {
  step = std::clamp(step, kMinStep, kMaxStep);
  if (!std::isfinite(step) || std::abs(step - 1) < 0.0005f) return false;
  return zoom_about(state, std::clamp(state.zoom, kMinZoom, most_zoom(state)) * step, pointer);
}

}  // namespace

bool zoom_by_key(AnnotateState& state, ZoomKey key) {
  if (key == ZoomKey::Fit) {
    const bool changed = state.zoom != 1 || state.pan.x != 0 || state.pan.y != 0;
    state.zoom = 1;
    state.pan = {0, 0};
    return changed;
  }
  const auto bounds = canvas_bounds(state);
  const Point centre =
      bounds ? Point{bounds->x + bounds->width / 2, bounds->y + bounds->height / 2} : Point{};
  const float zoom = std::clamp(state.zoom, kMinZoom, most_zoom(state));
  switch (key) {
    case ZoomKey::In:
      return zoom_about(state, zoom * kKeyStep, centre);
    case ZoomKey::Out:
      return zoom_about(state, zoom / kKeyStep, centre);
    case ZoomKey::Actual: {
      // One shot pixel per device pixel.
      const float scale = shown_scale(state) * std::max(state.pixel_ratio, 0.01f);
      if (!(scale > 0) || !bounds) return false;
      if (!zoom_about(state, zoom / scale, centre)) return false;
      // Near the fitted size the snap back to the fitted view must not win over one to one.
      if (state.zoom == 1 && std::abs(shown_scale(state) * state.pixel_ratio - 1) > 0.001f)
        state.zoom = zoom / scale;
      return true;
    }
    case ZoomKey::Fit:
      break;
  }
  return false;
}

bool zoom_by_pixels(AnnotateState& state, float dy, Point pointer) {
  return zoom_step(state, std::exp(-0.008f * dy), pointer);
}

bool zoom_by_notches(AnnotateState& state, float notches, Point pointer) {
  if (notches == 0) return false;
  return zoom_step(state, notches > 0 ? kMaxStep : 1 / kMaxStep, pointer);
}

bool pan_by_lines(AnnotateState& state, float dx_lines, float dy_lines) {
  if (dx_lines == 0 && dy_lines == 0) return false;
  state.pan.x -= kLinePan * dx_lines;
  state.pan.y -= kLinePan * dy_lines;
  return true;
}

uint32_t working_width_for_zoom(float zoom) {
  if (!(zoom > 1)) return 1600;
  return std::min<uint32_t>(4096, static_cast<uint32_t>(std::ceil(zoom)) * 1600);
}

void begin_pan(AnnotateState& state, Point pointer) {
  state.pan_drag = PanDrag{pointer, state.pan};
}

bool move_pan(AnnotateState& state, Point pointer) {
  if (!state.pan_drag) return false;
  state.pan = {state.pan_drag->pan_at_start.x + pointer.x - state.pan_drag->start.x,
               state.pan_drag->pan_at_start.y + pointer.y - state.pan_drag->start.y};
  return true;
}

bool end_pan(AnnotateState& state) {
  if (!state.pan_drag) return false;
  const Point from = state.pan_drag->pan_at_start;
  state.pan_drag.reset();
  const bool still = std::hypot(state.pan.x - from.x, state.pan.y - from.y) < 4;
  if (still && state.tool == Tool::select && !state.space_held) {
    state.selected_layer.reset();
    state.extra_selected.clear();
    state.selected_capture.reset();
    state.selected_overlay.reset();
  }
  return true;
}

vexil_app::shot_3d::Shot3d start_pose() { return vexil_app::shot_3d::starting_look(); }

void begin_pose_drag(AnnotateState& state, Point pointer, bool offset_mode) {
  const auto pose = state.shot3d ? *state.shot3d : start_pose();
  state.shot3d = pose;
  state.pose_drag = PoseDrag{pointer, offset_mode, pose};
}

bool move_pose_drag(AnnotateState& state, Point pointer) {
  if (!state.pose_drag) return false;
  const PoseDrag& drag = state.pose_drag.value();
  state.shot3d = pose_moved(drag.pose_at_start,
                            {pointer.x - drag.start.x, pointer.y - drag.start.y}, drag.offset_mode);
  state.preview_dirty = true;
  return true;
}

bool finish_pose_drag(AnnotateState& state) {
  if (!state.pose_drag) return false;
  const PoseDrag drag = *state.pose_drag;
  state.pose_drag.reset();
  if (!state.shot3d) return true;
  const auto now = *state.shot3d;
  const auto& from = drag.pose_at_start;
  const bool still = std::abs(now.yaw_deg - from.yaw_deg) <= 0.2f &&
                     std::abs(now.pitch_deg - from.pitch_deg) <= 0.2f &&
                     std::abs(now.offset_x - from.offset_x) <= 0.002f &&
                     std::abs(now.offset_y - from.offset_y) <= 0.002f;
  // A drag that hardly moved leaves the pose it began with (the start pose when the press turned
  // 3D on) and no undo step; else the undo step holds that pose.
  state.shot3d = from;
  if (!still) {
    push_undo(state);
    state.shot3d = now;
    state.changed = true;
  }
  state.preview_dirty = true;
  return true;
}

bool lift_by_scroll(AnnotateState& state, float dy, bool lines) {
  if (!state.shot3d || !std::isfinite(dy)) return false;
  const float factor =
      std::clamp(lines ? 1 - 0.08f * dy : std::exp(-0.008f * dy), kMinStep, kMaxStep);
  if (std::abs(factor - 1) < 0.0005f) return false;
  push_undo(state);
  state.shot3d->height = std::clamp(state.shot3d->height + 1.6f * (factor - 1), 0.0f, 1.0f);
  state.changed = true;
  state.preview_dirty = true;
  return true;
}

vexil_app::shot_3d::Shot3d pose_moved(const vexil_app::shot_3d::Shot3d& start, Point d,
                                      bool offset_mode) {
  vexil_app::shot_3d::Shot3d pose = start;
  if (offset_mode) {
    pose.offset_x = std::clamp(start.offset_x + 0.0012f * d.x, -0.35f, 0.35f);
    pose.offset_y = std::clamp(start.offset_y - 0.0012f * d.y, -0.35f, 0.35f);
  } else {
    pose.yaw_deg = start.yaw_deg + 0.18f * d.x;
    pose.pitch_deg = start.pitch_deg - 0.14f * d.y;
  }
  return pose.clamped();
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
