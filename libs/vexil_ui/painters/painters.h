#pragma once

// Small drawings windows place in their canvases: the loading spinner, the colour picker's hue
// bar and saturation-value square, the mosaic style glyphs, the editor's crop frame and filled
// rectangle paths. Each is a pure function giving the quads or paths to paint, beside a paint
// function that draws them with the stroke its window uses.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <optional>
#include <vector>

#include "vexil_app/overlay/overlay.h"

class QPainter;

namespace vexil_ui::painters {

struct Quad {
  QRectF rect;
  QColor colour;
};

// The spinner's arc in `bounds`: 25 points over 0.72 of a turn, starting at `phase` turns from
// the positive x axis (clockwise on screen), radius min(w, h) / 2 - 1.5. None below 4 px.
std::optional<QPainterPath> spinner_path(const QRectF& bounds, float phase);
void paint_spinner(QPainter& painter, const QRectF& bounds, const QColor& colour, float phase);

// 48 strips of the hue circle, each overlapping the next by 0.6 px.
std::vector<Quad> hue_bar(const QRectF& bounds);
// 28 × 18 cells of the hue's saturation (across) and value (down): pure hue at the top right,
// black along the bottom.
std::vector<Quad> saturation_value_square(const QRectF& bounds, float hue_degrees);
void paint_quads(QPainter& painter, const std::vector<Quad>& quads);

// The HSV colour (hue in degrees, saturation and value 0..1) as 8-bit RGB, rounded.
QColor hsv_colour(float hue_degrees, float saturation, float value);

// The squares of a mosaic style's glyph, relative to `bounds` (counted as at least 4 × 4).
std::vector<QRectF> mosaic_glyph(vexil_app::overlay::OverlayMosaicStyle style,
                                 const QRectF& bounds);
void paint_mosaic_glyph(QPainter& painter, vexil_app::overlay::OverlayMosaicStyle style,
                        const QRectF& bounds, const QColor& colour);

// The crop frame over a crop rectangle: the outline, the thirds, the corner brackets and the
// edge handles, in that order.
struct CropFrame {
  qreal arm = 0;     // corner bracket arm: max(10, min(18, 0.18 w, 0.18 h))
  qreal handle = 0;  // edge handle length: max(8, min(12, 0.12 w, 0.12 h))
  QPainterPath outline;
  QPainterPath thirds;
  QPainterPath corners;
  QPainterPath handles;
};
CropFrame crop_frame(const QRectF& bounds);

// The drawn pieces of a styled line from `a` to `b`: the whole segment for solid, else the
// style's dash pattern walked along it. Only the first 512 px are drawn; a line shorter than
// 0.05 px, a pattern of no length or a non-finite length give nothing; at most 2048 pieces.
std::vector<QLineF> styled_line_pieces(vexil_app::overlay::OverlayStrokeStyle style,
                                       const QPointF& a, const QPointF& b, qreal width);
void paint_styled_line(QPainter& painter, const QColor& colour,
                       vexil_app::overlay::OverlayStrokeStyle style, const QPointF& a,
                       const QPointF& b, qreal width);
// Fewer than two points paint nothing; `fill` fills the closed path, else it is stroked at
// least 1 px wide (closed back to the first point with `close`).
void paint_polyline(QPainter& painter, const std::vector<QPointF>& points, const QColor& colour,
                    bool fill, bool close, QPointF offset, qreal width);

}  // namespace vexil_ui::painters
