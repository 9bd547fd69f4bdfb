#include "vexil_app/testing/layer_floats.h"

namespace vexil_app::testing {

void each_float(const overlay::OverlayLayer& l, const std::function<void(const char*, float)>& f) {
  f("center.x", l.center.x);
  f("center.y", l.center.y);
  f("size", l.size);
  f("aspect", l.aspect);
  f("rotate", l.rotate);
  f("round", l.round);
  f("feather", l.feather);
  f("opacity", l.opacity);
  f("stroke_px", l.stroke_px);
  f("stroke_speed", l.stroke_speed);
  const overlay::OverlayContent& c = l.content();
  for (const auto& o : {c.text_size, c.text_bg_radius_px, c.blur_radius, c.magnify}) {
    if (o) f("optional", *o);
  }
  if (c.text_tail) {
    f("text_tail.x", c.text_tail->x);
    f("text_tail.y", c.text_tail->y);
  }
  f("mosaic_cell", c.mosaic_cell);
  f("from.x", c.from.x);
  f("from.y", c.from.y);
  f("to.x", c.to.x);
  f("to.y", c.to.y);
  for (const overlay::OverlayPoint& p : c.points) {
    f("point.x", p.x);
    f("point.y", p.y);
  }
}

}  // namespace vexil_app::testing
