#include "vexil_ui/windows/screenshots/countdown/countdown.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/placement.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::countdown {

namespace {

QPainterPath capsule_path(const QRectF& r) {
  QPainterPath path;
  path.addRoundedRect(r, r.height() / 2, r.height() / 2);
  return path;
}

}  // namespace

ShotCountdownView::ShotCountdownView(uint32_t secs, bool dark, std::function<void()> on_escape)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      dark_(dark),
      on_escape_(std::move(on_escape)) {
  setObjectName(QStringLiteral("shot-countdown"));
  setAttribute(Qt::WA_DeleteOnClose);
  set_window_kind(this, vexil_capture::own_windows::Kind::ShotToast);
  setWindowTitle(i18n::manager::t("shot-countdown-window-title"));
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(static_cast<int>(placement::kToastWidth), static_cast<int>(placement::kToastHeight));
  // As the toast: translucent where a compositing manager blends it, else the ends are cut out.
  translucent_ = x11::compositing_manager_running();
  if (translucent_)
    setAttribute(Qt::WA_TranslucentBackground, true);
  else
    setMask(QRegion(capsule_path(QRectF(rect())).toFillPolygon().toPolygon()));
  move(toast::ShotToastView::first_position());
  set_seconds(secs);
}

void ShotCountdownView::set_seconds(uint32_t secs) {
  secs_ = secs;
  text_ = i18n::manager::t_arg("shot-timed-countdown", "secs", secs);
  update();
}

void ShotCountdownView::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QColor fill = toast::ShotToastView::pill_colour(dark_);
  if (!translucent_) {
    fill.setAlpha(255);  // nothing shows through without compositing
    p.fillRect(rect(), fill);
  } else {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillPath(capsule_path(QRectF(rect())), fill);
  }
  QFont font = p.font();
  font.setPixelSize(kFontPixels);
  font.setWeight(QFont::Medium);
  p.setFont(font);
  // The clock and the text, centred together; the text is cut only when the capsule is full.
  const QFontMetrics metrics = p.fontMetrics();
  const QString shown =
      metrics.elidedText(text_, Qt::ElideRight, width() - 2 * kGap - kIconPixels - kGap);
  const int text_width = metrics.horizontalAdvance(shown) + 1;
  const int left = (width() - (kIconPixels + kGap + text_width)) / 2;
  const QRectF icon_box(left, (height() - kIconPixels) / 2.0, kIconPixels, kIconPixels);
  icons::paint_icon(p, icons::Icon::Clock, QColor(255, 255, 255, 204), icon_box);
  p.setPen(QColor(255, 255, 255, 230));
  p.drawText(QRect(left + kIconPixels + kGap, 0, text_width + 1, height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shown);
}

void ShotCountdownView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Sent before the window is mapped: the task bar never lists it.
  x11::skip_taskbar(this);
  if (placed_) return;
  placed_ = true;
  windows::place_toast_window(this);
}

void ShotCountdownView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && on_escape_) {
    on_escape_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vexil_ui::windows::screenshots::countdown
