#include "vexil_app/shot_watermark.h"

#include <cmath>

#include "vexil_core/json/enum_table.h"

namespace vexil_app::shot_watermark {

VEXIL_JSON_ENUM_TABLE(WatermarkAnchor, "tile", "top_left", "top_right", "bottom_left",
                      "bottom_right")

namespace {
void finite_in(float& v, float fallback, float lo, float hi) {
  if (std::isnan(v)) {
    v = fallback;
  } else if (std::isinf(v)) {
    v = v > 0 ? hi : lo;
  }
}
}  // namespace

void keep_finite(ShotWatermark& w) {
  const ShotWatermark defaults;
  finite_in(w.opacity, defaults.opacity, 0.05f, 1.0f);
  finite_in(w.size, defaults.size, 0.0f, 1.0f);
  finite_in(w.spacing, defaults.spacing, 0.0f, 1.0f);
  finite_in(w.angle, defaults.angle, -60.0f, 60.0f);
}

}  // namespace vexil_app::shot_watermark
