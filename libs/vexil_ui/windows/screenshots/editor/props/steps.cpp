#include "vexil_ui/windows/screenshots/editor/props/steps.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/overlay/steps.h"
#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayStepStyle;

std::optional<std::size_t> valid_selection(const AnnotateState& state) {
  if (state.selected_layer && *state.selected_layer < state.doc.layers().size())
    return state.selected_layer;
  return std::nullopt;
}

Effect write_style(AnnotateState& state, uint8_t style) {
  state.style.step_style = OverlayStepStyle(style);
  if (!state.selected_layer) return {true, false, true};
  const auto index = valid_selection(state);
  if (!index) return {true, false, true};
  push_undo(state);
  state.doc.layers_mut()[*index].layer.content_mut().step_style = OverlayStepStyle(style);
  state.preview_dirty = true;
  state.changed = true;
  return {true, true, true};
}

}  // namespace

OverlayStepStyle current_step_style(const AnnotateState& state) {
  if (const auto index = valid_selection(state))
    return state.doc.layers()[*index].layer.content().step_style;
  return state.style.step_style;
}

float current_step_size(const AnnotateState& state) {
  if (const auto index = valid_selection(state)) return state.doc.layers()[*index].layer.size;
  return state.style.step_size;
}

int step_size_chip(float size) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(size - kStepSizes[i]) < 0.006f) return i;
  return -1;
}

std::string step_start_text(const AnnotateState& state) {
  return vexil_app::overlay::format(state.doc.step_format, state.doc.step_start);
}

Effect pick_step_shape(AnnotateState& state, uint8_t shape) {
  const uint8_t current = uint8_t(current_step_style(state));
  state.popover.reset();
  return write_style(state, uint8_t(std::min<uint8_t>(shape, 1) * 2 + current % 2));
}

Effect toggle_step_fill(AnnotateState& state) {
  const uint8_t current = uint8_t(current_step_style(state));
  return write_style(state, uint8_t((current >= 2 ? 3 : 1) ^ (current % 2)));
}

Effect pick_step_size(AnnotateState& state, float size) {
  state.style.step_size = size;
  const float s = std::clamp(size, 0.02f, 0.2f);
  const auto& layers = state.doc.layers();
  if (std::none_of(layers.begin(), layers.end(),
                   [](const auto& e) { return e.mode == OverlayMode::step; }))
    return {true, false, true};
  push_undo(state);
  for (auto& entry : state.doc.layers_mut())
    if (entry.mode == OverlayMode::step) entry.layer.size = s;
  state.preview_dirty = true;
  state.changed = true;
  return {true, true, true};
}

Effect pick_step_format(AnnotateState& state, vexil_app::overlay::StepNumberFormat format) {
  if (state.doc.step_format == format) return {};
  layers::commit_step_label(state);
  push_undo(state);
  state.doc.step_format = format;
  state.doc.renumber_steps();
  state.preview_dirty = true;
  state.changed = true;
  return {true, true, true};
}

Effect step_start_delta(AnnotateState& state, int delta) {
  const int64_t now = state.doc.step_start;
  const int64_t next = std::clamp<int64_t>(now + delta, 1, 99);
  if (next == now) return {};
  layers::commit_step_label(state);
  push_undo(state);
  state.doc.step_start = uint32_t(next);
  state.doc.renumber_steps();
  state.preview_dirty = true;
  state.changed = true;
  return {true, true, false};
}

}  // namespace vexil_ui::windows::screenshots::editor::props
