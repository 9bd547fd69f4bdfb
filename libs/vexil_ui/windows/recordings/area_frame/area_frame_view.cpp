#include "vexil_ui/windows/recordings/area_frame/area_frame_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/exclusion.h"

namespace vexil_ui::windows::recordings::area_frame {

namespace {

const QColor kDanger(255, 69, 58);

}  // namespace

AreaFrameView::AreaFrameView(const FrameRect& area, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus),
      area_(area) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::AreaGuide);
  const FrameRect r = frame_window_rect(area);
  setGeometry(r.x, r.y, int(r.width), int(r.height));
}

bool guide_wanted_now(const state::AppState& app) {
  return guide_wanted(!app.area_picker_window.isNull(), app.phase, app.settings.last_source,
                      app.settings.last_area.has_value());
}

AreaFrameView::AreaFrameView(state::AppState& app, const GuideTarget& target)
    : AreaFrameView(target.rect) {
  app_ = &app;
  full_display_ = target.full_display;
  const FrameRect r = guide_window_rect(target);
  setGeometry(r.x, r.y, int(r.width), int(r.height));
  setMinimumSize(8, 8);
  connect(&app, &state::AppState::changed, this, [this] { check_wanted(); });
  connect(&app, &QObject::destroyed, this, [this] {
    app_ = nullptr;
    closing_ = true;
    hide();
    deleteLater();
  });
}

QRect AreaFrameView::ring_rect() const {
  if (app_ == nullptr || full_display_) return rect();
  return label_above(area_) ? rect().adjusted(0, kLabelBand, 0, 0)
                            : rect().adjusted(0, 0, 0, -kLabelBand);
}

QRectF AreaFrameView::label_rect() const {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(10);
  const int text = QFontMetrics(font).horizontalAdvance(
      QString::fromStdString(frame_label(area_.width, area_.height)));
  // In the band, 2 points clear of the border: never over the recorded area.
  const qreal y = label_above(area_) ? 1 : height() - kLabelBand + 3;
  return QRectF(2, y, text + 12, 18);
}

bool AreaFrameView::check_wanted() {
  if (closing_) return false;
  if (app_ == nullptr || guide_wanted_now(*app_)) return true;
  // Closed once; later changes find it closing.
  closing_ = true;
  if (app_->area_guide_window.data() == this) app_->area_guide_window.clear();
  close();
  return false;
}

void AreaFrameView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  QRegion shape;
  if (app_ != nullptr && full_display_) {
    for (const auto& [top, left] : {std::pair{true, true}, std::pair{true, false},
                                    std::pair{false, true}, std::pair{false, false}}) {
      const CornerMark m = corner_mark(width(), height(), top, left);
      for (const Bar& b : {m.horizontal, m.vertical}) shape += QRect(b.x, b.y, b.width, b.height);
    }
  } else if (app_ != nullptr) {
    // The border ring around the area and the size label in its band outside it.
    const int ring = static_cast<int>(kBorderWidth) + 1;
    const QRect around = ring_rect();
    shape = QRegion(around) - QRegion(around.adjusted(ring, ring, -ring, -ring));
    shape += label_rect().toAlignedRect();
  } else {
    // The border ring and the size label in the top-left corner.
    const int ring = static_cast<int>(kBorderWidth) + 1;
    shape = QRegion(rect()) - QRegion(rect().adjusted(ring, ring, -ring, -ring));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    const int text = QFontMetrics(font).horizontalAdvance(
        QString::fromStdString(frame_label(area_.width, area_.height)));
    shape += QRect(kFrameGrow + 4, kFrameGrow + 4, text + 12, 20);
  }
  setMask(shape);
}

void AreaFrameView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (app_ != nullptr) {
    // A recording's guide: the palette's danger red.
    const theme::ThemePalette& p = theme::palette_for(app_->settings.general.theme);
    const QColor red = theme::to_qcolor(p[theme::Role::Danger]);
    if (full_display_) {
      painter.setRenderHint(QPainter::Antialiasing, false);
      for (const auto& [top, left] : {std::pair{true, true}, std::pair{true, false},
                                      std::pair{false, true}, std::pair{false, false}}) {
        const CornerMark m = corner_mark(width(), height(), top, left);
        for (const Bar& b : {m.horizontal, m.vertical})
          painter.fillRect(QRect(b.x, b.y, b.width, b.height), red);
      }
      return;
    }
    painter.setPen(QPen(red, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(ring_rect()).adjusted(1, 1, -1, -1), 2, 2);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    painter.setFont(font);
    const QString text = QString::fromStdString(frame_label(area_.width, area_.height));
    const QRectF label = label_rect();
    if (label.right() < width() && label.bottom() < height()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(theme::to_qcolor(p.window_background()));
      painter.drawRoundedRect(label, 4, 4);
      painter.setPen(red);
      painter.drawText(label, Qt::AlignCenter, text);
    }
    return;
  }
  const QRectF outer = QRectF(rect()).adjusted(kBorderWidth / 2, kBorderWidth / 2,
                                               -kBorderWidth / 2, -kBorderWidth / 2);
  painter.setPen(QPen(kDanger, kBorderWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(outer);
  // The size sits in a pill inside the top-left corner.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  painter.setFont(font);
  const QString text = QString::fromStdString(frame_label(area_.width, area_.height));
  const QRectF pill(kFrameGrow + 4, kFrameGrow + 4,
                    painter.fontMetrics().horizontalAdvance(text) + 12, 20);
  if (pill.right() < width() && pill.bottom() < height()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDanger);
    painter.drawRoundedRect(pill, 4, 4);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
  }
}

}  // namespace vexil_ui::windows::recordings::area_frame
