#include "vexil_app/draw_tools/highlighter/highlighter.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/draw_tools/stroke/stroke.h"
#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::highlighter {

namespace {

class HighlighterTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::highlighter;
  }

  // The marker, the chisel and the soft brush draw freehand; the box brush marks boxes.
  bool strokes(const ShapeStyle& style) const override {
    using overlay::OverlayHighlightStyle;
    return style.brush == OverlayHighlightStyle::marker ||
           style.brush == OverlayHighlightStyle::chisel ||
           style.brush == OverlayHighlightStyle::soft;
  }

  // Laid on a line, a click marks a short piece of it.
  bool draws(const Drag& drag) const override {
    if (drag.stroke) return stroke::draws(drag);
    return drag.line || spans(drag, drag.start, drag.end);
  }

  // A stroke's width and brush are the bar's styling: its samples already lie on the line it
  // follows (on_line).
  void draw(shot_annotate::ShotLayer& entry, const Drag& drag, const ShapeStyle&) const override {
    if (drag.stroke) {
      stroke::lay(entry, drag);
      return;
    }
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

overlay::OverlayPoint on_line(const TextLine& line, float x) {
  const float W = float(std::max<uint32_t>(line.image_width, 1));
  const float H = float(std::max<uint32_t>(line.image_height, 1));
  const auto& b = line.band;
  const float margin = 2.2f * float(b.height) / W;
  const float left = float(b.x) / W;
  const float right = left + float(std::max<uint32_t>(b.width, 1)) / W;
  const float cx = std::isfinite(x) ? x : left;
  return {std::clamp(cx, left - margin, right + margin), (float(b.y) + float(b.height) / 2) / H};
}

const DrawTool* tool() {
  static const HighlighterTool highlighter;
  return &highlighter;
}

}  // namespace vexil_app::draw_tools::highlighter
