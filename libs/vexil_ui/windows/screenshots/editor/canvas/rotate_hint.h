// The rotate zone as the user finds it: a turning-arrow cursor and a tooltip while the pointer
// is just outside a corner of the selected shape, image overlay or stacked capture, and the
// cursor kept while such a turn is dragged.
#pragma once

class QCursor;
class QWidget;

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

// The pointer turns a picture if pressed now (or is turning one).
bool over_rotate_zone(const AnnotateState& state);

// A circling arrow, drawn once.
const QCursor& rotate_cursor();

// Sets or clears the canvas's tooltip for the rotate zone; true while the pointer is over it.
bool show_rotate_hint(QWidget& canvas, const AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
