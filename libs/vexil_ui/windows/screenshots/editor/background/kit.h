// The small pieces the Background tab and its gradient editor are built from: palette colours,
// section headings, text chips and framed swatches. Each control's objectName is its element id.
#pragma once

#include <QImage>
#include <QPushButton>
#include <functional>

#include "vexil_app/bgra.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QLabel;
class QPainter;

namespace vexil_ui::windows::screenshots::editor::background {

QColor colour(const theme::Rgba& c, float alpha = 1);

// The small bold heading above a group of controls, text from the catalogue key.
QLabel* section(const theme::ThemePalette& palette, const char* key);

// A rounded text chip: accent tint while selected.
QPushButton* chip(const theme::ThemePalette& palette, const QString& id, const QString& text,
                  bool selected, std::function<void()> click);

// A box of picture or colour with a border that marks the current choice.
class Swatch : public QPushButton {
 public:
  Swatch(QSize size, bool selected, const theme::ThemePalette& palette, QWidget* parent = nullptr);
  QImage image;
  bool checker = false;
  bool round = false;  // a circle instead of a rounded box
  float radius = 8;
  float border = 0;  // 0: 2 px selected, 1 px otherwise
  QColor fill;       // shown when there is no image (invalid: the hover tint)
  std::function<void(QPainter&, QRectF)> paint_inside;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool selected_;
  theme::ThemePalette palette_;
};

// The editor's look is kept as the one the next editor opens with, written off the main thread.
void remember_look(const AnnotateState& state);

// The small swatch of a stored background (36 x 22 in the preset menu): the solid colour, the
// gradient's own picture, the two colours at 135 degrees for pictures, the hover tint for none.
void show_background(Swatch& swatch,
                     const std::optional<vexil_app::shot_package::BackgroundStyle>& bg);

// RGBA bytes (baked backgrounds) as a QImage copy.
QImage rgba_to_qimage(const vexil_app::bgra::Image& image);

}  // namespace vexil_ui::windows::screenshots::editor::background
