#include "vexil_ui/windows/screenshots/editor/props/layer_rows.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vexil_ui::windows::screenshots::editor::props {

RowLabel row_label(const AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind == LayerEntry::Kind::Capture) {
    if (state.captures.size() == 1) return {"shot-layer-base", 0, {}};
    return {"shot-layer-capture", entry.index + 1, {}};
  }
  if (entry.index < state.overlays.size()) {
    const std::string& name = state.overlays[entry.index].name;
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return !std::isspace(static_cast<unsigned char>(c)); }))
      return {{}, 0, name};
  }
  return {"shot-layer-overlay", entry.index + 1, {}};
}

std::string row_opacity(const AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind == LayerEntry::Kind::Capture || entry.index >= state.overlays.size())
    return "100%";
  const auto& overlay = state.overlays[entry.index];
  float o = std::isfinite(overlay.opacity) ? std::clamp(overlay.opacity, 0.0f, 1.0f) : 0.0f;
  std::string out = std::to_string(long(std::nearbyint(double(o) * 100))) + "%";
  if (overlay.blend == vexil_app::shot_image_overlay::ShotOverlayBlend::Difference)
    out += " \u00b7 \u0394";
  return out;
}

std::string row_id(const LayerEntry& entry) {
  return (entry.kind == LayerEntry::Kind::Capture ? "shot-layer-cap-" : "shot-layer-ov-") +
         std::to_string(entry.index);
}

bool row_selected(const AnnotateState& state, const LayerEntry& entry) {
  const auto& selected =
      entry.kind == LayerEntry::Kind::Capture ? state.selected_capture : state.selected_overlay;
  return selected == entry.index;
}

bool row_visible(const AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind == LayerEntry::Kind::Capture || entry.index >= state.overlays.size()) return true;
  return state.overlays[entry.index].visible;
}

bool row_locked(const AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind == LayerEntry::Kind::Capture)
    return entry.index < state.captures.size() && state.captures[entry.index].locked;
  return entry.index < state.overlays.size() && state.overlays[entry.index].locked;
}

namespace {

void select_row(AnnotateState& state, const LayerEntry& entry) {
  state.selected_layer.reset();
  state.extra_selected.clear();
  if (entry.kind == LayerEntry::Kind::Capture) {
    state.selected_capture = entry.index;
    state.selected_overlay.reset();
  } else {
    state.selected_overlay = entry.index;
    state.selected_capture.reset();
  }
  state.props_tab = 1;
}

}  // namespace

Effect click_row(AnnotateState& state, std::optional<LayerMenu>& menu, const LayerEntry& entry) {
  menu.reset();
  select_row(state, entry);
  return {true, false, false};
}

Effect right_press_row(AnnotateState& state, std::optional<LayerMenu>& menu,
                       const LayerEntry& entry, Point at) {
  select_row(state, entry);
  menu = LayerMenu{entry, at};
  return {true, false, false};
}

bool toggle_row_visible(AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind != LayerEntry::Kind::Overlay || entry.index >= state.overlays.size()) return false;
  push_undo(state);
  state.overlays[entry.index].visible = !state.overlays[entry.index].visible;
  state.preview_dirty = true;
  state.changed = true;
  return true;
}

bool toggle_row_lock(AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind == LayerEntry::Kind::Capture) {
    if (entry.index >= state.captures.size()) return false;
    state.captures[entry.index].locked = !state.captures[entry.index].locked;
  } else {
    if (entry.index >= state.overlays.size()) return false;
    state.overlays[entry.index].locked = !state.overlays[entry.index].locked;
  }
  state.changed = true;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::props
