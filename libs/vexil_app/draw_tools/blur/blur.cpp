#include "vexil_app/draw_tools/blur/blur.h"

#include <algorithm>

#include "vexil_app/draw_tools/stroke/stroke.h"
#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::blur {

namespace {

class BlurTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::blur;
  }

  bool strokes(const ShapeStyle&) const override { return true; }

  // A drag that is no stroke (the tool chosen while another tool's drag went on) blurs the box
  // from its start to its end.
  bool draws(const Drag& drag) const override {
    return drag.stroke ? stroke::draws(drag) : spans(drag, drag.start, drag.end);
  }

  // The strength is the bar's styling; a stroke is as wide as the style's stroke.
  void draw(shot_annotate::ShotLayer& entry, const Drag& drag,
            const ShapeStyle& style) const override {
    if (!drag.stroke) {
      shot_annotate::apply_drag_geometry(entry.layer, entry.mode, drag.start, drag.end,
                                         drag.width_px, drag.height_px);
      return;
    }
    entry.layer.stroke_px = std::clamp(style.stroke_px, 1.0f, 192.0f);
    stroke::lay(entry, drag);
  }
};

}  // namespace

const DrawTool* tool() {
  static const BlurTool blur;
  return &blur;
}

}  // namespace vexil_app::draw_tools::blur
