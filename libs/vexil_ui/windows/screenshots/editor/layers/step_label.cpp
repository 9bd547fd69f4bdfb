#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"

#include <algorithm>

#include "vexil_app/overlay/steps.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"

namespace vexil_ui::windows::screenshots::editor::layers {

using vexil_app::overlay::OverlayMode;

namespace {

bool is_step(const AnnotateState& state, std::size_t index) {
  const auto& layers = state.doc.layers();
  return index < layers.size() && layers[index].mode == OverlayMode::step;
}

std::string cut(std::string text) {
  const std::size_t chars = text::textinput::char_count(text);
  if (chars <= kStepLabelMaxChars) return text;
  return text::textinput::char_slice(text, 0, kStepLabelMaxChars);
}

}  // namespace

bool begin_step_label(AnnotateState& state, std::size_t index) {
  if (!is_step(state, index)) return false;
  if (state.step_label_edit && state.step_label_edit->first == index) return true;
  if (state.text_edit) commit_text(state);
  commit_step_label(state);
  // The commit may have removed a blank text layer before the marker.
  if (!is_step(state, index)) return false;
  const std::string label = cut(state.doc.layers()[index].layer.content().text);
  state.step_label_edit = std::pair{index, label};
  const std::size_t end = text::textinput::char_count(label);
  state.step_label_sel = {end, end};
  return true;
}

std::string set_step_label_text(AnnotateState& state, std::string_view text, std::size_t caret) {
  if (!state.step_label_edit) return {};
  std::string label = cut(vexil_app::overlay::sanitize_step_label(text));
  const std::size_t at = std::min(caret, text::textinput::char_count(label));
  state.step_label_edit->second = label;
  state.step_label_sel = {at, at};
  state.preview_dirty = true;
  return label;
}

bool discard_step_label(AnnotateState& state) {
  if (!state.step_label_edit) return false;
  state.step_label_edit.reset();
  state.preview_dirty = true;
  return true;
}

std::string step_label_text(const AnnotateState& state) {
  const auto& layers = state.doc.layers();
  if (state.selected_layer && is_step(state, *state.selected_layer)) {
    if (state.step_label_edit && state.step_label_edit->first == *state.selected_layer)
      return state.step_label_edit->second;
    return layers[*state.selected_layer].layer.content().text;
  }
  return state.doc.next_step_label().label;
}

bool commit_step_label(AnnotateState& state) {
  if (!state.step_label_edit) return false;
  auto [index, typed] = std::move(*state.step_label_edit);
  state.step_label_edit.reset();
  const std::string label = cut(vexil_app::overlay::sanitize_step_label(typed));
  if (label.empty() || !is_step(state, index) ||
      label == state.doc.layers()[index].layer.content().text)
    return false;
  auto before = snapshot(state);
  if (!state.doc.set_step_label(index, label)) return false;
  push_undo_snapshot(state, std::move(before));
  state.preview_dirty = true;
  state.changed = true;
  return true;
}

bool step_number_delta(AnnotateState& state, int32_t delta) {
  if (!state.selected_layer || !is_step(state, *state.selected_layer)) return false;
  const std::size_t index = *state.selected_layer;
  if (state.step_label_edit && state.step_label_edit->first == index) {
    state.step_label_edit->second = cut(vexil_app::overlay::next_step_label(
        state.step_label_edit->second, state.doc.step_format, delta <= 0 ? -1 : 1));
    state.preview_dirty = true;
    return true;
  }
  auto before = snapshot(state);
  if (!state.doc.bump_step_label(index, delta)) return false;
  push_undo_snapshot(state, std::move(before));
  state.preview_dirty = true;
  state.changed = true;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::layers
