// The five icons drawn as paths rather than held as documents.
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "vexil_ui/icons/icons.h"

namespace vexil_ui::icons {
namespace {

// Coordinates as fractions of the drawing box's side.
struct Box {
  QPointF origin;
  qreal side;
  QPointF at(qreal x, qreal y) const { return origin + QPointF(x * side, y * side); }
};

void bracket_path(QPainterPath& path, const Box& box) {
  path.moveTo(box.at(0.22, 0.16));
  path.lineTo(box.at(0.40, 0.16));
  path.lineTo(box.at(0.40, 0.84));
  path.lineTo(box.at(0.22, 0.84));
  path.moveTo(box.at(0.78, 0.16));
  path.lineTo(box.at(0.60, 0.16));
  path.lineTo(box.at(0.60, 0.84));
  path.lineTo(box.at(0.78, 0.84));
}

void dashes(QPainterPath& path, const Box& box, qreal x) {
  for (const qreal top : {0.16, 0.34, 0.52, 0.70}) {
    path.moveTo(box.at(x, top));
    path.lineTo(box.at(x, top + 0.10));
  }
}

void line(QPainterPath& path, const Box& box, qreal x1, qreal y1, qreal x2, qreal y2) {
  path.moveTo(box.at(x1, y1));
  path.lineTo(box.at(x2, y2));
}

}  // namespace

QPainterPath drawn_icon_path(Icon icon, const QRectF& bounds) {
  const qreal inset = bounds.width() * 0.14;
  const qreal side = std::max<qreal>(bounds.width() - 2 * inset, 8);
  const Box box{bounds.topLeft() + QPointF(inset, inset), side};
  QPainterPath path;
  switch (icon) {
    case Icon::Brackets:
      bracket_path(path, box);
      break;
    case Icon::BracketsDashLeft:
      bracket_path(path, box);
      dashes(path, box, 0.06);
      break;
    case Icon::BracketsDashRight:
      bracket_path(path, box);
      dashes(path, box, 0.94);
      break;
    case Icon::ArrowsVertical:
      line(path, box, 0.5, 0.1, 0.5, 0.9);
      path.moveTo(box.at(0.36, 0.32));
      path.lineTo(box.at(0.5, 0.1));
      path.lineTo(box.at(0.64, 0.32));
      path.moveTo(box.at(0.36, 0.68));
      path.lineTo(box.at(0.5, 0.9));
      path.lineTo(box.at(0.64, 0.68));
      break;
    case Icon::Blur:
      path.addEllipse(box.at(0.5, 0.5), 0.34, 0.34);
      line(path, box, 0.32, 0.34, 0.68, 0.34);
      line(path, box, 0.28, 0.5, 0.72, 0.5);
      line(path, box, 0.32, 0.66, 0.68, 0.66);
      break;
    default:
      break;
  }
  return path;
}

void paint_drawn_icon(QPainter& painter, Icon icon, const QColor& colour, const QRectF& bounds) {
  QPen pen(colour, 1.5);
  pen.setMiterLimit(4.0);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(drawn_icon_path(icon, bounds));
  painter.restore();
}

}  // namespace vexil_ui::icons
