#include "vexil_app/draw_tools/highlighter/highlighter.h"

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::highlighter {

namespace {

class HighlighterTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::highlighter;
  }

  // Laid on a line, a click marks a short piece of it.
  bool draws(const Drag& drag) const override {
    return drag.line || spans(drag, drag.start, drag.end);
  }

  void draw(shot_annotate::ShotLayer& entry, const Drag& drag, const ShapeStyle&) const override {
    if (!drag.line) {
      shot_annotate::apply_drag_geometry(entry.layer, entry.mode, drag.start, drag.end,
                                         drag.width_px, drag.height_px);
      return;
    }
    // The span laid on the line, at least 0.36 line heights wide, the line's full height.
    const auto span = text_band::glim_span_to_band(
        drag.line->band, drag.line->image_width, drag.line->image_height, drag.start.x, drag.end.x);
    shot_annotate::apply_drag_geometry(entry.layer, entry.mode, {span.left, span.top},
                                       {span.right, span.bottom}, drag.width_px, drag.height_px);
    entry.layer.round = 0.5f;
  }
};

}  // namespace

const DrawTool* tool() {
  static const HighlighterTool highlighter;
  return &highlighter;
}

}  // namespace vexil_app::draw_tools::highlighter
