// Pure geometry of annotation layers: the pixel box of a layer on a canvas, the box around a
// stroke's points, the bounds of a rotated box, the outline of a tapered arrow, the dash patterns
// of strokes and the choice of the timed overlays visible at a moment. Curve knots and
// control-point edits are members of OverlayLayer (declared in overlay.h, defined in
// geometry.cpp).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "vexil_app/overlay/overlay.h"

namespace vexil_app::overlay {

// An axis-aligned box: top-left corner and size.
struct OverlayRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const OverlayRect&, const OverlayRect&) = default;
};

// The layer's box in canvas pixels, measured on a clamped copy; rotation is not applied. A canvas
// size that is negative or not finite counts as 0.
OverlayRect layer_bounds(const OverlayLayer& layer, float canvas_width, float canvas_height);
// The same box divided by the canvas size (each raised to at least 1 first).
OverlayRect layer_bounds_norm_canvas(const OverlayLayer& layer, float canvas_width,
                                     float canvas_height);
// The corners of the box around the points of a stroke (as they are); all zero for none.
struct PointsBounds {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  OverlayPoint center() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};
PointsBounds points_bounds(std::span<const OverlayPoint> points);
// The axis-aligned box around the rectangle rotated about its centre; angles below 0.01 degrees
// or not finite leave it unchanged.
OverlayRect rotated_aabb(float x, float y, float width, float height, float degrees);

// The closed outline of a tapered arrow along `path` (canvas pixels), tip at the last point.
// Empty for fewer than 2 points, a path shorter than 1 pixel, or a coordinate or width that is not
// finite.
std::vector<OverlayPoint> taper_arrow_polygon(std::span<const OverlayPoint> path, float width);

// One run of a dash pattern: drawn (on) or a gap, length in pixels.
struct DashRun {
  bool on = true;
  float length = 0.0f;

  friend bool operator==(const DashRun&, const DashRun&) = default;
};

// The repeating runs of a stroke style for a stroke `width` pixels wide.
std::vector<DashRun> dash_pattern(OverlayStrokeStyle style, float width);
// Whether the point `distance` pixels along a stroke falls on a drawn run.
bool pattern_on(OverlayStrokeStyle style, float distance, float width);

// Timing of one timed overlay of a recording: shown from start_ms while before
// max(end_ms, start_ms + 1); z is the stacking order, smaller drawn first.
struct TimedOverlay {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::int32_t z = 0;
};

// Anything that carries the three timing fields of TimedOverlay.
template <class E>
concept TimedOverlayEntry = requires(const E& e) {
  { e.start_ms } -> std::convertible_to<std::uint64_t>;
  { e.end_ms } -> std::convertible_to<std::uint64_t>;
  { e.z } -> std::convertible_to<std::int32_t>;
};

bool overlay_visible_at(std::uint64_t start_ms, std::uint64_t end_ms, std::uint64_t t_ms);

// The entries visible at t_ms with their index in `entries`, in drawing order (stacking order,
// then index).
template <TimedOverlayEntry E>
std::vector<std::pair<std::size_t, const E*>> overlays_at(std::span<const E> entries,
                                                          std::uint64_t t_ms) {
  std::vector<std::pair<std::size_t, const E*>> out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (overlay_visible_at(entries[i].start_ms, entries[i].end_ms, t_ms)) {
      out.emplace_back(i, &entries[i]);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return static_cast<std::int32_t>(a.second->z) < static_cast<std::int32_t>(b.second->z);
  });
  return out;
}

template <TimedOverlayEntry E>
std::vector<std::pair<std::size_t, const E*>> overlays_at(const std::vector<E>& entries,
                                                          std::uint64_t t_ms) {
  return overlays_at(std::span<const E>(entries), t_ms);
}

}  // namespace vexil_app::overlay
