// One recognised line of the text window: its text laid out at the size fitted over the shot and
// stretched across the line's box, the part of the selection on it painted under the text, and
// presses, double clicks and drags handed to the window that owns the selection.
#pragma once

#include <QRectF>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "vexil_ui/windows/screenshots/ocr/model.h"

class QTextLayout;

namespace vexil_ui::windows::screenshots::ocr {

class ShotOcrView;

// One recognised line: its text laid out at the fitted size, the selection painted under it.
class OcrLineText : public QWidget {
  Q_OBJECT

 public:
  OcrLineText(ShotOcrView* view, size_t index, std::string text, const LineBox& box,
              QWidget* parent);
  ~OcrLineText() override;

  size_t index() const { return index_; }
  const std::string& text() const { return text_; }
  double font_size() const { return font_size_; }
  // How much the text is widened (above 1) or narrowed to span the line's box.
  double stretch() const { return stretch_; }
  // The byte offset of the character boundary nearest to `x` (widget coordinates).
  size_t byte_at(double x) const;
  // The x of byte offset `byte` in widget coordinates.
  double layout_x_of(size_t byte) const;
  // The highlight rectangles painted now, in widget coordinates.
  std::vector<QRectF> highlight() const;
  void set_labels(bool labels);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ShotOcrView* view_;
  size_t index_;
  std::string text_;
  double font_size_;
  // The laid-out text is drawn at x' = (x - ink_left_) × stretch_: its ink starts at the box's
  // left edge and ends at its right edge.
  double stretch_ = 1;
  double ink_left_ = 0;
  bool labels_ = false;
  std::unique_ptr<QTextLayout> layout_;
};

}  // namespace vexil_ui::windows::screenshots::ocr
