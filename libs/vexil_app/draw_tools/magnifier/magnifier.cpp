#include "vexil_app/draw_tools/magnifier/magnifier.h"

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::magnifier {

namespace {

class MagnifierTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::magnifier;
  }

  // A click draws one too; a stroke none.
  bool draws(const Drag& drag) const override { return !drag.stroke; }

  // Always round, whatever the style's shape: the geometry sizes it by the drag's longer side.
  void draw(shot_annotate::ShotLayer& entry, const Drag& drag, const ShapeStyle&) const override {
    entry.layer.shape = overlay::OverlayShape::circle;
    entry.layer.aspect = 1;
    shot_annotate::apply_drag_geometry(entry.layer, entry.mode, drag.start, drag.end, drag.width_px,
                                       drag.height_px);
  }
};

}  // namespace

const DrawTool* tool() {
  static const MagnifierTool magnifier;
  return &magnifier;
}

}  // namespace vexil_app::draw_tools::magnifier
