#include "vexil_ui/windows/recordings/area_recording/mini_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::area_recording {

namespace {

using theme::Role;

QColor qc(const theme::ThemePalette& pal, Role role) { return theme::to_qcolor(pal[role]); }
QRectF qrect(const BarRect& r) { return QRectF(r.x, r.y, r.width, r.height); }

QFont ui_font(int size) {
  QFont f;
  f.setPixelSize(size);
  return f;
}

}  // namespace

RegionPlayMiniView::RegionPlayMiniView(Hooks hooks)
    : PickerWindow(Kind::RegionPlayMini), hooks_(std::move(hooks)) {
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::RegionMini);
  setObjectName(QStringLiteral("shot-region-mini"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
  // A small player beside the recorded area: out of the task bar.
  x11::keep_out_of_taskbar(this);
  // Translucent where a compositing manager blends it; otherwise the window is cut to the bar.
  translucent_ = x11::compositing_manager_running();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Never the active window, yet the close button's tip shows.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAttribute(Qt::WA_DeleteOnClose);
  setMouseTracking(true);
  resize(kMiniWidth, kMiniHeight);
  // The percent of a running export moves on its own: redrawn every 80 ms while one runs.
  timer_ = new QTimer(this);
  timer_->setInterval(80);
  connect(timer_, &QTimer::timeout, this, &RegionPlayMiniView::refresh);
  refresh();
}

void RegionPlayMiniView::refresh() {
  const std::optional<uint8_t> percent =
      hooks_.export_percent ? hooks_.export_percent() : std::nullopt;
  layout_ = layout_mini(
      float(width()), float(height()), percent, asking_,
      [](const std::string& text, int size) {
        return float(QFontMetricsF(ui_font(size)).horizontalAdvance(QString::fromStdString(text)));
      },
      [](const std::string& id) { return i18n::manager::t(id).toStdString(); },
      [](uint8_t p) { return i18n::manager::t_percent(p).toStdString(); });
  // A bar wider than the window (long labels, the percent) widens it about its centre.
  if (int(layout_.needed_width) > width()) {
    const int grow = int(layout_.needed_width) - width();
    setGeometry(x() - grow / 2, y(), int(layout_.needed_width), height());
    return refresh();
  }
  if (percent.has_value() != timer_->isActive()) {
    if (percent)
      timer_->start();
    else
      timer_->stop();
  }
  if (!translucent_) {
    const QRectF bar = qrect(layout_.bar);
    QPainterPath path;
    path.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    const QRegion shape(path.toFillPolygon().toPolygon());
    if (shape != mask()) setMask(shape);
  }
  update();
}

void RegionPlayMiniView::click(const std::string& id) {
  QPointer<RegionPlayMiniView> self(this);
  if (id == "region-mini-restore") {
    close();
    if (hooks_.restore) hooks_.restore();
  } else if (id == "region-mini-cancel") {
    if (hooks_.cancel) hooks_.cancel();
    if (self) refresh();
  } else if (id == "region-mini-close" && hooks_.clip_unsaved && hooks_.clip_unsaved()) {
    // The clip would be gone: ask, and let Discard (or the way back) answer.
    asking_ = true;
    refresh();
  } else if (id == "region-mini-close" || id == "region-mini-discard") {
    close();
    if (hooks_.close_pickers) hooks_.close_pickers();
  }
}

void RegionPlayMiniView::paintEvent(QPaintEvent*) {
  static const theme::ThemePalette& fallback = theme::dark_palette();
  const theme::ThemePalette& pal = hooks_.palette ? hooks_.palette() : fallback;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF bar = qrect(layout_.bar);
  // A soft shadow below the bar (6 down) where the window is translucent, then the bar with its
  // outline.
  p.setPen(Qt::NoPen);
  for (int i = translucent_ ? 4 : 0; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawRoundedRect(bar.translated(0, 3).adjusted(-i, -i + 2, i, i), bar.height() / 2 + i,
                      bar.height() / 2 + i);
  }
  p.setPen(QPen(qc(pal, Role::Border), 1));
  p.setBrush(qc(pal, Role::Surface));
  p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);

  auto hover = [&](const MiniItem& item) {
    if (item.id.empty() || item.id != hovered_) return;
    p.setPen(Qt::NoPen);
    p.setBrush(qc(pal, Role::FillSubtle));
    const QRectF r = qrect(item.rect);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  };

  const MiniItem& restore = layout_.restore;
  hover(restore);
  const QRectF rr = qrect(restore.rect);
  icons::paint_icon(p, vexil_icons::Icon::CornersOut, qc(pal, Role::Accent),
                    QRectF(rr.x() + 10, rr.center().y() - 7, 14, 14));
  p.setFont(ui_font(12));
  p.setPen(qc(pal, Role::Text));
  p.drawText(QRectF(rr.x() + 30, rr.y(), rr.width() - 40, rr.height()),
             Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(restore.text));

  if (layout_.percent) {
    p.setFont(ui_font(11));
    p.setPen(qc(pal, Role::TextSecondary));
    p.drawText(qrect(layout_.percent->rect), Qt::AlignCenter,
               QString::fromStdString(layout_.percent->text));
  }
  if (layout_.cancel) {
    hover(*layout_.cancel);
    p.setFont(ui_font(12));
    p.setPen(qc(pal, Role::TextSecondary));
    p.drawText(qrect(layout_.cancel->rect), Qt::AlignCenter,
               QString::fromStdString(layout_.cancel->text));
  }
  if (layout_.question) {
    p.setFont(ui_font(12));
    p.setPen(qc(pal, Role::Text));
    p.drawText(qrect(layout_.question->rect), Qt::AlignCenter,
               QString::fromStdString(layout_.question->text));
  }
  hover(layout_.close);
  const QRectF cr = qrect(layout_.close.rect);
  if (!layout_.close.text.empty()) {
    p.setFont(ui_font(12));
    p.setPen(qc(pal, Role::Danger));
    p.drawText(cr, Qt::AlignCenter, QString::fromStdString(layout_.close.text));
  } else {
    icons::paint_icon(p, vexil_icons::Icon::X, qc(pal, Role::TextSecondary),
                      QRectF(cr.center().x() - 7, cr.center().y() - 7, 14, 14));
  }
}

void RegionPlayMiniView::mousePressEvent(QMouseEvent* event) {
  pressed_.clear();
  if (event->button() != Qt::LeftButton) return;
  pressed_ = mini_hit(layout_, float(event->position().x()), float(event->position().y()));
  event->accept();
}

void RegionPlayMiniView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const std::string id =
      mini_hit(layout_, float(event->position().x()), float(event->position().y()));
  const bool same = !id.empty() && id == pressed_;
  pressed_.clear();
  if (same) click(id);
}

void RegionPlayMiniView::mouseMoveEvent(QMouseEvent* event) {
  const std::string id =
      mini_hit(layout_, float(event->position().x()), float(event->position().y()));
  if (id == hovered_) return;
  hovered_ = id;
  setCursor(id.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // The round x is the one button without a word on it.
  setToolTip(id == "region-mini-close" ? i18n::manager::t("shot-region-play-close") : QString());
  update();
}

void RegionPlayMiniView::leaveEvent(QEvent*) {
  if (hovered_.empty()) return;
  hovered_.clear();
  update();
}

}  // namespace vexil_ui::windows::recordings::area_recording
