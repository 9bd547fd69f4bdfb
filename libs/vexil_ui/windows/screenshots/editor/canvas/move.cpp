#include "vexil_ui/windows/screenshots/editor/canvas/move.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/draw_tools/draw_tools.h"
#include "vexil_app/draw_tools/highlighter/highlighter.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_tail.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using vexil_app::overlay::OverlayPoint;
using vexil_app::shot_annotate::EDIT_MAX;
using vexil_app::shot_annotate::EDIT_MIN;

namespace {

float edit_clamp(float v) { return std::clamp(v, EDIT_MIN, EDIT_MAX); }

// The layers as the press found them, the selection moved by (dx, dy).
void move_selection(AnnotateState& state, const AnnotateDrag& drag, float dx, float dy) {
  AnnotateDoc& doc = state.doc;
  doc.replace_layers(*drag.layers_at_press);
  for (std::size_t i : selected_layers(state))
    if (i < doc.layers().size()) doc.patch_translate(i, dx, dy);
}

// An arrow's body moves once the pointer went 6 px, a bubble's tail 4 image px across or
// down; other drags after 2.5 image px.
bool moved_far_enough(const AnnotateDrag& drag, const PointerInput& in, uint32_t W, uint32_t H) {
  return drag.kind == kArrowBody
             ? std::hypot(in.window.x - drag.start_window.x, in.window.y - drag.start_window.y) >= 6
         : drag.kind == kTextTail ? std::abs(drag.current.x - drag.start.x) * float(W) >= 4 ||
                                        std::abs(drag.current.y - drag.start.y) * float(H) >= 4
                                  : drag_moved(drag, W, H);
}

// The drags that draw: a new shape or step, a stroke, a bubble's tail. False for any other.
bool follow_drawing(AnnotateState& state, AnnotateDrag& drag, const PointerInput& in,
                    bool moved_now) {
  switch (drag.kind) {
    case kNewShape:
    case kStepDrag:
      drag.moved = drag.moved || moved_now;
      grow_stroke_band(state, in.image);
      state.drag_points.push_back(drag.current);
      return true;
    case kStroke: {
      drag.moved = drag.moved || moved_now;
      grow_stroke_band(state, in.image);
      // A stroke that found a text line follows it (the highlighter's freehand brushes): its
      // samples lie on the line.
      const auto* type = vexil_app::draw_tools::type_of(state.tool);
      if (state.stroke_band && type != nullptr && type->strokes(shape_style(state.style))) {
        const BandIn band{*state.stroke_band, state.working_size.width, state.working_size.height};
        const auto on_line = vexil_app::draw_tools::highlighter::on_line(band, in.image.x);
        state.drag_points.push_back({on_line.x, on_line.y});
      } else {
        state.drag_points.push_back(in.image);
      }
      return true;
    }
    case kTextTail:
      // The tail is shown where it would go; the release decides and takes the undo step.
      drag.moved = moved_now;
      if (drag.layers_at_press) state.doc.replace_layers(*drag.layers_at_press);
      if (moved_now) set_text_tail(state, drag.index, drag.current);
      return true;
    default:
      return false;
  }
}

// An Alt drag of the selection moves copies: the copies become the selection; the originals
// stay where they were.
void copy_selection_for_drag(AnnotateState& state, AnnotateDrag& drag) {
  const auto selected = selected_layers(state);
  const std::size_t first = drag.layers_at_press->size();
  state.extra_selected.clear();
  state.selected_layer.reset();
  for (std::size_t k = 0; k < selected.size(); ++k) {
    if (selected[k] == drag.index)
      state.selected_layer = first + k;
    else
      state.extra_selected.push_back(first + k);
  }
  AnnotateDoc& doc = state.doc;
  doc.replace_layers(*drag.layers_at_press);
  auto& list = doc.layers_mut();
  for (std::size_t i : selected) list.push_back(list[i]);
  drag.layers_at_press = doc.snapshot();
  drag.alt_copy = false;
}

// The first real move of an editing drag: the undo step it took at the press is kept.
void begin_editing_drag(AnnotateState& state, AnnotateDrag& drag) {
  drag.moved = true;
  if (state.drag_undo) {
    push_undo_snapshot(state, std::move(*state.drag_undo));
    state.drag_undo.reset();
  }
  if (drag.kind == kLayerMove && drag.alt_copy) copy_selection_for_drag(state, drag);
}

// The layers as the press found them, changed by the editing drag to where the pointer is now.
void apply_editing_drag(AnnotateState& state, AnnotateDrag& drag, uint32_t W, uint32_t H) {
  const float dx = drag.current.x - drag.start.x;
  const float dy = drag.current.y - drag.start.y;
  const OverlayPoint start{drag.start.x, drag.start.y};
  const OverlayPoint now{drag.current.x, drag.current.y};
  switch (drag.kind) {
    case kLayerMove:
      move_selection(state, drag, dx, dy);
      break;
    case kLayerResize:
    case kLayerRotate: {
      state.doc.replace_layers(*drag.layers_at_press);
      if (!drag.layer_before || drag.index >= state.doc.layers().size()) break;
      auto& entry = state.doc.layers_mut()[drag.index];
      if (drag.kind == kLayerResize)
        vexil_app::shot_annotate::apply_box_resize(entry.layer, entry.mode, drag.handle,
                                                   *drag.layer_before, start, now, float(W),
                                                   float(H));
      else
        vexil_app::shot_annotate::apply_layer_rotate(entry.layer, *drag.layer_before, start, now,
                                                     float(W), float(H));
      break;
    }
    case kArrowHandle: {
      state.doc.replace_layers(*drag.layers_at_press);
      if (drag.index >= state.doc.layers().size()) break;
      vexil_app::shot_annotate::move_arrow_grip(state.doc.layers_mut()[drag.index].layer,
                                                {drag.arrow_point, drag.knot},
                                                {edit_clamp(now.x), edit_clamp(now.y)});
      break;
    }
    case kArrowBody:
      move_selection(state, drag, dx, dy);
      break;
    default:
      break;
  }
}

// Shift turns a shape in steps of 15 degrees.
void turn_in_steps(AnnotateState& state, std::size_t index) {
  if (index >= state.doc.layers().size()) return;
  float& degrees = state.doc.layers_mut()[index].layer.rotate;
  if (std::isfinite(degrees)) degrees = std::round(degrees / 15) * 15;
}

}  // namespace

PointerOutcome move(AnnotateState& state, const PointerInput& in) {
  state.hover_point = in.image;
  if (!state.drag) {
    hover_text_band(state, in.image);
    return {};
  }
  state.alt_held = in.shift || in.alt;
  AnnotateDrag& drag = *state.drag;
  drag.current = axis_locked(state, in.image, in.shift);
  // The crop rectangle and the slice band change apart from the document: only a redraw.
  if (crop_or_slice_move(state, in.shift)) return {true, true, false};
  if (drag.kind == kMarquee) return {true, true, false};
  const uint32_t W = std::max<uint32_t>(state.image.width, 1);
  const uint32_t H = std::max<uint32_t>(state.image.height, 1);
  const bool moved_now = moved_far_enough(drag, in, W, H);
  if (follow_drawing(state, drag, in, moved_now)) return {true, true, true};
  // A stacked capture is shown where it would go over the picture; the release places it.
  if (capture_drag(drag.kind)) {
    drag.moved = drag.moved || moved_now;
    return {true, true, false};
  }
  // Editing drags change the document: nothing until the pointer really moved.
  if (!drag.moved && !moved_now) return {true, false, false};
  if (!drag.moved) begin_editing_drag(state, drag);
  state.changed = true;
  apply_editing_drag(state, drag, W, H);
  if (drag.kind == kLayerRotate && in.shift) turn_in_steps(state, drag.index);
  return {true, true, true};
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
