#include "vexil_app/draw_tools/step/step.h"

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::step {

namespace {

class StepTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::step;
  }

  // A click draws a marker: the one tool whose drag needs no length.
  bool draws(const Drag& drag) const override { return !drag.stroke; }

  void draw(shot_annotate::ShotLayer& entry, const Drag& drag, const ShapeStyle&) const override {
    shot_annotate::apply_drag_geometry(entry.layer, entry.mode, drag.start, drag.end, drag.width_px,
                                       drag.height_px);
  }
};

}  // namespace

const DrawTool* tool() {
  static const StepTool step;
  return &step;
}

}  // namespace vexil_app::draw_tools::step
