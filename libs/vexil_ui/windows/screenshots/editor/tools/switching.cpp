#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

#include <algorithm>

#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"

namespace vexil_ui::windows::screenshots::editor::tools {

using vexil_app::overlay::OverlayMode;
using vexil_app::settings::ShotAnnotateMemory;
using vexil_app::settings::ShotAnnotateToolPrefs;

bool select_tool(AnnotateState& state, Tool t, const ShotAnnotateMemory* memory) {
  layers::commit_text(state);
  layers::commit_step_label(state);
  const Tool now = state.tool;
  const vexil_app::draw_tools::ToolSpec& spec = vexil_app::draw_tools::spec(t);
  if (spec.has_variants && t == now) {
    if (state.variant_row == t)
      state.variant_row.reset();
    else
      state.variant_row = t;
    return true;
  }
  if (t == Tool::select || t == now) {
    state.variant_row.reset();
    state.popover.reset();
    state.open_menu = false;
    state.preset_name_open = false;
    state.tool = Tool::select;
    state.text_band.reset();
    state.stroke_band.reset();
    state.pending_crop.reset();
    return true;
  }
  state.variant_row.reset();
  if (spec.has_variants) state.variant_row = t;
  state.selected_layer.reset();
  state.extra_selected.clear();
  state.selected_capture.reset();
  state.selected_overlay.reset();
  state.popover.reset();
  state.open_menu = false;
  state.preset_name_open = false;
  state.props_tab = 1;
  state.tool = t;
  state.text_band.reset();
  state.stroke_band.reset();
  // The crop tool starts from the whole picture; any other tool drops the rectangle. Neither
  // keeps the band of rows marked for cutting.
  if (t == Tool::crop) {
    if (!state.pending_crop) state.pending_crop = Rect{0, 0, 1, 1};
  } else {
    state.pending_crop.reset();
  }
  state.slice_band.reset();
  if (draws_layers(t)) {
    reset_style(state.style, t, state.default_color);
    if (memory != nullptr && spec.memory_key != nullptr) {
      if (const ShotAnnotateToolPrefs* prefs = memory->get(spec.memory_key)) {
        apply_prefs(state.style, *prefs);
        if (prefs->step_format) {
          const auto& layers = state.doc.layers();
          const bool has_steps = std::any_of(layers.begin(), layers.end(), [](const auto& l) {
            return l.mode == OverlayMode::step;
          });
          if (!has_steps) state.doc.step_format = *prefs->step_format;
        }
      }
    }
    fit_shape_to_tool(state.style, t);
  }
  return true;
}

std::optional<std::pair<std::string, ShotAnnotateToolPrefs>> style_to_remember(
    const AnnotateState& state) {
  if (state.selected_layer) {
    const auto& layers = state.doc.layers();
    if (*state.selected_layer >= layers.size()) return std::nullopt;
    const auto& entry = layers[*state.selected_layer];
    const char* key = memory_key_for_mode(entry.mode);
    if (key == nullptr) return std::nullopt;
    auto prefs = ShotAnnotateToolPrefs::from_layer(entry.mode, entry.layer);
    if (entry.mode == OverlayMode::step) prefs.step_format = state.doc.step_format;
    return std::pair{std::string(key), std::move(prefs)};
  }
  const Tool t = state.tool;
  const char* key = vexil_app::draw_tools::spec(t).memory_key;
  if (key == nullptr) return std::nullopt;
  return std::pair{std::string(key), prefs_from_style(t, state.style, state.doc.step_format)};
}

}  // namespace vexil_ui::windows::screenshots::editor::tools
