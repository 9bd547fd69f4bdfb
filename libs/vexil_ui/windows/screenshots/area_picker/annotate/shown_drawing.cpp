// The drawing on the selection as one panel shows it: the repaint area a relayout asks for, and
// the image of the layers drawn over the selection.
#include "vexil_ui/windows/screenshots/area_picker/annotate/shown_drawing.h"

#include <QPainter>
#include <utility>

namespace vexil_ui::windows::screenshots::area_picker::annotate {

QRegion ShownDrawing::follow(const PickerState& s, QRect now, QRect preview) {
  const PickerAnnotateState& a = s.annotate;
  const bool drawing = a.drag == kNewShape || a.drag == kFreehand;
  Look look;
  look.revision = a.revision;
  look.tool = a.tool;
  look.menu = a.menu;
  look.color_dialog = a.color_dialog;
  look.drag = a.drag;
  look.hue = a.hue;
  look.saturation = a.saturation;
  look.value = a.value;
  look.style = a.style;
  look.selected = a.selected;
  if (a.text_edit) {
    look.text = a.text_edit->text;
    look.caret = a.text_edit->caret;
    look.anchor = a.text_edit->anchor;
    look.composing = a.text_edit->composing;
  }
  QRegion dirty;
  if (drawing && now == shown_) {
    // Only the gesture's preview changes: its old and new bounds repaint.
    dirty = QRegion(preview) + QRegion(preview_shown_);
  } else if (now != shown_ || look_ != look) {
    dirty = QRegion(now) + QRegion(shown_);
  }
  shown_ = now;
  preview_shown_ = preview;
  look_ = std::move(look);
  return dirty;
}

void ShownDrawing::refresh_image(const PickerState& s, float view_width, float view_height) {
  shown_image_ = QImage();
  if (s.closing || !image_.refresh(s, view_width, view_height)) return;
  shown_image_ = QImage(image_.pixels().data(), int(image_.width()), int(image_.height()),
                        int(image_.width()) * 4, QImage::Format_RGB32);
}

void ShownDrawing::paint(QPainter& painter, const PickerState& s) const {
  const auto rect = selection_rect(s);
  if (!rect || s.closing) return;
  if (!shown_image_.isNull())
    painter.drawImage(QRectF(rect->x, rect->y, rect->width, rect->height), shown_image_);
}

void ShownDrawing::clear() {
  shown_image_ = QImage();
  image_.clear();
  shown_ = QRect();
  look_.reset();
  preview_shown_ = QRect();
}

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
