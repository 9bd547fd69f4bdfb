#include "vexil_ui/windows/screenshots/editor/frame.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"

namespace vexil_ui::windows::screenshots::editor {

ZoomChip zoom_chip(float zoom, Point pan) {
  ZoomChip chip;
  const bool zoomed = std::abs(zoom - 1) > 0.001f;
  const bool panned = std::max(std::abs(pan.x), std::abs(pan.y)) > 0.5f;
  chip.accent = zoomed || panned;
  chip.fit = !zoomed;
  if (zoomed) chip.percent = std::to_string(std::lround(double(zoom) * 100)) + "%";
  return chip;
}

bool layer_panel_shown(const AnnotateState& state) {
  return state.captures.size() >= 2 || !state.overlays.empty();
}

std::vector<LayerEntry> layer_entries(const AnnotateState& state) {
  std::vector<LayerEntry> out;
  for (std::size_t i = state.overlays.size(); i-- > 0;)
    out.push_back({LayerEntry::Kind::Overlay, i});
  for (std::size_t i = state.captures.size(); i-- > 0;)
    out.push_back({LayerEntry::Kind::Capture, i});
  return out;
}

bool overlay_add_enabled(const AnnotateState& state) {
  return state.overlays.size() < kMaxOverlays;
}

Point layer_menu_position(Point at, Size window) {
  // The menu is 148 wide and about 40 high; inside a smaller window it stays within it too.
  const float right = std::min(420.0f, std::max(8.0f, float(window.width) - 156));
  const float bottom = std::min(720.0f, std::max(40.0f, float(window.height) - 48));
  return {std::max(std::min(at.x, right), 8.0f), std::max(std::min(at.y, bottom), 40.0f)};
}

bool layer_menu_delete_enabled(const AnnotateState& state, LayerEntry::Kind kind) {
  return kind == LayerEntry::Kind::Overlay || state.captures.size() >= 2;
}

Checkerboard checkerboard(float width, float height) {
  Checkerboard board;
  board.square = std::clamp(std::max(width, height) / 32, 8.0f, 16.0f);
  board.rows = int(std::ceil(height / board.square));
  board.columns = int(std::ceil(width / board.square));
  return board;
}

bool shows_checkerboard(const AnnotateState& state) {
  if (state.background)
    return state.background->canvas_radius >= 0.5f ||
           state.background->fill == vexil_app::shot_package::BackgroundFill::Transparent;
  return state.shot_corner_radius >= 0.5f || state.captures.size() >= 2;
}

bool text_runs_past_bottom(const AnnotateState& state) {
  const auto typed = layers::typed_layer(state);
  if (!typed) return false;
  const float W = float(std::max<uint32_t>(state.image.width, 1));
  const float H = float(std::max<uint32_t>(state.image.height, 1));
  const auto box = vexil_app::shot_annotate::layer_pixel_box(*typed, W, H);
  // Half a pixel of rounding is no overflow.
  return std::isfinite(box.y) && std::isfinite(box.height) && box.y + box.height > H + 0.5f;
}

std::optional<std::string> status_key(const AnnotateState& state) {
  if (state.notice) return state.notice;
  if (text_runs_past_bottom(state)) return std::string("shot-annotate-text-past-edge");
  // A command waiting on its file chooser holds `saving` but works on nothing yet.
  if ((state.saving && state.busy) || !state.working_pixels || state.working_pixels->empty())
    return std::string("shot-annotate-working");
  return std::nullopt;
}

PresetsLabel presets_label(const AnnotateState& state) {
  // A chosen preset shows its name, never its id; a name not known (yet) shows the menu's title.
  if (state.chosen_bg_preset && !state.chosen_bg_preset_name.empty())
    return {state.chosen_bg_preset_name, false};
  if (state.chosen_bg_preset) return {"shot-bg-presets", true};
  const bool plain =
      !state.background && !state.watermark && state.transform.is_identity() && !state.shot3d;
  return {plain ? "shot-bg-preset-none" : "shot-bg-presets", true};
}

BarButtons bar_buttons(const AnnotateState& state) {
  return {!state.saving, !state.saving, !state.undo_stack.empty(), !state.redo_stack.empty()};
}

Rect editor_window_rect(Rect area, std::size_t open_editors) {
  const float w = std::max(std::min(1432.0f, area.width), 720.0f);
  const float h = std::max(std::min(800.0f, area.height), 480.0f);
  const float top = area.y + (area.height - h) / 2;
  const float room = area.y + area.height - (top + h);
  const std::size_t places = room >= 0 ? std::size_t(room / 32.0f) + 1 : 1;
  const float step = 32.0f * float(open_editors % places);
  return {std::round(area.x + (area.width - w) / 2 + step), std::round(top + step), w, h};
}

}  // namespace vexil_ui::windows::screenshots::editor
