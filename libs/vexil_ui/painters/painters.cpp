#include "vexil_ui/painters/painters.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "vexil_app/overlay/geometry.h"
#include "vexil_ui/theme/hsv.h"

namespace vexil_ui::painters {
namespace {

using vexil_app::overlay::OverlayMosaicStyle;

QPen stroke(const QColor& colour, qreal width) {
  QPen pen(colour, width);
  pen.setMiterLimit(4.0);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

}  // namespace

std::optional<QPainterPath> spinner_path(const QRectF& bounds, float phase) {
  if (bounds.width() < 4 || bounds.height() < 4) return std::nullopt;
  const qreal radius = std::min(bounds.width(), bounds.height()) / 2 - 1.5;
  const QPointF centre = bounds.center();
  QPainterPath path;
  for (int k = 0; k <= 24; ++k) {
    const qreal angle = phase * 2 * std::numbers::pi + (k / 24.0) * 4.523894;
    const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    if (k == 0) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
  }
  return path;
}

void paint_spinner(QPainter& painter, const QRectF& bounds, const QColor& colour, float phase) {
  const std::optional<QPainterPath> path = spinner_path(bounds, phase);
  if (!path) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.strokePath(*path, stroke(colour, 2.0));
  painter.restore();
}

QColor hsv_colour(float hue_degrees, float saturation, float value) {
  return QColor::fromRgb(QRgb(theme::hsv_to_rgb(hue_degrees, saturation, value)));
}

std::vector<Quad> hue_bar(const QRectF& bounds) {
  const qreal strip = std::max<qreal>(bounds.width(), 1) / 48;
  const qreal height = std::max<qreal>(bounds.height(), 1);
  std::vector<Quad> quads;
  quads.reserve(48);
  for (int i = 0; i < 48; ++i) {
    const float hue = std::fmod(i / 47.0f * 360.0f, 360.0f);
    quads.push_back(
        {QRectF(bounds.x() + strip * i, bounds.y(), strip + 0.6, height), hsv_colour(hue, 1, 1)});
  }
  return quads;
}

std::vector<Quad> saturation_value_square(const QRectF& bounds, float hue_degrees) {
  const float hue = std::fmod(std::fmod(hue_degrees, 360.0f) + 360.0f, 360.0f);
  const qreal cell_x = std::max<qreal>(bounds.width(), 1) / 28;
  const qreal cell_y = std::max<qreal>(bounds.height(), 1) / 18;
  std::vector<Quad> quads;
  quads.reserve(28 * 18);
  for (int i = 0; i < 18; ++i) {
    const float value = std::clamp(1 - i / 17.0f, 0.0f, 1.0f);
    for (int j = 0; j < 28; ++j) {
      const float chroma = value * std::min(j / 27.0f, 1.0f);
      const float saturation = value > 0 ? chroma / value : 0;
      quads.push_back(
          {QRectF(bounds.x() + cell_x * j, bounds.y() + cell_y * i, cell_x + 0.6, cell_y + 0.6),
           hsv_colour(hue, saturation, value)});
    }
  }
  return quads;
}

void paint_quads(QPainter& painter, const std::vector<Quad>& quads) {
  for (const Quad& quad : quads) painter.fillRect(quad.rect, quad.colour);
}

std::vector<QRectF> mosaic_glyph(OverlayMosaicStyle style, const QRectF& bounds) {
  const qreal width = std::max<qreal>(bounds.width(), 4);
  const qreal height = std::max<qreal>(bounds.height(), 4);
  const QPointF o = bounds.topLeft();
  std::vector<QRectF> squares;
  auto add = [&](qreal x, qreal y, qreal w, qreal h) {
    squares.emplace_back(o.x() + x, o.y() + y, w, h);
  };
  switch (style) {
    case OverlayMosaicStyle::classic:
      for (qreal y = 0; y < height; y += 4) {
        for (qreal x = 0; x < width; x += 4) {
          if ((static_cast<int>(x / 4) + static_cast<int>(y / 4)) % 2 == 0) {
            add(x, y, std::min<qreal>(4, width - x), std::min<qreal>(4, height - y));
          }
        }
      }
      break;
    case OverlayMosaicStyle::dots:
      for (const qreal y : {1.5, 6.5, 11.5}) {
        for (const qreal x : {1.5, 6.5, 11.5}) add(x, y, 2.2, 2.2);
      }
      break;
    case OverlayMosaicStyle::stripes:
      for (int k = 0; k * 7.2 < height; ++k) add(0, k * 7.2, width, 2.2);
      break;
    case OverlayMosaicStyle::frost:
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
          if (row != column) add(column * 4.0, row * 4.0, 3.4, 3.4);
        }
      }
      break;
    case OverlayMosaicStyle::brick:
      for (const auto& [x, y] :
           {std::pair{0.0, 0.0}, {10.0, 0.0}, {7.0, 4.0}, {0.0, 8.0}, {10.0, 8.0}, {7.0, 12.0}}) {
        add(x, y, 4.4, 3.4);
      }
      break;
    case OverlayMosaicStyle::solid:
      add(1, 1, std::max<qreal>(width - 2, 0.5), std::max<qreal>(height - 2, 0.5));
      break;
    case OverlayMosaicStyle::blur_smooth:
      add(1, 4, 6, 8);
      add(5, 2, 7, 11);
      add(10, 4.5, 5, 7);
      break;
    case OverlayMosaicStyle::blur_secure:
      for (const auto& [x, y] :
           {std::pair{0.0, 0.0}, {3.3, 1.2}, {6.6, 2.4}, {7.7, 6.0}, {11.0, 7.2}, {2.2, 8.4}}) {
        add(x, y, 5, 3.5);
      }
      break;
  }
  return squares;
}

void paint_mosaic_glyph(QPainter& painter, OverlayMosaicStyle style, const QRectF& bounds,
                        const QColor& colour) {
  for (const QRectF& square : mosaic_glyph(style, bounds)) painter.fillRect(square, colour);
}

CropFrame crop_frame(const QRectF& bounds) {
  const qreal x = bounds.x(), y = bounds.y(), w = bounds.width(), h = bounds.height();
  CropFrame frame;
  frame.arm = std::max<qreal>(10, std::min({qreal{18}, 0.18 * w, 0.18 * h}));
  frame.handle = std::max<qreal>(8, std::min({qreal{12}, 0.12 * w, 0.12 * h}));
  frame.outline.moveTo(x, y);
  frame.outline.lineTo(x + w, y);
  frame.outline.lineTo(x + w, y + h);
  frame.outline.lineTo(x, y + h);
  frame.outline.closeSubpath();
  for (const qreal third : {w / 3, 2 * w / 3}) {
    frame.thirds.moveTo(x + third, y);
    frame.thirds.lineTo(x + third, y + h);
  }
  for (const qreal third : {h / 3, 2 * h / 3}) {
    frame.thirds.moveTo(x, y + third);
    frame.thirds.lineTo(x + w, y + third);
  }
  const qreal a = frame.arm;
  for (const auto& [cx, cy, dx, dy] : {std::array<qreal, 4>{x, y, 1, 1},
                                       {x + w, y, -1, 1},
                                       {x + w, y + h, -1, -1},
                                       {x, y + h, 1, -1}}) {
    frame.corners.moveTo(cx + dx * a, cy);
    frame.corners.lineTo(cx, cy);
    frame.corners.lineTo(cx, cy + dy * a);
  }
  const qreal half = frame.handle / 2;
  frame.handles.moveTo(x + w / 2 - half, y);
  frame.handles.lineTo(x + w / 2 + half, y);
  frame.handles.moveTo(x + w / 2 - half, y + h);
  frame.handles.lineTo(x + w / 2 + half, y + h);
  frame.handles.moveTo(x, y + h / 2 - half);
  frame.handles.lineTo(x, y + h / 2 + half);
  frame.handles.moveTo(x + w, y + h / 2 - half);
  frame.handles.lineTo(x + w, y + h / 2 + half);
  return frame;
}

std::vector<QLineF> styled_line_pieces(vexil_app::overlay::OverlayStrokeStyle style,
                                       const QPointF& a, const QPointF& b, qreal width) {
  using vexil_app::overlay::OverlayStrokeStyle;
  if (style == OverlayStrokeStyle::solid) return {QLineF(a, b)};
  const auto pattern = vexil_app::overlay::dash_pattern(style, float(width));
  double total = 0;
  for (const auto& run : pattern) total += run.length;
  const QLineF line(a, b);
  const double length = line.length();
  if (!(total > 0) || !std::isfinite(length) || length < 0.05) return {};
  const double limit = std::min(length, 512.0);
  const QPointF dir = (b - a) / length;
  std::vector<QLineF> out;
  double pos = 0;
  std::size_t entry = 0;
  double used = 0;  // of the current entry
  for (int pieces = 0; pieces < 2048 && pos < limit; ++pieces) {
    const auto& run = pattern[entry % pattern.size()];
    if (run.length <= 0) {
      ++entry;
      used = 0;
      continue;
    }
    const double end = std::min(pos + std::max(double(run.length) - used, 0.02), limit);
    if (end <= pos) break;
    if (run.on) out.emplace_back(a + dir * pos, a + dir * end);
    used += end - pos;
    pos = end;
    if (used >= double(run.length) - 0.001) {
      ++entry;
      used = 0;
    }
  }
  return out;
}

void paint_styled_line(QPainter& painter, const QColor& colour,
                       vexil_app::overlay::OverlayStrokeStyle style, const QPointF& a,
                       const QPointF& b, qreal width) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
  for (const QLineF& piece : styled_line_pieces(style, a, b, width)) painter.drawLine(piece);
  painter.restore();
}

void paint_polyline(QPainter& painter, const std::vector<QPointF>& points, const QColor& colour,
                    bool fill, bool close, QPointF offset, qreal width) {
  if (points.size() < 2) return;
  QPainterPath path(points[0] + offset);
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i] + offset);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (fill) {
    path.closeSubpath();
    painter.fillPath(path, colour);
  } else {
    if (close) path.closeSubpath();
    painter.strokePath(path, QPen(colour, std::max(width, 1.0)));
  }
  painter.restore();
}

}  // namespace vexil_ui::painters
