// Pieces of the canvas's painting: the checkerboard under the picture, the text-band marker, a
// stacked capture being dragged, the marquee, the rotate knob, the crop frame and the slice band.
#pragma once

class QColor;
class QPainter;
class QPointF;
class QRect;
class QSize;

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

struct BandMarker;

// White and grey squares from the picture's corner, the one at row 0, column 1 grey, cut at the
// picture's edges (`exposed` lies within it).
void paint_checkerboard(QPainter& painter, const QRect& picture, const QRect& exposed);

// The marker of the highlighter (`mosaic` false) or the mosaic tool: a pill over the band the
// swipe snaps to, or a faint bar where no line is found.
void paint_band_marker(QPainter& painter, const BandMarker& marker, bool mosaic);

// A stacked capture being dragged, where it would go over the picture that still shows it at its
// place, and the alignment guides its move snapped to (1 px lines in `guide`).
void paint_capture_drag(QPainter& painter, const AnnotateState& state, const QColor& guide);

// The select tool's marquee being dragged: a tinted rectangle outlined in `accent`.
void paint_marquee(QPainter& painter, const AnnotateState& state, const QColor& accent);

// The knob that turns the selected shape: a round button at `knob` joined to the box's corner
// `corner` by a line, a turning arrow in it.
void paint_rotate_knob(QPainter& painter, const QPointF& corner, const QPointF& knob,
                       const QColor& accent);

// The crop area dims what it leaves out and the band of rows to cut is tinted red, each under a
// white frame with thirds, corner brackets and edge ticks; `canvas` is the canvas's size.
void paint_crop_and_band(QPainter& painter, const AnnotateState& state, const QSize& canvas);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
