#include "vexil_ui/windows/screenshots/editor/canvas/release.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/layer_build.h"
#include "vexil_ui/windows/screenshots/editor/canvas/marquee.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_tail.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using vexil_app::overlay::OverlayPoint;
using vexil_app::shot_annotate::ShotLayer;

namespace {

void append(AnnotateState& state, std::vector<ShotLayer> layers) {
  if (layers.empty()) return;
  if (state.drag_undo)
    push_undo_snapshot(state, std::move(*state.drag_undo));
  else
    push_undo(state);
  state.drag_undo.reset();
  auto& list = state.doc.layers_mut();
  for (auto& l : layers) list.push_back(std::move(l));
  state.selected_layer = list.size() - 1;
  state.extra_selected.clear();
  state.changed = true;
}

// The mosaic eraser: cuts the dragged rectangle out of the mosaic layers, one undo step when that
// changed anything, and drops the selection (indices no longer name the same layers).
void erase_mosaic(AnnotateState& state, const DragSpec& spec) {
  const auto area =
      erase_area(picture_style(state.style, state.image.width, state.image.height), spec);
  if (!area) return;
  const auto& layers = state.doc.layers();
  auto erased = vexil_app::shot_annotate::erase_mosaic_layers(
      layers, *area, float(std::max<uint32_t>(state.image.width, 1)),
      float(std::max<uint32_t>(state.image.height, 1)));
  if (erased == layers) return;
  if (state.drag_undo)
    push_undo_snapshot(state, std::move(*state.drag_undo));
  else
    push_undo(state);
  state.drag_undo.reset();
  state.doc.replace_layers(std::move(erased));
  state.selected_layer.reset();
  state.extra_selected.clear();
  state.selected_capture.reset();
  state.selected_overlay.reset();
  state.changed = true;
}

// The bubble's tail follows a drag of at least 4 image px across or down; a shorter one changes
// nothing and takes no undo step.
void commit_text_tail(AnnotateState& state, const AnnotateDrag& drag) {
  if (!drag.layers_at_press) return;
  state.doc.replace_layers(*drag.layers_at_press);
  const float W = float(std::max<uint32_t>(state.image.width, 1));
  const float H = float(std::max<uint32_t>(state.image.height, 1));
  if (std::abs(drag.current.x - drag.start.x) * W < 4 &&
      std::abs(drag.current.y - drag.start.y) * H < 4)
    return;
  set_text_tail(state, drag.index, drag.current);
  if (*drag.layers_at_press == state.doc.layers()) return;
  push_undo_snapshot(state, state.drag_undo ? std::move(*state.drag_undo) : snapshot(state));
  state.changed = true;
}

}  // namespace

DragSpec current_drag_spec(const AnnotateState& state, std::vector<OverlayPoint>& trail) {
  DragSpec spec;
  if (!state.drag) return spec;
  const AnnotateDrag& drag = *state.drag;
  spec.tool = state.tool;
  spec.x0 = drag.start.x;
  spec.y0 = drag.start.y;
  spec.x1 = drag.current.x;
  spec.y1 = drag.current.y;
  spec.width = state.image.width;
  spec.height = state.image.height;
  spec.shift = state.alt_held;
  spec.mosaic_erase = state.mosaic_erase;
  spec.stroke = drag.kind == kStroke;
  if (state.stroke_band && (spec.tool == Tool::highlighter || spec.tool == Tool::mosaic))
    spec.band = BandIn{*state.stroke_band, state.working_size.width, state.working_size.height};
  trail.clear();
  for (const Point& p : state.drag_points) trail.push_back({p.x, p.y});
  spec.trail = trail;
  return spec;
}

PointerOutcome release(AnnotateState& state, const PointerInput& in) {
  if (!state.drag) return {};
  state.alt_held = in.shift || in.alt;
  state.drag->current = axis_locked(state, in.image, in.shift);
  const AnnotateDrag drag = *state.drag;
  if (finish_marquee(state)) return {true, true, false};
  if (crop_or_slice_release(state)) {
    state.drag.reset();
    state.drag_undo.reset();
    return {true, true, false};
  }
  // Placed pictures store their new place (and the layers on a capture follow it).
  if (captures::finish_capture_drag(state) || overlays::finish_overlay_drag(state)) {
    state.drag_undo.reset();
    state.drag_points.clear();
    return {true, true, true};
  }
  PointerOutcome out{true, true, true};
  std::vector<OverlayPoint> trail;
  switch (drag.kind) {
    case kNewShape: {
      const DragSpec spec = current_drag_spec(state, trail);
      if (spec.tool == Tool::mosaic && spec.mosaic_erase) {
        erase_mosaic(state, spec);
        break;
      }
      if (auto layer = drag_to_layer(
              picture_style(state.style, state.image.width, state.image.height), state.doc, spec))
        append(state, {*layer});
      break;
    }
    case kStroke: {
      if (auto layer =
              drag_to_layer(picture_style(state.style, state.image.width, state.image.height),
                            state.doc, current_drag_spec(state, trail)))
        append(state, {*layer});
      break;
    }
    case kStepDrag: {
      const OverlayPoint start{drag.start.x, drag.start.y};
      const OverlayPoint end{drag.current.x, drag.current.y};
      if (drag.index < state.doc.layers().size()) {
        // From an existing marker only a drag away links a new one.
        if (!drag.moved) break;
        auto before = state.drag_undo ? std::move(*state.drag_undo) : snapshot(state);
        if (state.doc.push_step_link(drag.index, state.style.color, true, state.style.arrow_head,
                                     end.x, end.y, float(std::max<uint32_t>(state.image.width, 1)),
                                     float(std::max<uint32_t>(state.image.height, 1)),
                                     std::clamp(state.style.stroke_px, 1.0f, 64.0f))) {
          push_undo_snapshot(state, std::move(before));
          state.selected_layer = state.doc.layers().size() - 1;
          state.changed = true;
        }
        break;
      }
      append(state, step_layers(state.style, state.doc, start, drag.moved ? end : start,
                                state.image.width, state.image.height));
      break;
    }
    case kTextTail:
      commit_text_tail(state, drag);
      break;
    case kArrowBody:
      if (!drag.moved && drag.index < state.doc.layers().size()) {
        // A click on the body: a knot there.
        auto before = state.drag_undo ? std::move(*state.drag_undo) : snapshot(state);
        if (state.doc.layers_mut()[drag.index].layer.insert_curve_knot(drag.start.x,
                                                                       drag.start.y)) {
          push_undo_snapshot(state, std::move(before));
          state.changed = true;
        }
        break;
      }
      [[fallthrough]];
    default:
      // Edits were applied as the pointer moved; a press that changed the layers without a move
      // (a knot put in) still takes its undo step.
      if (state.drag_undo && state.drag_undo->layers &&
          !(*state.drag_undo->layers == state.doc.layers())) {
        push_undo_snapshot(state, std::move(*state.drag_undo));
        state.changed = true;
      }
      out.recompose = drag.moved;
      break;
  }
  state.drag.reset();
  state.drag_undo.reset();
  state.drag_points.clear();
  state.stroke_band.reset();
  return out;
}

bool finish_drag(AnnotateState& state) {
  if (!state.drag) return false;
  PointerInput in;
  in.image = state.drag->current;
  in.window = image_to_view(state, in.image);
  in.shift = state.alt_held;
  release(state, in);
  return true;
}

void drop_drag(AnnotateState& state) {
  end_drag_without_trace(state);
  state.space_held = false;
  state.alt_held = false;
  state.control_held = false;
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
