#include "vexil_app/draw_tools/spotlight/spotlight.h"

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::spotlight {

namespace {

class SpotlightTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::highlight;
  }

  // The box's shape and corners are the bar's styling; the drag gives its place and size.
  void draw(shot_annotate::ShotLayer& entry, const Drag& drag, const ShapeStyle&) const override {
    shot_annotate::apply_drag_geometry(entry.layer, entry.mode, drag.start, drag.end, drag.width_px,
                                       drag.height_px);
  }
};

}  // namespace

const DrawTool* tool() {
  static const SpotlightTool spotlight;
  return &spotlight;
}

}  // namespace vexil_app::draw_tools::spotlight
