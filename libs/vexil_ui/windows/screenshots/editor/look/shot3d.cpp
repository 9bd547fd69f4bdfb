#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "vexil_ui/windows/screenshots/editor/canvas/navigation.h"

namespace vexil_ui::windows::screenshots::editor::look {

const std::array<D3Preset, 5> kD3Presets = {{
    {"d3-preset-flat", "shot-3d-preset-flat"},
    {"d3-preset-hero", "shot-3d-preset-hero"},
    {"d3-preset-overhead", "shot-3d-preset-overhead"},
    {"d3-preset-side", "shot-3d-preset-side"},
    {"d3-preset-corridor", "shot-3d-preset-corridor"},
}};

const std::array<D3Lens, 3> kD3Lenses = {{
    {"d3-focal-wide", "shot-3d-focal-wide", 24},
    {"d3-focal-std", "shot-3d-focal-standard", 50},
    {"d3-focal-tele", "shot-3d-focal-tele", 85},
}};

const std::array<D3Bokeh, 3> kD3Bokeh = {{
    {"d3-bokeh-circle", "shot-3d-bokeh-circle"},
    {"d3-bokeh-hex", "shot-3d-bokeh-hexagon"},
    {"d3-bokeh-ana", "shot-3d-bokeh-anamorphic"},
}};

const std::array<D3Slider, 8> kD3Sliders = {{
    {"shot-3d-yaw", -50, 50},
    {"shot-3d-pitch", -35, 35},
    {"shot-3d-roll", -20, 20},
    {"shot-3d-height", 0, 1},
    {"shot-3d-focal", 16, 200},
    {"shot-3d-aperture", 1.2f, 16},
    {"shot-3d-shadow", 0, 1},
    {"shot-3d-reflection", 0, 1},
}};

namespace {

// Halves away from zero, in single precision.
float round_f(float v) { return std::round(v); }

// The shortest decimal form of a float ("22", "23.4").
std::string shortest(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  return s == "-0" ? "0" : s;
}

Effects refreshed() {
  Effects e;
  e.redraw = true;
  e.refresh = true;
  return e;
}

Shot3d& turn_on(AnnotateState& state) {
  if (!state.shot3d) state.shot3d = canvas::start_pose();
  return *state.shot3d;
}

}  // namespace

Shot3d preset_look(uint32_t index) {
  struct Row {
    float yaw, pitch, lift, focal, aperture, shadow, reflection;
  };
  static constexpr Row rows[] = {
      {22, 12, 0.42f, 50, 5.6f, 0.48f, 0.16f},
      {8, 28, 0.28f, 35, 8, 0.4f, 0.08f},
      {34, 6, 0.36f, 85, 4, 0.44f, 0.12f},
      {4, 18, 0.22f, 18, 2.8f, 0.36f, 0.1f},
  };
  const Row& r = rows[std::clamp<uint32_t>(index, 1, 4) - 1];
  Shot3d look;
  look.yaw_deg = r.yaw;
  look.pitch_deg = r.pitch;
  look.roll_deg = 0;
  look.height = r.lift;
  look.focal_mm = r.focal;
  look.aperture = r.aperture;
  look.focus_x = 0.5f;
  look.focus_y = 0.5f;
  look.bokeh = vexil_app::shot_3d::Shot3dBokeh::circle;
  look.shadow = r.shadow;
  look.reflection = r.reflection;
  look.offset_x = 0;
  look.offset_y = 0;
  return look;
}

Shot3d off_look() {
  Shot3d look;
  look.yaw_deg = look.pitch_deg = look.roll_deg = look.height = 0;
  look.focal_mm = 50;
  look.aperture = 8;
  look.focus_x = look.focus_y = 0.5f;
  look.shadow = 0.4f;
  look.reflection = 0;
  look.offset_x = look.offset_y = 0;
  look.bokeh = vexil_app::shot_3d::Shot3dBokeh::circle;
  return look;
}

std::optional<Shot3d> current_shot3d(const AnnotateState& state) {
  if (!state.shot3d) return std::nullopt;
  Shot3d look = *state.shot3d;
  if (state.d3_drag_slider) set_d3_field(look, *state.d3_drag_slider, state.d3_drag_value);
  return look.clamped();
}

Shot3d shown_shot3d(const AnnotateState& state) {
  return current_shot3d(state).value_or(off_look());
}

uint32_t active_preset(const AnnotateState& state) {
  const auto look = current_shot3d(state);
  return look ? look->matching_preset() : 0;
}

std::optional<std::size_t> active_lens(const AnnotateState& state) {
  const auto look = current_shot3d(state);
  if (!look) return std::nullopt;
  for (std::size_t i = 0; i < kD3Lenses.size(); ++i)
    if (std::abs(look->focal_mm - kD3Lenses[i].focal_mm) < 0.6f) return i;
  return std::nullopt;
}

std::optional<uint8_t> active_bokeh(const AnnotateState& state) {
  const auto look = current_shot3d(state);
  if (!look) return std::nullopt;
  return uint8_t(look->bokeh);
}

float d3_slider_value(uint8_t index, float t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
  float v = 0;
  switch (index) {
    case 0:
      v = round_f(t * 100 - 50);
      break;
    case 1:
      v = round_f(t * 70 - 35);
      break;
    case 2:
      v = round_f(t * 40 - 20);
      break;
    case 3:
    case 6:
    case 7:
      v = round_f(t * 100) / 100;
      break;
    case 4:
      v = round_f(t * 184 + 16);
      break;
    case 5:
      v = round_f((t * 14.8f + 1.2f) * 10) / 10;
      break;
    default:
      return 0;
  }
  return std::clamp(v, kD3Sliders[index].min, kD3Sliders[index].max);
}

float d3_field(const Shot3d& look, uint8_t index) {
  switch (index) {
    case 0:
      return look.yaw_deg;
    case 1:
      return look.pitch_deg;
    case 2:
      return look.roll_deg;
    case 3:
      return look.height;
    case 4:
      return look.focal_mm;
    case 5:
      return look.aperture;
    case 6:
      return look.shadow;
    case 7:
      return look.reflection;
    default:
      return 0;
  }
}

void set_d3_field(Shot3d& look, uint8_t index, float value) {
  switch (index) {
    case 0:
      look.yaw_deg = value;
      break;
    case 1:
      look.pitch_deg = value;
      break;
    case 2:
      look.roll_deg = value;
      break;
    case 3:
      look.height = value;
      break;
    case 4:
      look.focal_mm = value;
      break;
    case 5:
      look.aperture = value;
      break;
    case 6:
      look.shadow = value;
      break;
    case 7:
      look.reflection = value;
      break;
    default:
      break;
  }
}

std::string d3_value_text(uint8_t index, float value) {
  // A canvas gesture leaves values between the slider's steps: shown to a tenth.
  const auto tenth = [](float v) { return std::round(v * 10.0f) / 10.0f; };
  switch (index) {
    case 0:
    case 1:
    case 2:
      return shortest(tenth(value)) + "°";
    case 4:
      return shortest(value) + "mm";
    case 5: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "f/%.1f", double(value));
      return buf;
    }
    default:
      return shortest(tenth(value * 100.0f)) + "%";
  }
}

float d3_fraction(uint8_t index, float value) {
  if (index >= kD3Sliders.size()) return 0;
  const auto& s = kD3Sliders[index];
  const float f = (value - s.min) / std::max(s.max - s.min, 0.0001f);
  return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

Effects apply_shot3d(AnnotateState& state) {
  if (state.shot3d) state.shot3d = state.shot3d->clamped();
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  state.changed = true;
  Effects e = refreshed();
  e.remember_look = true;
  return e;
}

Effects click_d3_preset(AnnotateState& state, uint32_t index) {
  if (index >= kD3Presets.size()) return {};
  push_undo(state);
  state.focus_picking = false;
  state.d3_drag_slider.reset();
  state.d3_drag_value = 0;
  state.d3_drag_turned_on = false;
  if (index == 0)
    state.shot3d.reset();
  else
    state.shot3d = preset_look(index);
  return apply_shot3d(state);
}

Effects click_d3_lens(AnnotateState& state, std::size_t index) {
  if (index >= kD3Lenses.size()) return {};
  push_undo(state);
  turn_on(state).focal_mm = kD3Lenses[index].focal_mm;
  return apply_shot3d(state);
}

Effects click_d3_bokeh(AnnotateState& state, uint8_t bokeh) {
  if (bokeh > 2) return {};
  push_undo(state);
  turn_on(state).bokeh = vexil_app::shot_3d::Shot3dBokeh(bokeh);
  return apply_shot3d(state);
}

Effects toggle_focus_pick(AnnotateState& state) {
  state.focus_picking = !state.focus_picking;
  if (state.focus_picking && !state.shot3d) {
    // Turning 3D on is a change of the look like any other: undoable and drawn at once.
    push_undo(state);
    state.shot3d = canvas::start_pose();
    return apply_shot3d(state);
  }
  Effects e;
  e.redraw = true;
  return e;
}

Effects pick_focus(AnnotateState& state, Point point) {
  if (!state.focus_picking) return {};
  push_undo(state);
  Shot3d& look = turn_on(state);
  look.focus_x = std::isfinite(point.x) ? std::clamp(point.x, 0.0f, 1.0f) : 0.5f;
  look.focus_y = std::isfinite(point.y) ? std::clamp(point.y, 0.0f, 1.0f) : 0.5f;
  state.focus_picking = false;
  return apply_shot3d(state);
}

Effects drag_d3_slider(AnnotateState& state, uint8_t index, float x, float left, float width) {
  if (index >= kD3Sliders.size()) return {};
  const float t = (x - left) / std::max(width, 1.0f);
  const float value = d3_slider_value(index, t);
  if (!state.d3_drag_slider && !state.shot3d) {
    state.shot3d = canvas::start_pose();
    state.d3_drag_turned_on = true;
  }
  state.d3_drag_slider = index;
  state.d3_drag_value = value;
  state.preview_dirty = true;
  return refreshed();
}

Effects release_d3_slider(AnnotateState& state) {
  const std::optional<uint8_t> index = std::exchange(state.d3_drag_slider, std::nullopt);
  const float value = state.d3_drag_value;
  const bool turned_on = state.d3_drag_turned_on;
  state.d3_drag_turned_on = false;
  if (!index) return {};
  Shot3d look = state.shot3d.value_or(canvas::start_pose());
  if (turned_on) state.shot3d.reset();
  push_undo(state);
  set_d3_field(look, *index, value);
  state.shot3d = look.clamped();
  return apply_shot3d(state);
}

Effects cancel_d3_slider(AnnotateState& state) {
  if (!state.d3_drag_slider) return {};
  state.d3_drag_slider.reset();
  state.d3_drag_value = 0;
  if (state.d3_drag_turned_on) state.shot3d.reset();
  state.d3_drag_turned_on = false;
  state.preview_dirty = true;
  return refreshed();
}

}  // namespace vexil_ui::windows::screenshots::editor::look
