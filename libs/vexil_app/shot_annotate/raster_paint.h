// The painting loops and coverage helpers shared by the sources of the raster primitives
// (raster_shapes.cpp, raster_strokes.cpp): turns about a shape's centre, blending by coverage at
// pixel centres, and the distance fields of boxes, segments and discs. Kept inline for the loops.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/shot_annotate/raster_primitives.h"

namespace vexil_app::shot_annotate::raster_paint {

using pixel_ops::Canvas;
using pixel_ops::clamp01;
using pixel_ops::Rgb3;

inline constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

inline Rgb3 rgb3(Rgb c) { return {float(c.r), float(c.g), float(c.b)}; }

inline bool angle_applies(float angle) { return std::isfinite(angle) && std::fabs(angle) >= 0.01f; }

// A rotation by `angle` degrees about (cx, cy), or none.
struct Turn {
  bool on = false;
  float c = 1, s = 0, cx = 0, cy = 0;

  Turn(float angle, float cx_, float cy_) : cx(cx_), cy(cy_) {
    on = angle_applies(angle);
    if (on) {
      c = std::cos(angle * kDegToRad);
      s = std::sin(angle * kDegToRad);
    }
  }
  // p turned by the angle.
  PixelPoint forward(PixelPoint p) const {
    if (!on) return p;
    float dx = p.x - cx, dy = p.y - cy;
    return {cx + c * dx - s * dy, cy + s * dx + c * dy};
  }
  // p turned back by the angle (a pixel centre into the shape's own frame).
  PixelPoint back(float x, float y) const {
    if (!on) return {x, y};
    float dx = x - cx, dy = y - cy;
    return {cx + c * dx + s * dy, cy - s * dx + c * dy};
  }
};

// Blends `col` into every pixel of `b` (clipped to the buffer) whose coverage cov(x, y) at the
// pixel centre is above 0.
template <class Coverage>
void paint(const Canvas& cv, const PixelBounds& b, const Rgb3& col, float opacity, bool multiply,
           Coverage cov) {
  const uint32_t y1 = std::min(b.y1, cv.rows);
  for (uint32_t y = b.y0; y < y1; ++y) {
    const uint32_t x1 = std::min(b.x1, cv.cols(y));
    const float py = static_cast<float>(y) + 0.5f;
    uint8_t* p = cv.at(b.x0, y);
    for (uint32_t x = b.x0; x < x1; ++x, p += 4) {
      const float k = cov(static_cast<float>(x) + 0.5f, py);
      if (k > 0.0f) pixel_ops::blend(p, col, clamp01(opacity * k), multiply);
    }
  }
}

// paint() for a shape drawn unturned whose coverage along a row never rises away from the shape's
// centre: from each end only the pixels up to the first one fully covered are measured, and the
// run between those two is fully covered too.
template <class Coverage>
void paint_convex(const Canvas& cv, const PixelBounds& b, const Rgb3& col, float opacity,
                  bool multiply, Coverage cov) {
  const float full = clamp01(opacity);
  const uint32_t y1 = std::min(b.y1, cv.rows);
  for (uint32_t y = b.y0; y < y1; ++y) {
    const uint32_t x1 = std::min(b.x1, cv.cols(y));
    const float py = static_cast<float>(y) + 0.5f;
    auto edge = [&](uint32_t x) {
      const float k = cov(static_cast<float>(x) + 0.5f, py);
      if (k > 0.0f && k < 1.0f) pixel_ops::blend(cv.at(x, y), col, clamp01(opacity * k), multiply);
      return k >= 1.0f;
    };
    uint32_t xa = b.x0;
    while (xa < x1 && !edge(xa)) ++xa;
    if (xa >= x1) continue;
    uint32_t xb = x1;
    while (xb - 1 > xa && !edge(xb - 1)) --xb;
    pixel_ops::blend_span(cv.at(xa, y), xb - xa, col, full, multiply);
  }
}

inline PixelBounds bounds_of(double x0, double y0, double x1, double y1, uint32_t width,
                             uint32_t height) {
  auto xs = pixel_ops::clip_range(x0, x1, width);
  auto ys = pixel_ops::clip_range(y0, y1, height);
  return {xs.begin, ys.begin, xs.end, ys.end};
}

// Signed distance from the box of centre (cx, cy) and half sizes (hx, hy) with corner radius k.
inline float round_box_distance(float px, float py, float cx, float cy, float hx, float hy,
                                float k) {
  const float qx = std::fabs(px - cx) - (hx - k);
  const float qy = std::fabs(py - cy) - (hy - k);
  if (qx <= 0.0f && qy <= 0.0f) return std::max(qx, qy) - k;  // inside: the length term is 0
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - k;
}

// Squared distance from p to the segment a-b (to a when the segment has no length).
inline float segment_distance_sq(float px, float py, PixelPoint a, PixelPoint b) {
  const float ex = b.x - a.x, ey = b.y - a.y;
  const float len2 = ex * ex + ey * ey;
  float t = 0.0f;
  if (!(len2 < 0.00000001f)) t = std::clamp(((px - a.x) * ex + (py - a.y) * ey) / len2, 0.0f, 1.0f);
  const float dx = px - (a.x + t * ex), dy = py - (a.y + t * ey);
  return dx * dx + dy * dy;
}

// Disc coverage clamp(r - dist + 0.5, 0, 1) from a squared distance, skipping the square root
// where the answer is plainly 0 or 1.
struct DiscCoverage {
  float r, far_sq, near_sq;
  explicit DiscCoverage(float radius) : r(radius) {
    const float far = radius + 0.51f, near = std::max(radius - 0.51f, 0.0f);
    far_sq = far * far;
    near_sq = near * near;
  }
  float operator()(float d2) const {
    if (d2 >= far_sq) return 0.0f;
    if (d2 <= near_sq) return 1.0f;
    return clamp01(r - std::sqrt(d2) + 0.5f);
  }
};

inline bool all_finite(std::span<const PixelPoint> pts) {
  for (const auto& p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Calls fn(a, b) for every segment of the polyline (and the closing one when asked).
template <class Fn>
void for_each_segment(std::span<const PixelPoint> pts, bool closed, Fn fn) {
  for (size_t i = 1; i < pts.size(); ++i) fn(pts[i - 1], pts[i]);
  if (closed && pts.size() >= 2) fn(pts.back(), pts.front());
}

// The smallest box holding every point (points non-empty): min x, min y, max x, max y.
inline std::array<float, 4> extent_of(std::span<const PixelPoint> points) {
  float minx = points[0].x, maxx = minx, miny = points[0].y, maxy = miny;
  for (const auto& p : points) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  return {minx, miny, maxx, maxy};
}

}  // namespace vexil_app::shot_annotate::raster_paint
