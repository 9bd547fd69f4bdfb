#include "vexil_ui/windows/screenshots/scrolling/bar_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <string>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::scrolling {

namespace {

constexpr int kStripHeight = 40;

struct BarColours {
  QColor background, border, text, primary, primary_hover, primary_text, secondary_hover;
};

BarColours colours(bool dark) {
  if (dark)
    return {QColor(0x12, 0x12, 0x18, 235), QColor(255, 255, 255, 15), QColor(0x98, 0x98, 0xA4),
            QColor(0x9B, 0x8C, 0xFF),      QColor(0xB0, 0xA4, 0xFF),  QColor(0x08, 0x08, 0x0B),
            QColor(255, 255, 255, 18)};
  return {QColor(255, 255, 255, 217), QColor(0, 0, 0, 36),      QColor(0x4A, 0x4A, 0x50),
          QColor(0x6C, 0x5C, 0xE7),   QColor(0x7F, 0x71, 0xEA), QColor(255, 255, 255),
          QColor(0, 0, 0, 15)};
}

QRectF strip_rect(const QRect& window) {
  const double top = (window.height() - kStripHeight) / 2.0;
  return QRectF(0.5, top + 0.5, window.width() - 1.0, kStripHeight - 1.0);
}

QPainterPath strip_path(const QRect& window) {
  QPainterPath path;
  const QRectF r = strip_rect(window);
  path.addRoundedRect(r, r.height() / 2, r.height() / 2);
  return path;
}

}  // namespace

ShotScrollBarView::ShotScrollBarView(const Area& area, bool dark)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      area_(area),
      dark_(dark) {
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::ShotScroll);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setAttribute(Qt::WA_DeleteOnClose, true);
  setFixedSize(kBarWidth, kBarHeight);
  translucent_ = x11::compositing_manager_running();
  if (translucent_)
    setAttribute(Qt::WA_TranslucentBackground, true);
  else
    setMask(QRegion(strip_path(rect()).toFillPolygon().toPolygon()));
  const BarColours c = colours(dark_);
  setStyleSheet(
      QStringLiteral("QLabel{color:%1;font-size:12px;padding:0 8px;background:transparent;}"
                     "QPushButton{border:none;border-radius:13px;height:26px;padding:0 12px;"
                     "font-size:13px;font-weight:500;}"
                     "QPushButton[primary=\"true\"]{background:%2;color:%3;}"
                     "QPushButton[primary=\"true\"]:hover{background:%4;}"
                     "QPushButton[primary=\"false\"]{background:transparent;color:%1;}"
                     "QPushButton[primary=\"false\"]:hover{background:%5;}")
          .arg(theme::css_color(c.text), theme::css_color(c.primary),
               theme::css_color(c.primary_text), theme::css_color(c.primary_hover),
               theme::css_color(c.secondary_hover)));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 0, 8, 0);
  row_->setSpacing(6);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("shot-scroll-status"));
  row_->addWidget(status_, 1);
  status_->setMinimumWidth(0);
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  refresh();
}

void ShotScrollBarView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  elide_status();
}

void ShotScrollBarView::elide_status() {
  // A long message ends in "…" rather than being cut; the whole text is the tooltip.
  const int room = std::max(status_->contentsRect().width() - 16, 0);
  status_->setText(status_->fontMetrics().elidedText(status_text_, Qt::ElideRight, room));
}

void ShotScrollBarView::refresh() {
  status_text_ = i18n::manager::t(status_id(state_));
  status_->setToolTip(status_text_);
  for (QPushButton* button : buttons_) {
    row_->removeWidget(button);
    button->deleteLater();
  }
  buttons_.clear();
  for (const BarButton& b : bar_buttons(state_.phase)) {
    auto* button = new QPushButton(i18n::manager::t(b.text_id), this);
    const std::string id(b.id);
    button->setObjectName(QString::fromStdString(id));
    button->setProperty("primary", b.primary);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(26);
    connect(button, &QPushButton::clicked, this, [this, id] { click(id); });
    row_->addWidget(button);
    buttons_.push_back(button);
  }
  fit_width();
  row_->activate();
  elide_status();
  update();
}

void ShotScrollBarView::fit_width() {
  // The bar grows to show its whole message, up to a limit past which it elides.
  constexpr int kMaxWidth = 720;
  status_->ensurePolished();
  int needed = row_->contentsMargins().left() + row_->contentsMargins().right() +
               status_->fontMetrics().horizontalAdvance(status_text_) + 16 + 24;
  for (QPushButton* button : buttons_) {
    button->ensurePolished();
    needed += button->sizeHint().width() + row_->spacing();
  }
  const int width = std::clamp(needed, kBarWidth, kMaxWidth);
  if (width == this->width()) return;
  // It grows to both sides alike: the bar stays centred under the selection.
  const int centre = x() + this->width() / 2;
  setFixedSize(width, kBarHeight);
  move(centre - width / 2, y());
  if (!translucent_) setMask(QRegion(strip_path(rect()).toFillPolygon().toPolygon()));
}

void ShotScrollBarView::click(std::string_view id) {
  const BarEffect effect = press(state_, id);
  refresh();
  apply(effect);
}

void ShotScrollBarView::key_down(std::string_view key_name) { apply(key(key_name)); }

void ShotScrollBarView::apply(BarEffect effect) {
  if (effect != BarEffect::None && on_effect) on_effect(effect);
}

QString ShotScrollBarView::status_text() const { return status_text_; }

std::vector<QPushButton*> ShotScrollBarView::buttons() const { return buttons_; }

void ShotScrollBarView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BarColours c = colours(dark_);
  if (translucent_) painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (translucent_) painter.fillRect(rect(), Qt::transparent);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QPainterPath path = strip_path(rect());
  // Without a compositor the alpha would blend with black: the strip is painted opaque.
  QColor background = c.background;
  if (!translucent_) background.setAlpha(255);
  painter.fillPath(path, background);
  painter.setPen(QPen(c.border, 1));
  painter.drawPath(path);
}

void ShotScrollBarView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) refresh();
  QWidget::changeEvent(event);
}

void ShotScrollBarView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    key_down("escape");
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vexil_ui::windows::screenshots::scrolling
