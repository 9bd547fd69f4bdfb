#include "vexil_app/draw_tools/mosaic/mosaic.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_app::draw_tools::mosaic {

namespace {

using overlay::OverlayPoint;

// A swipe that runs along a line lies flat on the row it began on.
bool lies_flat(const Drag& drag) {
  return drag.swipes && runs_along(drag.start, drag.end, drag.width_px, drag.height_px);
}

class MosaicTool final : public DrawTool {
 public:
  std::optional<overlay::OverlayMode> kind(const ShapeStyle&, bool) const override {
    return overlay::OverlayMode::mosaic;
  }

  // On a line a click hides the line; a flat swipe counts by its run alone; a stroke draws none.
  bool draws(const Drag& drag) const override {
    if (drag.stroke) return false;
    if (drag.line) return true;
    return spans(drag, drag.start,
                 lies_flat(drag) ? OverlayPoint{drag.end.x, drag.start.y} : drag.end);
  }

  void draw(shot_annotate::ShotLayer& entry, const Drag& drag,
            const ShapeStyle& style) const override {
    OverlayPoint start = drag.start, end = drag.end;
    if (drag.line) {
      // The whole line, from its first ink to its last, wherever the drag began: a part left
      // out would show where a word starts or ends.
      const text_band::Band& b = drag.line->band;
      const float w = float(std::max<uint32_t>(drag.line->image_width, 1));
      const float left = float(b.x) / w;
      const float right = float(uint64_t(b.x) + std::max<uint32_t>(b.width, 1)) / w;
      const auto span = text_band::glim_span_to_band(b, drag.line->image_width,
                                                     drag.line->image_height, left, right);
      start = {span.left, span.top};
      end = {span.right, span.bottom};
    } else if (lies_flat(drag)) {
      end.y = start.y;
      if (std::isfinite(style.stroke_px)) {
        // Off any text line: a bar four stroke widths high (at least 8 px) around the swipe,
        // so the stroke slider sets how much it covers.
        const float half = std::max(4.0f * style.stroke_px, 8.0f) / 2 / drag.height_px;
        end.y = start.y + half;
        start.y -= half;
      }
    }
    shot_annotate::apply_drag_geometry(entry.layer, entry.mode, start, end, drag.width_px,
                                       drag.height_px);
  }
};

}  // namespace

bool runs_along(OverlayPoint from, OverlayPoint to, float width_px, float height_px) {
  return std::abs(to.y - from.y) * height_px <=
         std::max(0.08f * std::abs(to.x - from.x) * width_px, 8.0f);
}

const DrawTool* tool() {
  static const MosaicTool mosaic;
  return &mosaic;
}

}  // namespace vexil_app::draw_tools::mosaic
