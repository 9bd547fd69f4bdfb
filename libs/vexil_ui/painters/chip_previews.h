#pragma once

// The small drawings of the property panel's style choices: a step marker's shape, a highlighter
// brush, an arrow's path kind and head, and a mosaic style. Each gives the shapes of a schematic
// sample in the bounds it is given (not clipped to them: a wide sample may reach past a small
// canvas), beside one paint function that draws them in a single colour.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <cstdint>
#include <vector>

class QPainter;

namespace vexil_ui::painters {

// One piece of a preview: a path filled, or stroked `width` px wide.
struct PreviewShape {
  QPainterPath path;
  bool fill = true;
  qreal width = 0;
};
using Preview = std::vector<PreviewShape>;

// Step marker: 0 circle, 1 square; filled or as an outline.
Preview step_shape_preview(uint8_t shape, bool filled, const QRectF& bounds);
// Highlighter brush: 1 marker, 2 chisel, 3 soft; 0 (area) and anything else a filled box.
Preview highlight_preview(uint8_t style, const QRectF& bounds);
// Path kind, by its lowest bit: straight, or a curve bending upwards.
Preview path_preview(uint8_t kind, const QRectF& bounds);
// Arrow head 0..7 on a shaft 8 px inside each side; 8 and above draw the shaft alone. The taper
// is its polygon alone, or nothing when that has fewer than three points.
Preview arrow_head_preview(uint8_t head, const QRectF& bounds);
// Mosaic style 0..7 inside the bounds less 4 px (at least 4 × 4); 7 and above the secure blur.
Preview mosaic_preview(uint8_t style, const QRectF& bounds);

void paint_preview(QPainter& painter, const Preview& preview, const QColor& colour);

}  // namespace vexil_ui::painters
