#include "vexil_app/draw_tools/shape/shape.h"

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::shape {

namespace {

using overlay::OverlayMode;
using overlay::OverlayShape;

// The shape a drag draws: Shift makes a rectangle a square and an ellipse a circle.
OverlayShape drawn_shape(OverlayShape shape, bool shift) {
  if (!shift) return shape;
  switch (shape) {
    case OverlayShape::rounded_rect:
    case OverlayShape::rectangle:
      return OverlayShape::square;
    case OverlayShape::ellipse:
      return OverlayShape::circle;
    default:
      return shape;
  }
}

class ShapeTool final : public DrawTool {
 public:
  std::optional<OverlayMode> kind(const ShapeStyle& style, bool shift) const override {
    if (!style.fill) return OverlayMode::outline;
    const OverlayShape s = drawn_shape(style.shape, shift);
    return s == OverlayShape::circle || s == OverlayShape::ellipse ? OverlayMode::circle
                                                                   : OverlayMode::box;
  }

  void draw(shot_annotate::ShotLayer& entry, const Drag& drag,
            const ShapeStyle& style) const override {
    const overlay::OverlayPoint end =
        drag.shift
            ? shot_annotate::lock_drag_square(drag.start, drag.end, drag.width_px, drag.height_px)
            : drag.end;
    entry.layer.shape = drawn_shape(style.shape, drag.shift);
    shot_annotate::apply_drag_geometry(entry.layer, entry.mode, drag.start, end, drag.width_px,
                                       drag.height_px);
  }
};

}  // namespace

const DrawTool* tool() {
  static const ShapeTool shape;
  return &shape;
}

}  // namespace vexil_app::draw_tools::shape
