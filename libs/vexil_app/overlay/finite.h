// Small numeric guards shared by the overlay sources: clamps that never let a NaN or an infinity
// through into a layer.
#pragma once

#include <algorithm>
#include <cmath>

namespace vexil_app::overlay::finite {

// v clamped to lo..hi; NaN gives `fallback` (infinities clamp to the bound they run into).
inline float clamp_or(float v, float lo, float hi, float fallback) {
  if (std::isnan(v)) return fallback;
  return std::clamp(v, lo, hi);
}

inline float clamp01_or(float v, float fallback) { return clamp_or(v, 0.0f, 1.0f, fallback); }

// v when finite, else `fallback`.
inline float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace vexil_app::overlay::finite
