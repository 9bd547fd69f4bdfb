// Pieces of the canvas's painting: the checkerboard under the picture and the text-band marker.
#pragma once

class QPainter;
class QRect;

namespace vexil_ui::windows::screenshots::editor::canvas {

struct BandMarker;

// White and grey squares from the picture's corner, the one at row 0, column 1 grey, cut at the
// picture's edges (`exposed` lies within it).
void paint_checkerboard(QPainter& painter, const QRect& picture, const QRect& exposed);

// The marker of the highlighter (`mosaic` false) or the mosaic tool: a pill over the band the
// swipe snaps to, or a faint bar where no line is found.
void paint_band_marker(QPainter& painter, const BandMarker& marker, bool mosaic);

}  // namespace vexil_ui::windows::screenshots::editor::canvas
