#include "vexil_app/draw_tools/stroke/stroke.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexil_app/overlay/geometry.h"

namespace vexil_app::draw_tools::stroke {

namespace {

using overlay::OverlayPoint;

float on_picture(float v) {
  return std::clamp(std::isfinite(v) ? v : 0.0f, shot_annotate::EDIT_MIN, shot_annotate::EDIT_MAX);
}

// The box of a stroke: its samples' bounds widened by half the line on every side, so the
// selection and the hit area fit what is drawn.
void frame(overlay::OverlayLayer& layer, const overlay::PointsBounds& bounds, float W, float H) {
  const float line = std::isfinite(layer.stroke_px) ? std::max(layer.stroke_px, 1.0f) : 1;
  const float w = std::max((bounds.x1 - bounds.x0) * W + line, 1.0f);
  const float h = std::max((bounds.y1 - bounds.y0) * H + line, 1.0f);
  layer.shape = overlay::OverlayShape::rectangle;
  layer.size = std::clamp(w / W, 1.0f / W, 4.0f);
  layer.aspect = std::clamp(h / w, 0.004f, 16.0f);
}

}  // namespace

bool draws(const Drag& drag) {
  if (drag.trail.empty()) return false;
  if (drag.dots) return true;
  const OverlayPoint first = drag.trail.front();
  return std::any_of(drag.trail.begin(), drag.trail.end(),
                     [&](OverlayPoint q) { return spans(drag, first, q); });
}

void lay(shot_annotate::ShotLayer& entry, const Drag& drag) {
  if (drag.trail.empty()) return;
  auto& c = entry.layer.content_mut();
  if (drag.raw_samples) {
    c.points.assign(drag.trail.begin(), drag.trail.end());
    c.from = c.points.front();
    c.to = c.points.back();
    return;
  }
  std::vector<OverlayPoint> pts;
  pts.reserve(drag.trail.size() + 1);
  for (OverlayPoint p : drag.trail) pts.push_back({on_picture(p.x), on_picture(p.y)});
  if (pts.size() == 1) pts.push_back(pts.front());
  const overlay::PointsBounds box = overlay::points_bounds(pts);
  c.from = pts.front();
  c.to = pts.back();
  c.points = std::move(pts);
  entry.layer.center = box.center();
  if (drag.frames && drag.width_px > 1 && drag.height_px > 1)
    frame(entry.layer, box, drag.width_px, drag.height_px);
}

}  // namespace vexil_app::draw_tools::stroke
