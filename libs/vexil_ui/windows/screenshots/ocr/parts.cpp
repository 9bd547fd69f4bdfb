#include "vexil_ui/windows/screenshots/ocr/parts.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <memory>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/helpers.h"

namespace vexil_ui::windows::screenshots::ocr {

QColor rgba(uint32_t rgb, int alpha) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha);
}

QImage image_of(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height) {
  auto pixels = std::make_shared<std::vector<uint8_t>>(display_pixels(bgra, width, height));
  QImage image(
      pixels->data(), int(width), int(height), int(width) * 4, QImage::Format_ARGB32,
      [](void* p) { delete static_cast<std::shared_ptr<std::vector<uint8_t>>*>(p); },
      new std::shared_ptr<std::vector<uint8_t>>(pixels));
  return image;
}

Rect capture_rect(const FinishedShot& shot) {
  return {shot.rect.x, shot.rect.y, shot.rect.width, shot.rect.height};
}

DragStrip::DragStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ocr-drag"));
  setCursor(Qt::OpenHandCursor);
}

void DragStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(rgba(0x000000, 51));
  p.drawRoundedRect(QRectF((width() - 36) / 2.0, (height() - 4) / 2.0, 36, 4), 2, 2);
}

void DragStrip::mousePressEvent(QMouseEvent* event) {
  if (!drag_window_on_press(event, window())) event->ignore();
}

ContentArea::ContentArea(ShotOcrView* view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("ocr-content"));
}

void ContentArea::paintEvent(QPaintEvent*) {
  if (picture.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const auto [cw, ch] = content_size(capture_rect(view_->shot()));
  p.drawImage(QRectF(0, 0, cw, ch), picture);
}

WorkingOverlay::WorkingOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ocr-translate-overlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WorkingOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), rgba(0x08080B, 102));
}

QPushButton* tool_button(QWidget* parent, const char* id) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(id));
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedHeight(26);
  b->setStyleSheet(
      QStringLiteral("QPushButton{border-radius:8px; background:%1; border:1px solid %2;"
                     " color:%3; font-size:11px; padding:0 10px;}"
                     "QPushButton:hover{background:%4;}")
          .arg(theme::css_color(rgba(0x08080B, 216)), theme::css_color(rgba(0xFFFFFF, 34)),
               theme::css_color(rgba(0xFFFFFF, 242)), theme::css_color(rgba(0x1C1C22, 240))));
  return b;
}

QPushButton* menu_item(QWidget* parent, const char* id) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(id));
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedHeight(28);
  return b;
}

void style_menu_item(QPushButton* b, bool enabled) {
  b->setEnabled(enabled);
  b->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  b->setStyleSheet(
      QStringLiteral("QPushButton{text-align:left; padding:0 10px; border:none;"
                     " border-radius:8px; font-size:12px; color:%1; background:transparent;}"
                     "QPushButton:hover{background:%2;}")
          .arg(theme::css_color(rgba(0xFFFFFF, enabled ? 242 : 102)),
               enabled ? theme::css_color(rgba(0xFFFFFF, 24)) : QStringLiteral("transparent")));
}

MenuPanel::MenuPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ocr-menu"));
  setFixedSize(int(kMenuWidth), int(kMenuHeight));
}

void MenuPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(rgba(0xFFFFFF, 34), 1));
  p.setBrush(rgba(0x1C1C1E, 247));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void MenuPanel::mousePressEvent(QMouseEvent* event) { event->accept(); }

void MenuPanel::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace vexil_ui::windows::screenshots::ocr
