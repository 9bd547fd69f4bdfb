#include "vexil_app/draw_tools/arrow/arrow.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::arrow {

namespace {

using overlay::OverlayPoint;

// On the picture: a press just past its edge starts the arrow on the edge.
OverlayPoint on_picture(OverlayPoint p) {
  const auto axis = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0; };
  return {axis(p.x), axis(p.y)};
}

class ArrowTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::arrow;
  }

  // The head, the ends and the path kind are the bar's styling; Shift's straight lines are the
  // bar's too, as they hold the pointer itself.
  void draw(shot_annotate::ShotLayer& entry, const Drag& drag, const ShapeStyle&) const override {
    const OverlayPoint start = drag.ends_on_picture ? on_picture(drag.start) : drag.start;
    const OverlayPoint end = drag.ends_on_picture ? on_picture(drag.end) : drag.end;
    shot_annotate::apply_drag_geometry(entry.layer, entry.mode, start, end, drag.width_px,
                                       drag.height_px);
    if (entry.layer.path_kind == overlay::OverlayPathKind::curved)
      entry.layer.reset_curve_controls_directed(drag.trail);
  }
};

}  // namespace

const DrawTool* tool() {
  static const ArrowTool arrow;
  return &arrow;
}

}  // namespace vexil_app::draw_tools::arrow
