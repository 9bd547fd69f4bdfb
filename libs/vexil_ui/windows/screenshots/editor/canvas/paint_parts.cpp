#include "vexil_ui/windows/screenshots/editor/canvas/paint_parts.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QTransform>

#include "vexil_ui/windows/screenshots/editor/canvas/text_bands.h"
#include "vexil_ui/windows/screenshots/editor/frame.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

void paint_checkerboard(QPainter& painter, const QRect& picture, const QRect& exposed) {
  const Checkerboard board = checkerboard(float(picture.width()), float(picture.height()));
  // One textured fill, however many squares show.
  QImage cells(2, 2, QImage::Format_RGB32);
  cells.fill(Qt::white);
  cells.setPixel(1, 0, qRgb(0xC8, 0xC8, 0xC8));
  cells.setPixel(0, 1, qRgb(0xC8, 0xC8, 0xC8));
  QBrush brush(cells);
  brush.setTransform(
      QTransform::fromTranslate(picture.x(), picture.y()).scale(board.square, board.square));
  painter.fillRect(exposed, brush);
}

void paint_band_marker(QPainter& painter, const BandMarker& marker, bool mosaic) {
  const QColor fill = mosaic ? QColor(0x2C, 0x2C, 0x2C, 112) : QColor(0xF5, 0xD9, 0x0A, 120);
  const QColor border = mosaic ? QColor(0x11, 0x11, 0x11, 204) : QColor(0xC4, 0xA0, 0x00, 238);
  const QRectF box(marker.box.x, marker.box.y, marker.box.width, marker.box.height);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(marker.on_band ? 1.0 : 0.4);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  painter.restore();
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
