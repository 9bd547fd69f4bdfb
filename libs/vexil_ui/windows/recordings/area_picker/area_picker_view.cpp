#include "vexil_ui/windows/recordings/area_picker/area_picker_view.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/start_button.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::area_picker {

namespace {

using theme::Role;

PointF point_of(const QMouseEvent* event) {
  return {static_cast<float>(event->position().x()), static_cast<float>(event->position().y())};
}

QFont mono(int pixels, int weight = QFont::Normal) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(pixels);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

}  // namespace

AreaPickerView::AreaPickerView(state::AppState& app) : SourcePickerView(app) {
  setObjectName(QStringLiteral("area-picker"));
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::Overlay);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // The monitor the user is at (the bar's button just pressed there, or the pointer), else the
  // main one.
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    setGeometry(screen->geometry());
    if (x11::compositing_manager_running()) {
      setAttribute(Qt::WA_TranslucentBackground);
    } else {
      // No compositor: the dimming goes over a still of the screen as it was.
      still_ = screen->grabWindow(0).toImage();
    }
  } else {
    resize(1280, 720);
  }

  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  start_ = pickers::start_button(this, p, QStringLiteral("area-start"));
  start_->hide();
  confirm_on_click(start_);
}

PointF AreaPickerView::content_origin() const {
  const QPoint at = mapToGlobal(QPoint(0, 0));
  return {static_cast<float>(at.x()), static_cast<float>(at.y())};
}

void AreaPickerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (activated_) return;
  // The first show takes the keyboard, so Return and Escape reach the picker at once.
  activated_ = true;
  x11::force_window_front(this);
  setFocus();
  take_keyboard();
}

bool AreaPickerView::confirm() {
  if (orphaned()) return false;
  const std::optional<Selection> s = drag_.selection(content_origin());
  if (!s || !s->valid) {
    app_.last_error = i18n::manager::lookup_message(
        "error-area-min", {i18n::Arg("width", kMinWidth), i18n::Arg("height", kMinHeight)});
    update();
    return false;
  }
  app_.settings.last_area =
      vexil_app::settings::CaptureArea{s->screen_left, s->screen_top, s->width, s->height};
  app_.settings.last_source = vexil_app::settings::RecordSource::Area;
  if (app_.area_picker_window.data() == this) app_.area_picker_window.clear();
  start_recording_with_choice();
  return true;
}

void AreaPickerView::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_.press(point_of(event));
  sync_start();
  update();
}

void AreaPickerView::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_.dragging()) return;
  drag_.move(point_of(event));
  update();
}

void AreaPickerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_.release(point_of(event));
  sync_start();
  update();
}

void AreaPickerView::sync_start() {
  const std::optional<Selection> s = drag_.selection(content_origin());
  if (!s || !drag_.start_shown(content_origin())) {
    start_->hide();
    return;
  }
  const StartRow row = start_row(*s, height());
  start_->adjustSize();
  const int w = start_->sizeHint().width();
  start_->setGeometry(row.x + (row.width - w) / 2, row.y, w, kStartButtonHeight);
  start_->show();
  start_->raise();
}

void AreaPickerView::paintEvent(QPaintEvent* /*event*/) {
  if (orphaned()) return;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  if (!still_.isNull()) painter.drawImage(rect(), still_);
  painter.fillRect(rect(), QColor(0, 0, 0, 102));

  // The hint in the top-left corner.
  QFont hint_font = font();
  hint_font.setPixelSize(12);
  painter.setFont(hint_font);
  const QString hint = i18n::manager::t("record-area-hint");
  const QRect hint_box(24, 24, painter.fontMetrics().horizontalAdvance(hint) + 24,
                       painter.fontMetrics().height() + 16);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme::to_qcolor(p[Role::Surface]));
  painter.drawRoundedRect(hint_box, 8, 8);
  painter.setPen(theme::to_qcolor(p[Role::Text]));
  painter.drawText(hint_box, Qt::AlignCenter, hint);

  const std::optional<Selection> s = drag_.selection(content_origin());
  if (!s) return;
  const QRect box(s->local_left, s->local_top, static_cast<int>(s->width),
                  static_cast<int>(s->height));
  const QColor edge = theme::to_qcolor(p[s->valid ? Role::Accent : Role::Warning]);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The rectangle shows the screen undimmed, tinted blue.
  if (!still_.isNull()) painter.drawImage(box, still_, box);
  painter.fillRect(box, QColor(0x5B, 0x8C, 0xFF, 0x22));
  painter.setPen(QPen(edge, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(box).adjusted(1, 1, -1, -1));

  const QString size_text = QStringLiteral("%1\u00D7%2").arg(s->width).arg(s->height);
  const QString position = QString::fromStdString(i18n::manager::lookup_message(
      "record-area-pos",
      {i18n::Arg("x", int64_t(s->screen_left)), i18n::Arg("y", int64_t(s->screen_top))}));
  const QFont size_font = mono(13, QFont::DemiBold);
  const QFont pos_font = mono(11);
  const int size_h = QFontMetrics(size_font).height();
  const int pos_h = QFontMetrics(pos_font).height();
  const int top = box.center().y() - (size_h + 2 + pos_h) / 2;
  painter.setFont(size_font);
  painter.setPen(s->valid ? theme::to_qcolor(p[Role::Text]) : edge);
  painter.drawText(QRect(box.x(), top, box.width(), size_h), Qt::AlignCenter, size_text);
  painter.setFont(pos_font);
  painter.setPen(theme::to_qcolor(p[Role::TextSecondary]));
  painter.drawText(QRect(box.x(), top + size_h + 2, box.width(), pos_h), Qt::AlignCenter, position);
}

}  // namespace vexil_ui::windows::recordings::area_picker
