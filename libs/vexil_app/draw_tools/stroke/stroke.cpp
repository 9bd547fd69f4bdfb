#include "vexil_app/draw_tools/stroke/stroke.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexil_app::draw_tools::stroke {

namespace {

using overlay::OverlayPoint;

float on_picture(float v) {
  return std::clamp(std::isfinite(v) ? v : 0.0f, shot_annotate::EDIT_MIN, shot_annotate::EDIT_MAX);
}

// The box of a stroke from (x0, y0) to (x1, y1): its samples' bounds widened by half the line on
// every side, so the selection and the hit area fit what is drawn.
void frame(overlay::OverlayLayer& layer, float x0, float y0, float x1, float y1, float W, float H) {
  const float line = std::isfinite(layer.stroke_px) ? std::max(layer.stroke_px, 1.0f) : 1;
  const float w = std::max((x1 - x0) * W + line, 1.0f), h = std::max((y1 - y0) * H + line, 1.0f);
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
  float x0 = pts.front().x, x1 = x0, y0 = pts.front().y, y1 = y0;
  for (const OverlayPoint& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  c.from = pts.front();
  c.to = pts.back();
  c.points = std::move(pts);
  entry.layer.center = {(x0 + x1) / 2, (y0 + y1) / 2};
  if (drag.frames && drag.width_px > 1 && drag.height_px > 1)
    frame(entry.layer, x0, y0, x1, y1, drag.width_px, drag.height_px);
}

}  // namespace vexil_app::draw_tools::stroke
