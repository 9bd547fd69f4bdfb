// The text window's own pieces: its colours, the shot's pixels as a picture, and the child
// widgets it is built from: the drag strip, the picture block, the dimmed cover,
// the toolbar buttons and the context menu's panel and items.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "vexil_ui/windows/screenshots/ocr/model.h"
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"

class QPushButton;

namespace vexil_ui::windows::screenshots::ocr {

// 0xRRGGBB with an alpha of 0-255.
QColor rgba(uint32_t rgb, int alpha);
// Rows of BGRA as a picture that shares their display copy.
QImage image_of(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height);
Rect capture_rect(const FinishedShot& shot);

// The strip that moves the window.
class DragStrip : public QWidget {
 public:
  explicit DragStrip(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// The block the shot (or the translated picture) is drawn in, under the lines.
class ContentArea : public QWidget {
 public:
  ContentArea(ShotOcrView* view, QWidget* parent);
  QImage picture;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ShotOcrView* view_;
};

// The dimmed cover over the shot while it is translated.
class WorkingOverlay : public QWidget {
 public:
  explicit WorkingOverlay(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A toolbar button: dark, rounded, 26 high.
QPushButton* tool_button(QWidget* parent, const char* id);

// A row of the context menu, and its look while it can or cannot be chosen.
QPushButton* menu_item(QWidget* parent, const char* id);
void style_menu_item(QPushButton* b, bool enabled);

// The context menu: a dark rounded panel.
class MenuPanel : public QWidget {
 public:
  explicit MenuPanel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace vexil_ui::windows::screenshots::ocr
