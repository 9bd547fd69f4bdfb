// Drawing on the selection with the bar's tools, without Qt: a press starts a gesture (a new
// shape, a freehand stroke, a layer picked up by Select), moves update it and the release makes
// the layer. Points arrive in view points and are kept as fractions of the selection.
#pragma once

#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

// Gestures shorter than this (canvas pixels, in both directions) draw nothing.
inline constexpr float kMinDrawPixels = 4;

// The pointer as a fraction of the selection, each axis clamped to -1.5..2.5.
vexil_app::overlay::OverlayPoint normalise(const RectF& selection, PointF at);

// A press with a tool inside the selection (edges included) starts a gesture; false when no tool
// is chosen or the press lies outside. `canvas_*` is the selection's capture size in pixels.
bool begin_annotate_drag(PickerAnnotateState& a, const RectF& selection, PointF at,
                         float canvas_width, float canvas_height);
// The pointer moved during a gesture; true when something on show changed.
bool move_annotate_drag(PickerAnnotateState& a, const RectF& selection, PointF at);
// The release: a new shape or stroke becomes a layer (with an undo step) and is selected. True
// when a gesture ended.
bool end_annotate_drag(PickerAnnotateState& a, const RectF& selection, PointF at);

// Keeps the layers where they are on screen when the selection moved or changed size by more
// than half a point: every point is expressed in the new rectangle (clamped to -1.5..2.5) and
// sizes follow the change of width. True when the layers changed.
bool remap_layers_to_selection(PickerAnnotateState& a, const RectF& selection);

// A double click on an arrow puts a curve knot on it there and starts dragging the knot (one undo
// step); false, with the history untouched, when no arrow lies under `at` or none takes a knot.
bool insert_knot_at(PickerAnnotateState& a, const RectF& selection, PointF at);

// The handles drawn on the selected arrow while no shape is being drawn: its start, the knots of
// a curved arrow (`knot` set) and its end, in view points.
struct ArrowHandle {
  PointF at;
  bool knot = false;
};
std::vector<ArrowHandle> arrow_handles(const PickerAnnotateState& a, const RectF& selection);

// The layer the gesture in progress would make, or none (too short, no gesture).
std::optional<vexil_app::shot_annotate::ShotLayer> drag_preview_layer(const PickerAnnotateState& a);

// The layer a tool draws from `start` to `end` (fractions) in the current style; none for tools
// that draw no shape (Select, Text, and those that draw strokes).
std::optional<vexil_app::shot_annotate::ShotLayer> shape_layer(
    const PickerAnnotateState& a, Tool tool, vexil_app::overlay::OverlayPoint start,
    vexil_app::overlay::OverlayPoint end);

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
