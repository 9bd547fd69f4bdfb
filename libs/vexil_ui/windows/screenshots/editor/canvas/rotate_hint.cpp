#include "vexil_ui/windows/screenshots/editor/canvas/rotate_hint.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/drag_kind.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using i18n::manager::t;

bool over_rotate_zone(const AnnotateState& state) {
  if (state.drag)
    return state.drag->kind == kLayerRotate || state.drag->kind == kCaptureRotate ||
           state.drag->kind == kOverlayRotate;
  if (!state.hover_point || state.tool != Tool::select) return false;
  if (state.space_held) return false;
  const CanvasHit hit = hit_test_at(state, *state.hover_point);
  if (hit.kind == HitKind::CaptureHandle || hit.kind == HitKind::OverlayHandle ||
      hit.kind == HitKind::LayerHandle)
    return false;
  return rotate_zone_at(state, *state.hover_point).has_value();
}

const QCursor& rotate_cursor() {
  static const QCursor cursor = [] {
    constexpr int kSide = 24;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Three quarters of a circle with an arrow head at its end, dark on a light outline so it
    // shows on any picture.
    QPainterPath arc;
    const QRectF ring(5, 5, 14, 14);
    arc.arcMoveTo(ring, 90);
    arc.arcTo(ring, 90, 270);
    QPainterPath head;
    head.moveTo(12, 1.5);
    head.lineTo(17, 5);
    head.lineTo(12, 8.5);
    head.closeSubpath();
    for (const auto& [colour, width] :
         {std::pair{QColor(255, 255, 255), 4.0}, std::pair{QColor(20, 20, 20), 1.8}}) {
      p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(arc);
      p.setBrush(colour);
      p.drawPath(head);
    }
    p.end();
    return QCursor(pixmap, kSide / 2, kSide / 2);
  }();
  return cursor;
}

bool show_rotate_hint(QWidget& canvas, const AnnotateState& state) {
  const bool over = over_rotate_zone(state);
  const QString tip = over && !state.drag ? t("shot-annotate-rotate-tip") : QString();
  if (canvas.toolTip() != tip) canvas.setToolTip(tip);
  return over;
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
