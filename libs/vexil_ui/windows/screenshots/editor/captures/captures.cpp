#include "vexil_ui/windows/screenshots/editor/captures/captures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "vexil_app/shot_background/compose.h"
#include "vexil_ui/windows/screenshots/editor/captures/box_drag.h"
#include "vexil_ui/windows/screenshots/editor/captures/restore.h"

namespace vexil_ui::windows::screenshots::editor::captures {

namespace {

float canvas_w(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.width, 1)); }
float canvas_h(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.height, 1)); }

uint32_t next_capture_id(const std::vector<Capture>& captures) {
  uint32_t top = 0;
  for (const Capture& c : captures) top = std::max(top, c.id);
  return top == std::numeric_limits<uint32_t>::max() ? top : top + 1;
}

Capture capture_of(const Shot& shot, uint32_t id) {
  Capture c;
  c.image = shot.pixels;
  c.rect = shot.rect;
  c.id = id;
  c.width = std::max<uint32_t>(shot.width, 1);
  c.height = std::max<uint32_t>(shot.height, 1);
  return c;
}

// Angles wrap into -180..180 (the sign of the dividend kept by fmod).
BoxPose pose_of(const Capture& c) { return {c.width, c.height, c.x, c.y, c.scale, c.rotation}; }

Capture with_pose(Capture c, const BoxPose& b) {
  c.x = b.x;
  c.y = b.y;
  c.scale = b.scale;
  c.rotation = b.rotation;
  return c;
}

}  // namespace

uint32_t capture_gap(const AnnotateState& state) {
  double px_w = state.image.width, pt_w = state.image.rect.width;
  if (!state.captures.empty()) {
    px_w = state.captures.front().width;
    pt_w = state.captures.front().rect.width;
  }
  const double scale = (pt_w > 0 && std::isfinite(pt_w)) ? std::max(px_w / pt_w, 1.0) : 1.0;
  return std::max<uint32_t>(16, uint32_t(std::lround(16 * scale)));
}

Effects add_capture(AnnotateState& state) {
  Effects out;
  if (state.saving) return out;
  out.redraw = true;
  if (state.captures.size() >= kMaxCaptures) {
    state.notice = "shot-add-capture-limit";
    state.notice_n = uint32_t(kMaxCaptures);
    return out;
  }
  out.start_append = true;
  return out;
}

Shot trimmed_capture(const Shot& shot) {
  const uint32_t w = shot.width, h = shot.height;
  if (!shot.pixels) return shot;
  auto cut = vexil_app::shot_background::trim_empty_border(*shot.pixels, w, h);
  if (!cut) return shot;
  Shot out = shot;
  const double scale = shot.rect.width > 0 ? std::max(double(w) / shot.rect.width, 1.0) : 1.0;
  out.width = cut->width;
  out.height = cut->height;
  out.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(cut->pixels));
  out.rect.x = 0;
  out.rect.y = 0;
  out.rect.width = out.width / scale;
  out.rect.height = out.height / scale;
  return out;
}

Effects append_capture(AnnotateState& state, const Shot& incoming) {
  Effects out;
  out.redraw = true;
  const Shot shot = trimmed_capture(incoming);
  state.notice_n.reset();
  if (shot.width <= 1 || shot.height <= 1 || !shot.pixels) {
    state.notice = "shot-failed";
    return out;
  }
  if (state.captures.size() >= kMaxCaptures) {
    state.notice = "shot-add-capture-limit";
    state.notice_n = uint32_t(kMaxCaptures);
    return out;
  }
  std::vector<Capture> base = state.captures;
  if (base.empty()) base.push_back(capture_of(state.image, 1));
  // The gap follows the first capture's pixel scale.
  AnnotateState probe_scale;
  probe_scale.image = state.image;
  probe_scale.captures = {base.front()};
  const float gap = float(capture_gap(probe_scale));
  Capture added = capture_of(shot, next_capture_id(base));
  const auto at = vexil_app::shot_canvas::append_below(base, gap);
  added.x = at.x;
  added.y = at.y;
  std::vector<Capture> probe = base;
  probe.push_back(added);
  const auto bounds = vexil_app::shot_canvas::captures_bounds(probe);
  if (std::max(1.0, std::ceil(double(bounds.height))) >= kMaxCanvasHeight + 1.0) {
    state.notice = "shot-add-capture-too-tall";
    return out;
  }
  push_undo(state);
  state.captures = std::move(probe);
  state.selected_capture = state.captures.size() - 1;
  state.selected_layer.reset();
  state.extra_selected.clear();
  state.notice.reset();
  recomposite(state);
  state.zoom = 1;
  state.pan = {};
  state.pan_drag.reset();
  state.working_max_width = 1600;
  state.changed = true;
  out.refresh = true;
  return out;
}

bool remove_capture(AnnotateState& state, std::size_t index) {
  if (state.captures.size() < 2 || index >= state.captures.size()) return false;
  push_undo(state);
  const Capture& c = state.captures[index];
  const float W = canvas_w(state), H = canvas_h(state);
  std::vector<std::size_t> on;
  const auto& layers = state.doc.layers();
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (vexil_app::shot_canvas::layer_on_capture(layers[i].layer, c, W, H)) on.push_back(i);
  if (!on.empty()) state.doc.remove_layers(on);
  state.captures.erase(state.captures.begin() + std::ptrdiff_t(index));
  state.selected_capture.reset();
  state.selected_layer.reset();
  state.extra_selected.clear();
  recomposite(state);
  state.changed = true;
  return true;
}

namespace {

// Whether the capture, unturned at its own size, fills a w x h picture: its corner within half a
// pixel of the picture's, at most a pixel over on each side (a cut rounds its size up).
bool fills_picture(const Capture& c, uint32_t w, uint32_t h) {
  return c.image && c.image->size() >= size_t(c.width) * c.height * 4 && c.width >= w &&
         c.height >= h && c.width <= w + 1 && c.height <= h + 1 && c.scale == 1 &&
         std::abs(c.rotation) < 0.01f && std::abs(c.x) < 0.5f && std::abs(c.y) < 0.5f;
}

// The capture cut to the w x h picture it fills, at the picture's corner.
void trim_to_picture(Capture& c, uint32_t w, uint32_t h) {
  c.x = 0;
  c.y = 0;
  if (c.width == w && c.height == h) return;
  auto cut = std::make_shared<std::vector<uint8_t>>(size_t(w) * h * 4);
  for (uint32_t row = 0; row < h; ++row)
    std::copy_n(c.image->data() + size_t(row) * c.width * 4, size_t(w) * 4,
                cut->data() + size_t(row) * w * 4);
  c.image = std::move(cut);
  c.width = w;
  c.height = h;
}

}  // namespace

bool recomposite_to_size(AnnotateState& state, uint32_t w, uint32_t h) {
  if (state.captures.empty()) return false;
  w = std::max<uint32_t>(w, 1);
  h = std::max<uint32_t>(h, 1);
  if (Capture& only = state.captures.front();
      state.captures.size() == 1 && fills_picture(only, w, h)) {
    // One upright capture that is the whole picture: the picture shares its pixels (a package
    // then stores them once) rather than a composed copy.
    try {
      trim_to_picture(only, w, h);
    } catch (const std::bad_alloc&) {
      return false;
    }
    state.image.pixels = only.image;
  } else {
    auto image =
        vexil_app::shot_canvas::composite_captures(state.captures, w, h, state.captures.size() > 1);
    if (!image) return false;
    state.image.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(image->pixels));
  }
  state.image.width = w;
  state.image.height = h;
  if (state.captures.size() == 1) state.image.rect = state.captures[0].rect;
  state.working_pixels.reset();
  state.working_size = working_size_for(w, h, state.working_max_width);
  state.preview_size = preview_size_for(w, h);
  ++state.working_generation;
  state.preview_dirty = true;
  return true;
}

void begin_box_drag(AnnotateState& state, DragKind kind, std::optional<BoxHandle> handle,
                    std::size_t index, Point point) {
  const bool capture = capture_drag(kind);
  if (!capture && !overlay_drag(kind)) return;
  state.selected_layer.reset();
  state.extra_selected.clear();
  if (capture) {
    state.selected_capture = index;
    state.selected_overlay.reset();
    state.slice_band.reset();
    state.capture_drag_before.reset();
    if (index < state.captures.size()) state.capture_drag_before = state.captures[index];
  } else {
    state.selected_overlay = index;
    state.selected_capture.reset();
    state.overlay_drag_before.reset();
    if (index < state.overlays.size()) state.overlay_drag_before = state.overlays[index];
    state.preview_dirty = true;
  }
  AnnotateDrag drag;
  drag.kind = kind;
  drag.handle = handle;
  drag.index = index;
  drag.start = point;
  drag.current = point;
  state.drag = std::move(drag);
}

Capture resize_capture(const Capture& before, BoxHandle handle, Point start, Point current, float W,
                       float H) {
  return with_pose(before, resized_box(pose_of(before), handle, start, current, W, H));
}

LiveCaptures captures_with_drag(const AnnotateState& state) {
  LiveCaptures out{state.captures, std::nullopt};
  if (!state.drag || !state.capture_drag_before) return out;
  const AnnotateDrag& d = *state.drag;
  if (d.index >= out.captures.size()) return out;
  const Capture& before = *state.capture_drag_before;
  const float W = canvas_w(state), H = canvas_h(state);
  switch (d.kind) {
    case kCaptureMove: {
      const float x = (d.current.x - d.start.x) * W + before.x;
      const float y = (d.current.y - d.start.y) * H + before.y;
      const auto snapped =
          vexil_app::shot_canvas::glim_capture_move(out.captures, d.index, x, y, 8);
      out.captures[d.index].x = snapped.x;
      out.captures[d.index].y = snapped.y;
      out.guide = snapped.guide;
      break;
    }
    case kCaptureHandle:
      if (d.handle)
        out.captures[d.index] = resize_capture(before, *d.handle, d.start, d.current, W, H);
      break;
    case kCaptureRotate:
      out.captures[d.index] =
          with_pose(before, turned_box(pose_of(before), d.start, d.current, W, H));
      break;
    default:
      break;
  }
  return out;
}

void follow_capture(vexil_app::shot_annotate::LayerList& layers, const Capture& old,
                    const Capture& now, DragKind kind, std::optional<BoxHandle> handle, float W,
                    float H) {
  using namespace vexil_app::shot_canvas;
  std::vector<std::size_t> on;
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layer_on_capture(layers[i].layer, old, W, H)) on.push_back(i);
  if (on.empty()) return;
  const BoxPose was = pose_of(old);
  const float s = shown_box_scale(old.scale);
  const Point centre{old.x + s * float(std::max<uint32_t>(old.width, 1)) / 2,
                     old.y + s * float(std::max<uint32_t>(old.height, 1)) / 2};
  switch (kind) {
    case kCaptureMove:
      translate_layers_px(layers, on, now.x - old.x, now.y - old.y, W, H);
      break;
    case kCaptureHandle: {
      const bool turned = std::isfinite(old.rotation) && std::abs(old.rotation) > 0.5f;
      const Point pivot = turned || !handle ? centre : box_anchor(was, *handle);
      scale_layers_around_px(layers, on, pivot.x, pivot.y,
                             shown_box_scale(now.scale) / shown_box_scale(old.scale), W, H);
      break;
    }
    case kCaptureRotate:
      rotate_layers_around_px(layers, on, centre.x, centre.y, now.rotation - old.rotation, W, H);
      break;
    default:
      break;
  }
}

bool finish_capture_drag(AnnotateState& state) {
  if (!state.drag || state.drag->kind < kCaptureMove || state.drag->kind > kCaptureRotate)
    return false;
  LiveCaptures live = captures_with_drag(state);
  const AnnotateDrag drag = *state.drag;
  const std::optional<Capture> before = state.capture_drag_before;
  state.drag.reset();
  state.capture_drag_before.reset();
  if (!before || drag.index >= live.captures.size()) return true;
  const Capture& now = live.captures[drag.index];
  if (box_unchanged(pose_of(*before), pose_of(now))) return true;
  push_undo(state);
  // The layers drawn on the capture go where it went.
  auto layers = state.doc.layers();
  follow_capture(layers, *before, now, drag.kind, drag.handle, canvas_w(state), canvas_h(state));
  state.doc.replace_layers(std::move(layers));
  state.captures = std::move(live.captures);
  recomposite(state);
  state.changed = true;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::captures
