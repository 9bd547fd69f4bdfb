// The drawing on the selection as one panel shows it: the committed layers over the crop plus the
// gesture's preview as one image, brought up to date once per paint, and what the drawing area
// last showed, so that a relayout repaints only what changed of it.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <optional>
#include <string>

#include "vexil_ui/windows/screenshots/area_picker/annotate/image.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

class QPainter;

namespace vexil_ui::windows::screenshots::area_picker::annotate {

class ShownDrawing {
 public:
  // The drawing area is now `now` and the gesture's preview `preview` (view points): answers the
  // area to repaint, only the preview's old and new bounds while a shape is being drawn.
  QRegion follow(const PickerState& s, QRect now, QRect preview);
  // Brings the image up to date for a panel of W × V points.
  void refresh_image(const PickerState& s, float view_width, float view_height);
  // Drawn under the frame, so its tint and border lie over the drawing as over the still.
  void paint(QPainter& painter, const PickerState& s) const;
  // The panel is parked: the image and what was shown go.
  void clear();

 private:
  // What the drawing area last showed, beyond its layers' revision: a relayout that changed
  // none of it (a hover over the dwell menu) leaves the area alone.
  struct Look {
    uint64_t revision = 0;
    std::optional<Tool> tool;
    std::optional<BarMenu> menu;
    ColorDialog color_dialog = kDialogClosed;
    std::optional<AnnotateDrag> drag;
    float hue = 0, saturation = 0, value = 0;
    ToolStyle style;
    std::optional<std::size_t> selected;
    std::optional<std::string> text;
    std::size_t caret = 0, anchor = 0;
    bool composing = false;
    friend bool operator==(const Look&, const Look&) = default;
  };

  // The layers and preview; `shown_image_` borrows its pixels (null when nothing is drawn).
  AnnotateImage image_;
  QImage shown_image_;
  QRect shown_;
  QRect preview_shown_;
  std::optional<Look> look_;
};

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate
