// The 3D tab's state: the look shown (the stored tilt with a dragged slider's live value, or the
// values shown while 3D is off), the look, lens and bokeh chips, focus picking, and the eight
// sliders whose value lives apart until the release commits it as one undo step. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::look {

using vexil_app::shot_3d::Shot3d;

struct D3Preset {
  const char* id;
  const char* key;
};
// Index 0 is Flat (3D off); 1..4 the named looks.
extern const std::array<D3Preset, 5> kD3Presets;
struct D3Lens {
  const char* id;
  const char* key;
  float focal_mm;
};
extern const std::array<D3Lens, 3> kD3Lenses;
struct D3Bokeh {
  const char* id;
  const char* key;
};
extern const std::array<D3Bokeh, 3> kD3Bokeh;

struct D3Slider {
  const char* caption_key;
  float min;
  float max;
};
extern const std::array<D3Slider, 8> kD3Sliders;

// The whole record a look chip writes (1..4).
Shot3d preset_look(uint32_t index);
// The values shown while 3D is off.
Shot3d off_look();

// The stored tilt with the live slider value, clamped; none while 3D is off.
std::optional<Shot3d> current_shot3d(const AnnotateState& state);
// What the tab shows: `current_shot3d` or the off look.
Shot3d shown_shot3d(const AnnotateState& state);
// The active look chip: 0 (Flat) while 3D is off, else the matching look, 5 for none.
uint32_t active_preset(const AnnotateState& state);
// The active lens chip, if any (within 0.6 mm; 24, then 50, then 85).
std::optional<std::size_t> active_lens(const AnnotateState& state);
std::optional<uint8_t> active_bokeh(const AnnotateState& state);

// A slider's value for the pointer fraction t (0..1), rounded and within its range.
float d3_slider_value(uint8_t index, float t);
float d3_field(const Shot3d& look, uint8_t index);
void set_d3_field(Shot3d& look, uint8_t index, float value);
// "22°", "42%", "50mm", "f/5.6".
std::string d3_value_text(uint8_t index, float value);
// The knob's place on the track, 0..1.
float d3_fraction(uint8_t index, float value);

// Ends every committed 3D change: clamps, asks for the look to be remembered, refreshes.
Effects apply_shot3d(AnnotateState& state);
Effects click_d3_preset(AnnotateState& state, uint32_t index);
Effects click_d3_lens(AnnotateState& state, std::size_t index);
Effects click_d3_bokeh(AnnotateState& state, uint8_t bokeh);
// Toggles focus picking; turning it on with 3D off turns 3D on as one undo step.
Effects toggle_focus_pick(AnnotateState& state);
// A press while picking: `point` in image fractions.
Effects pick_focus(AnnotateState& state, Point point);

// A press or move on slider `index` at pointer x over a track at `left`, `width` px wide.
Effects drag_d3_slider(AnnotateState& state, uint8_t index, float x, float left, float width);
// The release, wherever it happens: commits the live value as one undo step holding the look from
// before the drag (3D off when the drag turned it on).
Effects release_d3_slider(AnnotateState& state);
// The window lost activation mid-drag: the live value is dropped.
Effects cancel_d3_slider(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::look
