#include "vexil_ui/windows/shared/toast/shot_toast_view.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/placement.h"
#include "vexil_ui/windows/shared/toast/lines.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::toast {

namespace {

constexpr int kAlpha = 230;
constexpr int kWidth = static_cast<int>(placement::kToastWidth);
constexpr int kHeight = static_cast<int>(placement::kToastHeight);
static_assert(ShotToastView::kTextWidth == kWidth - 2 * ShotToastView::kPadding);

// Room above and below the lines of a taller pill.
constexpr int kLinesMargin = 12;

QPainterPath pill_path(const QRectF& r) {
  QPainterPath path;
  const double radius = std::min(r.height(), double(kHeight)) / 2;
  path.addRoundedRect(r, radius, radius);
  return path;
}

}  // namespace

namespace {
int toast_lifetime_ms = ShotToastView::kLifetimeMs;
}  // namespace

int ShotToastView::lifetime_ms() { return toast_lifetime_ms; }

void ShotToastView::set_lifetime_ms(int ms) { toast_lifetime_ms = ms; }

ShotToastView::ShotToastView(const QString& message, bool dark, int least_ms)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      message_(message),
      dark_(dark) {
  set_window_kind(this, vexil_capture::own_windows::Kind::ShotToast);
  setWindowTitle(i18n::manager::t("shot-toast-window-title"));
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // Translucent only where a compositing manager blends it; otherwise the rounded ends are cut
  // out with a mask.
  translucent_ = x11::compositing_manager_running();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground, true);
  lay_out();
  set_window_sharing(
      this, current_sharing_flags().recording_active ? SharingType::ReadOnly : SharingType::None);
  // A taller pill keeps its bottom edge where a one-line pill has it.
  move(first_position() - QPoint(0, height() - kHeight));
  lifetime_.setSingleShot(true);
  lifetime_.setTimerType(Qt::PreciseTimer);
  connect(&lifetime_, &QTimer::timeout, this, &ShotToastView::expired);
  lifetime_.start(std::max(lifetime_ms(), least_ms));
}

void ShotToastView::set_message(const QString& message, int least_ms) {
  message_ = message;
  const int before = height();
  lay_out();
  if (height() != before) {
    // The bottom edge stays; on the screen the native placement has the last word.
    move(pos() - QPoint(0, height() - before));
    if (placed_) windows::place_toast_window(this);
  }
  lifetime_.start(std::max(lifetime_ms(), least_ms));
  update();
}

QFont ShotToastView::text_font() {
  QFont f = QGuiApplication::font();
  f.setPixelSize(kFontPixels);
  return f;
}

void ShotToastView::lay_out() {
  const QFont f = text_font();
  lines_ = toast_lines(message_, f, kTextWidth, kMaxLines);
  const int text_height = static_cast<int>(lines_.size()) * QFontMetrics(f).lineSpacing();
  setFixedSize(kWidth, std::max(kHeight, text_height + 2 * kLinesMargin));
  if (!translucent_) setMask(QRegion(pill_path(QRectF(rect())).toFillPolygon().toPolygon()));
}

QColor ShotToastView::pill_colour(bool dark) {
  QColor c = dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0x1D, 0x1D, 0x1F);
  c.setAlpha(kAlpha);
  return c;
}

QPoint ShotToastView::first_position() {
  std::vector<QRectF> screens;
  std::size_t primary = 0;
  const QList<QScreen*> list = QGuiApplication::screens();
  for (QScreen* s : list) {
    if (s == QGuiApplication::primaryScreen()) primary = screens.size();
    screens.emplace_back(s->geometry());
  }
  std::optional<QPointF> pointer;
  if (!list.isEmpty()) pointer = QPointF(QCursor::pos());
  return placement::toast_origin(pointer, screens, primary).toPoint();
}

void ShotToastView::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  QColor pill = pill_colour(dark_);
  // Without compositing nothing shows through: the pill is drawn in its full colour.
  if (!translucent_) {
    pill.setAlpha(255);
    p.fillRect(rect(), pill);
  } else {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillPath(pill_path(QRectF(rect())), pill);
  }
  p.setFont(text_font());
  p.setPen(QColor(255, 255, 255, kAlpha));
  // The lines as one block, centred upright in the pill.
  const int line_height = p.fontMetrics().lineSpacing();
  const int block = static_cast<int>(lines_.size()) * line_height;
  QRect line_box(kPadding, (height() - block) / 2, kTextWidth, line_height);
  for (const QString& line : lines_) {
    p.drawText(line_box, Qt::AlignLeft | Qt::AlignVCenter, line);
    line_box.translate(0, line_height);
  }
}

void ShotToastView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  windows::place_toast_window(this);
}

}  // namespace vexil_ui::windows::toast
