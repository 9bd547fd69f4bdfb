#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/widgets/widgets.h"

namespace vexil_ui::windows::screenshots::editor::kit {

BarButton::BarButton(const QString& id, vexil_icons::Icon icon, std::string tip_key,
                     const theme::ThemePalette& palette, std::function<void()> click,
                     QWidget* parent, int side, int icon_px)
    : QWidget(parent),
      icon_(icon),
      tip_key_(std::move(tip_key)),
      palette_(palette),
      click_(std::move(click)),
      icon_px_(icon_px) {
  setObjectName(id);
  setFixedSize(side, side);
  setAttribute(Qt::WA_Hover);
  set_on(true);
}

void BarButton::set_on(bool on) {
  on_ = on;
  if (on)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  if (!on) close_tip();
  update();
}

void BarButton::set_active(bool active) {
  active_ = active;
  update();
}

void BarButton::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  update();
}

QColor BarButton::icon_colour() const {
  if (!on_) return theme::to_qcolor(palette_[theme::Role::TextMuted]);
  return theme::to_qcolor(palette_[active_ ? theme::Role::Accent : theme::Role::TextSecondary]);
}

widgets::ChipTip* BarButton::tip() const { return static_cast<widgets::ChipTip*>(tip_.data()); }

QString BarButton::tip_text() const {
  if (tip_key_ == "shot-overlay-limit") return i18n::manager::t_arg(tip_key_, "n", "8");
  return i18n::manager::t(tip_key_);
}

void BarButton::close_tip() {
  if (tip_) tip_->close();
  tip_.clear();
}

bool BarButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    close_tip();
    if (on_ && !tip_key_.empty()) {
      auto* tip = widgets::chip_hover_tip_keys(tip_text(), tip_keys_, palette_);
      tip->setAttribute(Qt::WA_DeleteOnClose);
      tip->adjustSize();
      tip->move(static_cast<QHelpEvent*>(event)->globalPos() + QPoint(0, 18));
      tip->show();
      tip_ = tip;
    }
    return true;
  }
  if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) close_tip();
  return QWidget::event(event);
}

void BarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = Qt::transparent;
  if (active_)
    fill = theme::to_qcolor(palette_[theme::Role::AccentSoft]);
  else if (on_ && underMouse())
    fill = theme::to_qcolor(palette_[theme::Role::FillSubtle]);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
  const QRectF box((width() - icon_px_) / 2.0, (height() - icon_px_) / 2.0, icon_px_, icon_px_);
  icons::paint_icon(painter, icon_, icon_colour(), box);
}

void BarButton::mousePressEvent(QMouseEvent* event) {
  // An enabled button ends the press here; a disabled one lets it through.
  if (on_ && event->button() == Qt::LeftButton)
    event->accept();
  else
    event->ignore();
}

void BarButton::mouseReleaseEvent(QMouseEvent* event) {
  if (on_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      click_)
    click_();
}

}  // namespace vexil_ui::windows::screenshots::editor::kit
