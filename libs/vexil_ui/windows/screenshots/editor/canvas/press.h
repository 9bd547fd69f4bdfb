// The canvas's left-button press: what it selects, which drag it starts (drawing, moving,
// resizing, turning, bending an arrow) and what it ends first (typing, an open menu). The
// pointer's position comes in image fractions; modifiers as this program names them everywhere:
// Shift or Ctrl on a layer adds it to the selection or takes it out, Shift squares what a drawing
// tool draws, Alt copies, Meta or Ctrl turns a corner. On empty canvas the select tool's drag is
// a marquee, with Alt (or Alt+Shift) a band of rows to cut.
// No Qt: the canvas turns the outcome into redraws and pictures.
#pragma once

#include <cstdint>

#include "vexil_ui/windows/screenshots/editor/drag_kind.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

struct PointerInput {
  Point window;  // window px
  Point image;   // image fractions
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
  int clicks = 1;
};

struct PointerOutcome {
  bool handled = false;    // the press was the canvas's (not ignored)
  bool redraw = false;     // draw the canvas again
  bool recompose = false;  // the layers changed: compose the picture again
};

PointerOutcome press(AnnotateState& state, const PointerInput& in);

// The selected arrow's start, end or knot (with its index) within 10 view px.
std::optional<vexil_app::shot_annotate::ArrowGripHit> hit_arrow_handle(const AnnotateState& state,
                                                                       Point image);

// Finds the text line at a point of the working copy (`text_band`).
void detect_text_band_at(AnnotateState& state, Point image);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
