// What the canvas shows while the user works: the layer list with the drag in progress applied
// (the shape being drawn, the stroke, the text being typed), and the marks over the picture (the
// selected layers' outlines and handles, the arrow ends and knots, the caret box of the text
// being typed). No Qt; marks are in canvas px.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

// The layers to compose now: the document's, plus the drawing drag's layer, with the typed text
// in the layer being edited. Shares the document's list when nothing is live.
vexil_app::shot_annotate::LayerSnapshot live_layers(const AnnotateState& state);

// A drag drawn over a picture composed once per drag: the layers of that static picture, and the
// layers drawn over it on every move (the new shape, or the layers being moved).
struct LiveSplit {
  vexil_app::shot_annotate::LayerSnapshot static_layers;
  std::vector<vexil_app::shot_annotate::ShotLayer> moving;
  // What the static picture stands for (the layers as the drag found them).
  const void* key = nullptr;
};
// True when the picture is the layers over the shot and nothing after them (no turn or flip, no
// watermark, no clipped corners), so drawing a layer over the picture is drawing it in place.
bool can_drag_live(const AnnotateState& state);
// The split of the drag in progress; none without a drag or when every layer may change.
std::optional<LiveSplit> live_split(const AnnotateState& state);

// The canvas px a layer covers: its turned box, or its points, widened by its stroke (at least
// 4 px) as shown.
Rect layer_view_bounds(const AnnotateState& state,
                       const vexil_app::shot_annotate::ShotLayer& entry);

struct SelectionMark {
  std::array<Point, 4> corners{};  // top-left, top-right, bottom-right, bottom-left
  std::vector<Point> handles;      // squares to draw
  std::vector<Point> knots;        // round dots (arrow ends and knots)
  bool outline = true;             // draw the box
  // The knob that turns the shape, beyond its top right corner (drawn joined to the corner).
  std::optional<Point> rotate_knob;
};
std::vector<SelectionMark> selection_marks(const AnnotateState& state);

// The selected image overlay and the selected stacked capture (among two or more), as the drag
// in progress places them: their turned boxes with eight handles each.
std::vector<SelectionMark> picture_marks(const AnnotateState& state);

// A stacked capture being dragged, drawn over the picture where it would go: its pixels and the
// canvas px of its corners (top-left, top-right, bottom-right, bottom-left).
struct CaptureGhost {
  Pixels image;
  uint32_t width = 0;
  uint32_t height = 0;
  std::array<Point, 4> corners{};
};
std::optional<CaptureGhost> capture_ghost(const AnnotateState& state);

// The alignment guides of a capture move that snapped (canvas px): a vertical line across the
// whole picture at the snapped x, then a horizontal one at the snapped y; none otherwise.
struct GuideLine {
  Point from;
  Point to;
};
std::vector<GuideLine> capture_guides(const AnnotateState& state);

// The area a mosaic eraser drag clears (canvas px), while one runs.
std::optional<Rect> mosaic_erase_box(const AnnotateState& state);

// The box of the text being typed (canvas px), for the input method's candidate window.
std::optional<Rect> text_input_box(const AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
