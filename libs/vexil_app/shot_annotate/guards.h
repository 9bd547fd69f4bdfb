// Numeric guards shared by the document and its geometry: canvas sizes and edited coordinates that
// stay finite whatever arrives from a pointer or a file.
#pragma once

#include <cmath>

#include "vexil_app/overlay/finite.h"
#include "vexil_app/overlay/overlay.h"
#include "vexil_app/shot_annotate/shot_annotate.h"

namespace vexil_app::shot_annotate::guards {

// A canvas side in pixels, at least 1; a size that is not a finite number counts as 1.
inline float canvas_px(float v) { return std::isfinite(v) && v > 1.0f ? v : 1.0f; }

// An edited coordinate within -1.5..2.5; NaN gives `fallback`.
inline float edit_coord(float v, float fallback) {
  return overlay::finite::clamp_or(v, EDIT_MIN, EDIT_MAX, fallback);
}

inline overlay::OverlayPoint edit_point(overlay::OverlayPoint p, overlay::OverlayPoint fallback) {
  return {edit_coord(p.x, fallback.x), edit_coord(p.y, fallback.y)};
}

// v unchanged when finite; NaN gives `fallback` and an infinity the editing bound it runs into.
inline float keep_finite(float v, float fallback) {
  if (std::isnan(v)) return fallback;
  if (std::isinf(v)) return v > 0 ? EDIT_MAX : EDIT_MIN;
  return v;
}

inline bool finite_point(overlay::OverlayPoint p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace vexil_app::shot_annotate::guards
