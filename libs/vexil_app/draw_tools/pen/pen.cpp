#include "vexil_app/draw_tools/pen/pen.h"

#include "vexil_app/draw_tools/stroke/stroke.h"
#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::pen {

namespace {

class PenTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::pen;
  }

  bool strokes(const ShapeStyle&) const override { return true; }

  // A drag that is no stroke (the tool chosen while another tool's drag went on) is laid as the
  // box dragged.
  bool draws(const Drag& drag) const override {
    return drag.stroke ? stroke::draws(drag) : spans(drag, drag.start, drag.end);
  }

  // The colour, width and dashes are the bar's styling.
  void draw(shot_annotate::ShotLayer& entry, const Drag& drag, const ShapeStyle&) const override {
    if (drag.stroke)
      stroke::lay(entry, drag);
    else
      shot_annotate::apply_drag_geometry(entry.layer, entry.mode, drag.start, drag.end,
                                         drag.width_px, drag.height_px);
  }
};

}  // namespace

const DrawTool* tool() {
  static const PenTool pen;
  return &pen;
}

}  // namespace vexil_app::draw_tools::pen
