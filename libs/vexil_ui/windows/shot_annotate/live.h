// What the canvas shows while the user works: the layer list with the drag in progress applied
// (the shape being drawn, the stroke, the text being typed), and the marks over the picture (the
// selected layers' outlines and handles, the arrow ends and knots, the caret box of the text
// being typed). No Qt; marks are in canvas px.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "vexil_ui/windows/shot_annotate/state.h"

namespace vexil_ui::windows::shot_annotate {

// The layers to compose now: the document's, plus the drawing drag's layer, with the typed text
// in the layer being edited. Shares the document's list when nothing is live.
vexil_app::shot_annotate::LayerSnapshot live_layers(const AnnotateState& state);

struct SelectionMark {
  std::array<Point, 4> corners{};  // top-left, top-right, bottom-right, bottom-left
  std::vector<Point> handles;      // squares to draw
  std::vector<Point> knots;        // round dots (arrow ends and knots)
  bool outline = true;             // draw the box
};
std::vector<SelectionMark> selection_marks(const AnnotateState& state);

// The box of the text being typed (canvas px), for the input method's candidate window.
std::optional<Rect> text_input_box(const AnnotateState& state);

}  // namespace vexil_ui::windows::shot_annotate
