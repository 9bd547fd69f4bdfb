#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_ui/windows/screenshots/editor/captures/box_drag.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/captures/restore.h"

namespace vexil_ui::windows::screenshots::editor::overlays {

namespace sio = vexil_app::shot_image_overlay;

namespace {

constexpr const char* kBadImage = "shot-overlay-bad-image";
constexpr const char* kTooBig = "shot-overlay-too-big";

float base_w(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.width, 1)); }
float base_h(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.height, 1)); }

Effects refreshed() {
  Effects e;
  e.redraw = true;
  e.refresh = true;
  return e;
}

Effects shown() {
  Effects e;
  e.redraw = true;
  return e;
}

ImageOverlay* selected(AnnotateState& state) {
  if (!state.selected_overlay || *state.selected_overlay >= state.overlays.size()) return nullptr;
  return &state.overlays[*state.selected_overlay];
}

void set_notice(AnnotateState& state, const char* key, std::optional<uint32_t> n = std::nullopt) {
  state.notice = key;
  state.notice_n = n;
}

void fit(ImageOverlay& o, const AnnotateState& state) {
  o.fit_center(base_w(state), base_h(state));
}

captures::BoxPose pose_of(const ImageOverlay& o) {
  return {o.width, o.height, o.x, o.y, o.scale, o.rotation};
}

void take_pose(ImageOverlay& o, const captures::BoxPose& b) {
  o.x = b.x;
  o.y = b.y;
  o.scale = b.scale;
  o.rotation = b.rotation;
}

bool too_big(uint32_t w, uint32_t h) { return std::max(w, h) > kMaxOverlaySide; }

}  // namespace

uint32_t next_overlay_id(std::span<const ImageOverlay> overlays) {
  uint32_t top = 0;
  for (const ImageOverlay& o : overlays) top = std::max(top, o.id);
  return top == std::numeric_limits<uint32_t>::max() ? top : top + 1;
}

DecodedPicture decode_overlay_bytes(std::span<const uint8_t> bytes) {
  DecodedPicture out;
  auto header = sio::image_header_size(bytes);
  if (!header) {
    out.refusal = header.error().fault == sio::PictureFault::TooLarge ? kTooBig : kBadImage;
    return out;
  }
  if (header->has_value() && too_big((*header)->width, (*header)->height)) {
    out.refusal = kTooBig;
    return out;
  }
  try {
    auto image = sio::decode_image_bgra(bytes);
    if (!image) {
      out.refusal = kBadImage;
      return out;
    }
    out.image = std::move(*image);
  } catch (const std::bad_alloc&) {
    out.refusal = kBadImage;
    return out;
  }
  if (out.image.width == 0 || out.image.height == 0)
    out.refusal = kBadImage;
  else if (too_big(out.image.width, out.image.height))
    out.refusal = kTooBig;
  if (!out.refusal.empty()) out.image = {};
  return out;
}

DecodedPicture decode_overlay_file(const std::string& path) {
  auto bytes = sio::read_image_file(std::filesystem::path(path));
  if (!bytes) return DecodedPicture{{}, kBadImage};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
  return decode_overlay_bytes({data, bytes->size()});
}

std::optional<DecodedPicture> decode_first_picture(std::span<const std::vector<uint8_t>> entries) {
  std::optional<DecodedPicture> refused;
  for (const auto& entry : entries) {
    DecodedPicture d = decode_overlay_bytes(entry);
    if (d.refusal.empty()) return d;
    // A picture too big to take is still a picture: add_overlay answers it with its notice.
    if (d.refusal == kTooBig && !refused) refused = std::move(d);
  }
  return refused;
}

bool any_picture_header(std::span<const std::vector<uint8_t>> entries) {
  return std::any_of(entries.begin(), entries.end(), [](const std::vector<uint8_t>& e) {
    auto size = sio::image_header_size(e);
    return size.ok() || size.error().fault == sio::PictureFault::TooLarge;
  });
}

std::string overlay_name_for_path(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? std::string("overlay") : stem;
}

bool may_add_overlay(AnnotateState& state) {
  if (state.overlays.size() < kMaxOverlays) return true;
  set_notice(state, "shot-overlay-limit", uint32_t(kMaxOverlays));
  return false;
}

Effects add_overlay(AnnotateState& state, Pixels pixels, uint32_t width, uint32_t height,
                    std::string name) {
  if (width == 0 || height == 0 || !pixels || pixels->size() < size_t(width) * height * 4) {
    set_notice(state, kBadImage);
    return shown();
  }
  if (too_big(width, height)) {
    set_notice(state, kTooBig);
    return shown();
  }
  if (!may_add_overlay(state)) return shown();
  push_undo(state);
  ImageOverlay o;
  o.name = std::move(name);
  o.image = std::move(pixels);
  o.id = next_overlay_id(state.overlays);
  o.width = width;
  o.height = height;
  fit(o, state);
  o.rotation = 0;
  o.opacity = 0.5f;
  state.overlays.push_back(std::move(o));
  state.selected_overlay = state.overlays.size() - 1;
  state.selected_capture.reset();
  state.selected_layer.reset();
  state.extra_selected.clear();
  state.props_tab = 1;
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

Effects replace_overlay(AnnotateState& state, Pixels pixels, uint32_t width, uint32_t height) {
  ImageOverlay* o = selected(state);
  if (!o) return {};
  if (too_big(width, height)) {
    set_notice(state, kTooBig);
    return shown();
  }
  if (width == 0 || height == 0 || !pixels || pixels->size() < size_t(width) * height * 4) {
    set_notice(state, kBadImage);
    return shown();
  }
  push_undo(state);
  o = selected(state);
  o->image = std::move(pixels);
  o->width = width;
  o->height = height;
  fit(*o, state);
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

void stop_overlays(AnnotateState& state) {
  state.overlays_playing = false;
  state.overlay_play_phase = true;
  ++state.overlay_play_generation;
}

Effects remove_overlay(AnnotateState& state, std::size_t index) {
  if (index >= state.overlays.size()) return {};
  push_undo(state);
  state.overlays.erase(state.overlays.begin() + std::ptrdiff_t(index));
  state.selected_overlay.reset();
  if (state.overlays.empty()) {
    stop_overlays(state);
    state.overlay_compare = OverlayCompare::Stacked;
  }
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

Effects center_overlay(AnnotateState& state) {
  ImageOverlay* o = selected(state);
  if (!o || o->locked) return {};
  push_undo(state);
  o = selected(state);
  const float s = captures::shown_box_scale(o->scale);
  o->x = (base_w(state) - float(o->width) * s) / 2;
  o->y = (base_h(state) - float(o->height) * s) / 2;
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

Effects fit_overlay(AnnotateState& state) {
  ImageOverlay* o = selected(state);
  if (!o || o->locked) return {};
  push_undo(state);
  fit(*selected(state), state);
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

Nudge nudge_overlay(AnnotateState& state, std::string_view key, bool shift) {
  ImageOverlay* o = selected(state);
  if (!o) return {};
  float dx = 0, dy = 0;
  const float step = shift ? 10.0f : 1.0f;
  if (key == "up")
    dy = -step;
  else if (key == "down")
    dy = step;
  else if (key == "left")
    dx = -step;
  else if (key == "right")
    dx = step;
  else
    return {};
  if (o->locked) return {true, {}};
  push_undo(state);
  o = selected(state);
  o->x += dx;
  o->y += dy;
  state.changed = true;
  state.preview_dirty = true;
  return {true, refreshed()};
}

Effects swap_overlay_with_base(AnnotateState& state) {
  ImageOverlay* o = selected(state);
  if (!o || state.captures.empty()) return {};
  const float s = captures::shown_box_scale(o->scale);
  const float px = o->x + float(o->width) * s / 2, py = o->y + float(o->height) * s / 2;
  std::optional<std::size_t> target;
  for (std::size_t i = state.captures.size(); i-- > 0;) {
    const Capture& c = state.captures[i];
    const auto r = vexil_app::shot_canvas::displayed_rect(c);
    double x = px, y = py;
    if (std::isfinite(c.rotation) && std::abs(c.rotation) >= 0.01f) {
      const double a = -double(c.rotation) * 3.14159265358979 / 180.0;
      const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
      const double dx = x - cx, dy = y - cy;
      x = cx + std::cos(a) * dx - std::sin(a) * dy;
      y = cy + std::sin(a) * dx + std::cos(a) * dy;
    }
    if (x >= r.x && x <= double(r.x) + r.width && y >= r.y && y <= double(r.y) + r.height) {
      target = i;
      break;
    }
  }
  if (!target) target = state.selected_capture.value_or(0);
  if (*target >= state.captures.size()) return {};
  push_undo(state);
  o = selected(state);
  Capture& c = state.captures[*target];
  std::swap(c.image, o->image);
  std::swap(c.width, o->width);
  std::swap(c.height, o->height);
  captures::recomposite(state);
  o = selected(state);
  fit(*o, state);
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

Effects set_overlay_blend(AnnotateState& state, uint8_t blend) {
  ImageOverlay* o = selected(state);
  const auto want = blend == 1 ? vexil_app::shot_image_overlay::ShotOverlayBlend::Difference
                               : vexil_app::shot_image_overlay::ShotOverlayBlend::Normal;
  if (!o || o->blend == want) return {};
  push_undo(state);
  selected(state)->blend = want;
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

float opacity_at(float x, float left, float width) {
  if (!(width > 1) || !std::isfinite(x) || !std::isfinite(left)) return 0;
  const float t = std::clamp((x - left) / width, 0.0f, 1.0f);
  return std::round(t * 100) / 100;
}

Effects drag_overlay_opacity(AnnotateState& state, float x, float left, float width) {
  state.overlay_opacity_live = opacity_at(x, left, width);
  state.preview_dirty = true;
  return refreshed();
}

Effects release_overlay_opacity(AnnotateState& state) {
  const auto value = state.overlay_opacity_live;
  state.overlay_opacity_live.reset();
  if (!value) return {};
  if (!selected(state)) return refreshed();
  push_undo(state);
  selected(state)->opacity = std::clamp(*value, 0.0f, 1.0f);
  state.changed = true;
  state.preview_dirty = true;
  return refreshed();
}

uint32_t flash_interval(const AnnotateState& state) {
  return std::clamp<uint32_t>(state.overlay_play_ms, 200, 1000);
}

Effects play_overlays(AnnotateState& state) {
  state.overlays_playing = true;
  ++state.overlay_play_generation;
  Effects e;
  e.start_flash = true;
  e.redraw = true;
  return e;
}

Effects set_overlay_compare(AnnotateState& state, OverlayCompare mode) {
  if (mode == state.overlay_compare) return {};
  state.overlay_compare = mode;
  Effects e;
  if (mode == OverlayCompare::Flash)
    e = play_overlays(state);
  else
    stop_overlays(state);
  state.preview_dirty = true;
  e.redraw = true;
  e.refresh = true;
  return e;
}

Effects toggle_overlay_play(AnnotateState& state) {
  Effects e;
  if (state.overlays_playing) {
    stop_overlays(state);
  } else {
    state.overlay_compare = OverlayCompare::Flash;
    e = play_overlays(state);
  }
  state.preview_dirty = true;
  e.redraw = true;
  e.refresh = true;
  return e;
}

Effects set_overlay_interval(AnnotateState& state, uint32_t ms) {
  ms = std::clamp<uint32_t>(ms, 200, 1000);
  state.overlay_play_ms = ms;
  state.export_gif_delay_ms = ms;
  Effects e;
  if (state.overlays_playing) e = play_overlays(state);
  e.redraw = true;
  return e;
}

bool flash_tick(AnnotateState& state, uint64_t generation) {
  if (state.overlay_play_generation != generation || !state.overlays_playing) return false;
  state.overlay_play_phase = !state.overlay_play_phase;
  state.preview_dirty = true;
  return true;
}

bool overlays_shown(const AnnotateState& state) {
  return state.overlay_compare == OverlayCompare::Stacked || state.overlay_play_phase;
}

std::vector<ImageOverlay> overlays_with_drag(const AnnotateState& state) {
  std::vector<ImageOverlay> out = state.overlays;
  if (state.overlay_opacity_live && state.selected_overlay && *state.selected_overlay < out.size())
    out[*state.selected_overlay].opacity = *state.overlay_opacity_live;
  if (!state.drag || !state.overlay_drag_before) return out;
  const AnnotateDrag& d = *state.drag;
  if (d.index >= out.size()) return out;
  const ImageOverlay& before = *state.overlay_drag_before;
  const float W = base_w(state), H = base_h(state);
  ImageOverlay& o = out[d.index];
  const captures::BoxPose was = pose_of(before);
  switch (d.kind) {
    case kOverlayMove:
      take_pose(o, captures::moved_box(was, d.start, d.current, W, H));
      break;
    case kOverlayRotate:
      take_pose(o, captures::turned_box(was, d.start, d.current, W, H));
      break;
    case kOverlayResize:
      if (d.handle) take_pose(o, captures::resized_box(was, *d.handle, d.start, d.current, W, H));
      break;
    default:
      break;
  }
  return out;
}

bool finish_overlay_drag(AnnotateState& state) {
  if (!state.drag || !overlay_drag(state.drag->kind)) return false;
  auto live = overlays_with_drag(state);
  const std::size_t index = state.drag->index;
  const auto before = std::move(state.overlay_drag_before);
  state.drag.reset();
  state.overlay_drag_before.reset();
  state.preview_dirty = true;
  if (!before || index >= live.size()) return true;
  const ImageOverlay& now = live[index];
  if (captures::box_unchanged(pose_of(*before), pose_of(now))) return true;
  ImageOverlay stored = state.overlays[index];
  take_pose(stored, pose_of(now));
  push_undo(state);
  state.overlays[index] = std::move(stored);
  state.changed = true;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::overlays
