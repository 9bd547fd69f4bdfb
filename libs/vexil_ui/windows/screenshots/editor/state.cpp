#include "vexil_ui/windows/screenshots/editor/state.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_background/compose.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

// The fitted size with each side at least 1 (`fitted_size` leaves a zero side at 0).
Size fit_within(uint32_t width, uint32_t height, uint32_t max_width,
                uint32_t max_height = picture::kMaxPictureHeight) {
  const picture::FitSize fit = picture::fitted_size(width, height, max_width, max_height);
  return {std::max<uint32_t>(fit.width, 1), std::max<uint32_t>(fit.height, 1)};
}

void add_unique(std::vector<std::size_t>& list, std::size_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

void clear_selection(AnnotateState& state) {
  state.selected_layer.reset();
  state.extra_selected.clear();
  state.selected_capture.reset();
  state.selected_overlay.reset();
}

}  // namespace

Size working_size_for(uint32_t width, uint32_t height, uint32_t max_width) {
  return fit_within(width, height, max_width);
}

Size preview_size_for(uint32_t width, uint32_t height) {
  return fit_within(width, height, kPreviewMaxWidth, picture::kMaxShownHeight);
}

std::string first_palette_color(const std::vector<std::string>& palette) {
  return palette.empty() ? std::string(kFallbackColor) : palette.front();
}

AnnotateState new_state(const Shot& shot, const std::vector<std::string>& palette,
                        const OpeningLook& look, bool from_package) {
  AnnotateState state;
  state.image = shot.unbaked ? *shot.unbaked : shot;
  state.image.unbaked.reset();
  if (!from_package && !(shot.baked && !shot.unbaked)) {
    state.background = look.bg;
    state.watermark = look.watermark;
    state.transform = look.transform;
    state.shot3d = look.three_d;
    state.output_size = look.out_size;
    // The group tab of the opening size (none of the groups: the first).
    const uint32_t group = vexil_app::shot_background::classify_bg_size(look.out_size);
    state.output_size_tab = group >= 5 ? 0 : uint8_t(group);
    state.shot_corner_radius = look.canvas_radius;
    state.chosen_bg_preset = look.preset_id;
  }
  state.working_size = working_size_for(state.image.width, state.image.height);
  state.default_color = first_palette_color(palette);
  state.style.color = state.default_color;
  state.preview_size = preview_size_for(state.image.width, state.image.height);
  Capture whole;
  whole.image = state.image.pixels;
  whole.rect = state.image.rect;
  whole.id = 1;
  whole.width = std::max<uint32_t>(state.image.width, 1);
  whole.height = std::max<uint32_t>(state.image.height, 1);
  state.captures = {whole};
  state.opening_captures = state.captures;
  state.opening_image = state.image;
  state.opening_layers = state.doc.snapshot();
  return state;
}

AnnotateSnapshot snapshot(const AnnotateState& state) {
  AnnotateSnapshot snap;
  snap.background = state.background;
  snap.watermark = state.watermark;
  snap.layers = state.doc.snapshot();
  snap.step_start = state.doc.step_start;
  snap.step_format = state.doc.step_format;
  snap.image = state.image;
  snap.captures = state.captures;
  snap.overlays = state.overlays;
  snap.transform = state.transform;
  snap.shot3d = state.shot3d;
  snap.output_size = state.output_size;
  snap.shot_corner_radius = state.shot_corner_radius;
  snap.overlay_play_ms = state.overlay_play_ms;
  snap.overlay_compare = state.overlay_compare;
  snap.working_pixels = state.working_pixels;
  snap.working_size = state.working_size;
  return snap;
}

void push_undo(AnnotateState& state) { push_undo_snapshot(state, snapshot(state)); }

void push_undo_snapshot(AnnotateState& state, AnnotateSnapshot snap) {
  state.undo_stack.push_back(std::move(snap));
  if (state.undo_stack.size() > kUndoLimit) {
    const auto extra = static_cast<std::ptrdiff_t>(state.undo_stack.size() - kUndoLimit);
    state.undo_stack.erase(state.undo_stack.begin(), state.undo_stack.begin() + extra);
  }
  state.redo_stack.clear();
  ++state.edits;
}

namespace {

bool step_back(AnnotateState& state, std::vector<AnnotateSnapshot>& from,
               std::vector<AnnotateSnapshot>& to) {
  if (from.empty()) return false;
  AnnotateSnapshot current = snapshot(state);
  AnnotateSnapshot taken = std::move(from.back());
  from.pop_back();
  to.push_back(std::move(current));
  restore_state(state, std::move(taken));
  ++state.edits;
  return true;
}

}  // namespace

bool undo(AnnotateState& state) { return step_back(state, state.undo_stack, state.redo_stack); }
bool redo(AnnotateState& state) { return step_back(state, state.redo_stack, state.undo_stack); }

void restore_state(AnnotateState& state, AnnotateSnapshot snap) {
  const bool image_changed = snap.image.pixels != state.image.pixels ||
                             snap.image.width != state.image.width ||
                             snap.image.height != state.image.height;
  // The document's own checkpoints belong to the list being replaced.
  AnnotateDoc doc;
  doc.replace_layers(snap.layers ? *snap.layers : vexil_app::shot_annotate::LayerList{});
  doc.step_start = snap.step_start;
  doc.step_format = snap.step_format;
  state.doc = std::move(doc);
  state.image = std::move(snap.image);
  state.captures = std::move(snap.captures);
  state.overlays = std::move(snap.overlays);
  state.background = std::move(snap.background);
  state.watermark = std::move(snap.watermark);
  state.transform = snap.transform;
  state.shot3d = snap.shot3d;
  state.output_size = snap.output_size;
  state.shot_corner_radius = snap.shot_corner_radius;
  state.overlay_play_ms = snap.overlay_play_ms;
  state.overlay_compare = snap.overlay_compare;
  state.overlays_playing =
      state.overlay_compare == OverlayCompare::Flash && !state.overlays.empty();
  if (!state.overlays_playing) ++state.overlay_play_generation;
  clear_selection(state);
  state.drag.reset();
  state.drag_undo.reset();
  state.drag_points.clear();
  state.text_edit.reset();
  state.step_label_edit.reset();
  state.pan_drag.reset();
  state.pose_drag.reset();
  state.capture_drag_before.reset();
  state.overlay_drag_before.reset();
  state.overlay_opacity_live.reset();
  if (!state.overlays_playing) state.overlay_play_phase = true;
  if (snap.working_pixels && !snap.working_pixels->empty()) {
    state.working_pixels = std::move(snap.working_pixels);
    state.working_size = snap.working_size;
  } else if (image_changed) {
    state.working_pixels.reset();
    state.working_size =
        working_size_for(state.image.width, state.image.height, state.working_max_width);
  }
  if (image_changed) {
    state.preview_size = preview_size_for(state.image.width, state.image.height);
    ++state.working_generation;
  }
  state.preview_dirty = true;
}

std::vector<std::size_t> selected_layers(const AnnotateState& state) {
  std::vector<std::size_t> out = state.extra_selected;
  if (state.selected_layer) add_unique(out, *state.selected_layer);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::size_t> group_members(const AnnotateState& state, std::size_t index) {
  const auto& layers = state.doc.layers();
  if (index >= layers.size() || !layers[index].group) return {index};
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i].group == layers[index].group) out.push_back(i);
  return out;
}

void select_layer(AnnotateState& state, std::size_t index) {
  state.selected_capture.reset();
  state.selected_overlay.reset();
  state.selected_layer = index;
  state.extra_selected.clear();
  for (std::size_t m : group_members(state, index))
    if (m != index) state.extra_selected.push_back(m);
}

void select_all_layers(AnnotateState& state) {
  const std::size_t count = state.doc.layers().size();
  if (count == 0) return;
  state.selected_capture.reset();
  state.selected_overlay.reset();
  state.selected_layer = count - 1;
  state.extra_selected.clear();
  for (std::size_t i = 0; i + 1 < count; ++i) state.extra_selected.push_back(i);
}

void toggle_layer_selection(AnnotateState& state, std::size_t index) {
  const auto members = group_members(state, index);
  const auto selected = selected_layers(state);
  const bool all_selected = std::all_of(members.begin(), members.end(), [&](std::size_t m) {
    return std::binary_search(selected.begin(), selected.end(), m);
  });
  if (!all_selected) {
    if (state.selected_layer) add_unique(state.extra_selected, *state.selected_layer);
    for (std::size_t m : members) {
      if (!state.selected_layer)
        state.selected_layer = m;
      else if (m != *state.selected_layer)
        add_unique(state.extra_selected, m);
    }
    state.selected_layer = index;
    return;
  }
  for (std::size_t m : members) {
    if (state.selected_layer == m) state.selected_layer.reset();
    std::erase(state.extra_selected, m);
  }
  if (!state.selected_layer && !state.extra_selected.empty()) {
    state.selected_layer = state.extra_selected.back();
    state.extra_selected.pop_back();
  }
}

bool end_drag_without_trace(AnnotateState& state) {
  const bool dragging = state.drag.has_value();
  if (dragging) {
    // A move, resize or bend changes the list as it runs; a shape being drawn is only shown.
    const AnnotateDrag& d = *state.drag;
    if (state.drag_undo && state.drag_undo->layers) {
      state.doc.replace_layers(*state.drag_undo->layers);
    } else if (d.layers_at_press) {
      // A drag that moved already took its undo step (the record as the press found it): that
      // step goes with the drag.
      if (d.moved && !state.undo_stack.empty() &&
          state.undo_stack.back().layers == d.layers_at_press)
        state.undo_stack.pop_back();
      state.doc.replace_layers(*d.layers_at_press);
    }
    state.preview_dirty = true;
  }
  state.drag.reset();
  state.drag_undo.reset();
  state.drag_points.clear();
  state.stroke_band.reset();
  state.capture_drag_before.reset();
  state.overlay_drag_before.reset();
  return dragging;
}

bool cancel_interaction(AnnotateState& state) {
  const bool dragging = end_drag_without_trace(state);
  clear_selection(state);
  return dragging;
}

Deleted delete_selection(AnnotateState& state) {
  if (state.selected_overlay) return Deleted::Overlay;
  if (state.selected_capture) return Deleted::Capture;
  auto layers = selected_layers(state);
  if (layers.empty()) return Deleted::Nothing;
  push_undo(state);
  state.doc.remove_layers(std::move(layers));
  clear_selection(state);
  state.preview_dirty = true;
  state.changed = true;
  return Deleted::Layers;
}

bool select_handed_tool(AnnotateState& state, Tool tool) {
  if (!tools::draws_layers(tool)) return false;
  state.tool = tool;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor
