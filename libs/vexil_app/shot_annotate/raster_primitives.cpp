#include "vexil_app/shot_annotate/raster_primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "vexil_app/shot_annotate/pixel_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil_app::shot_annotate {

using pixel_ops::Canvas;
using pixel_ops::clamp01;
using pixel_ops::Rgb3;

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

Rgb3 rgb3(Rgb c) { return {float(c.r), float(c.g), float(c.b)}; }

bool angle_applies(float angle) { return std::isfinite(angle) && std::fabs(angle) >= 0.01f; }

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

PixelBounds bounds_of(double x0, double y0, double x1, double y1, uint32_t width, uint32_t height) {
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

bool all_finite(std::span<const PixelPoint> pts) {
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

}  // namespace

PixelPoint turn_about(PixelPoint p, PixelPoint centre, float angle) {
  return Turn(angle, centre.x, centre.y).forward(p);
}

PixelBounds rotated_pixel_bounds(uint32_t width, uint32_t height, const PixelBox& box, float margin,
                                 float angle) {
  float bx = box.x, by = box.y, bw = box.width, bh = box.height;
  if (angle_applies(angle)) {
    Turn t(angle, box.x + box.width / 2.0f, box.y + box.height / 2.0f);
    const PixelPoint corners[4] = {t.forward({box.x, box.y}), t.forward({box.x + box.width, box.y}),
                                   t.forward({box.x + box.width, box.y + box.height}),
                                   t.forward({box.x, box.y + box.height})};
    float minx = corners[0].x, maxx = minx, miny = corners[0].y, maxy = miny;
    for (const auto& c : corners) {
      minx = std::min(minx, c.x);
      maxx = std::max(maxx, c.x);
      miny = std::min(miny, c.y);
      maxy = std::max(maxy, c.y);
    }
    bx = minx;
    by = miny;
    bw = maxx - minx;
    bh = maxy - miny;
  }
  return bounds_of(bx - margin, by - margin, bx + bw + margin, by + bh + margin, width, height);
}

void fill_disc(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c, PixelPoint centre,
               float radius, float opacity) {
  const float r = std::fmax(radius, 0.5f);
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  auto b = bounds_of(centre.x - (r + 1.0f), centre.y - (r + 1.0f), centre.x + r + 1.0f,
                     centre.y + r + 1.0f, width, height);
  const DiscCoverage cov(r);
  paint(cv, b, rgb3(c), opacity, false, [&](float x, float y) {
    const float dx = x - centre.x, dy = y - centre.y;
    return cov(dx * dx + dy * dy);
  });
}

void stroke_capsule(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c, bool multiply,
                    PixelPoint p0, PixelPoint p1, float half_width, float opacity) {
  const float r = std::fmax(half_width, 0.5f);
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  auto b =
      bounds_of(std::min(p0.x, p1.x) - (r + 1.0f), std::min(p0.y, p1.y) - (r + 1.0f),
                std::max(p0.x, p1.x) + r + 1.0f, std::max(p0.y, p1.y) + r + 1.0f, width, height);
  const DiscCoverage cov(r);
  paint(cv, b, rgb3(c), opacity, multiply,
        [&](float x, float y) { return cov(segment_distance_sq(x, y, p0, p1)); });
}

void fill_ellipse(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                  const PixelBox& box, float opacity, float angle) {
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  const auto b = rotated_pixel_bounds(width, height, box, 1.0f, angle);
  const float rx = std::fmax(box.width / 2.0f, 1.0f), ry = std::fmax(box.height / 2.0f, 1.0f);
  const float m = std::min(rx, ry);
  const Turn t(angle, box.x + box.width / 2.0f, box.y + box.height / 2.0f);
  auto cov = [&](float x, float y) {
    const PixelPoint q = t.back(x, y);
    const float u = (q.x - t.cx) / rx, v = (q.y - t.cy) / ry;
    return clamp01(0.5f - m * (std::sqrt(u * u + v * v) - 1.0f));
  };
  if (t.on)
    paint(cv, b, rgb3(c), opacity, false, cov);
  else
    paint_convex(cv, b, rgb3(c), opacity, false, cov);
}

void stroke_ellipse(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                    const PixelBox& box, float stroke, float opacity, float angle) {
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  const float hw = std::fmax(stroke, 1.0f) / 2.0f;
  const auto b = rotated_pixel_bounds(width, height, box, hw + 1.0f, angle);
  const float rx = std::fmax(box.width / 2.0f, 1.0f), ry = std::fmax(box.height / 2.0f, 1.0f);
  const float m = std::min(rx, ry);
  const Turn t(angle, box.x + box.width / 2.0f, box.y + box.height / 2.0f);
  paint(cv, b, rgb3(c), opacity, false, [&](float x, float y) {
    const PixelPoint q = t.back(x, y);
    const float u = (q.x - t.cx) / rx, v = (q.y - t.cy) / ry;
    return clamp01(hw - std::fabs(m * (std::sqrt(u * u + v * v) - 1.0f)) + 0.5f);
  });
}

void fill_round_rect(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c, bool multiply,
                     const PixelBox& box, float corner, float opacity, float angle) {
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  const auto b = rotated_pixel_bounds(width, height, box, 1.0f, angle);
  const float hx = box.width / 2.0f, hy = box.height / 2.0f;
  float k = std::fmin(std::fmin(corner * std::min(box.width, box.height), std::fmax(hx, 0.0f)),
                      std::fmax(hy, 0.0f));
  if (!(k > 0.25f)) k = 0.0f;
  const Turn t(angle, box.x + hx, box.y + hy);
  auto cov = [&](float x, float y) {
    const PixelPoint q = t.back(x, y);
    return clamp01(0.5f - round_box_distance(q.x, q.y, t.cx, t.cy, hx, hy, k));
  };
  if (t.on)
    paint(cv, b, rgb3(c), opacity, multiply, cov);
  else
    paint_convex(cv, b, rgb3(c), opacity, multiply, cov);
}

void stroke_round_rect_solid(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                             const PixelBox& box, float stroke, float opacity, float corner,
                             float angle) {
  const float g = std::fmax(stroke, 1.0f);
  const float x = box.x, y = box.y, w = box.width, h = box.height;
  if (corner > 0.005f || std::fabs(angle) > 0.05f) {
    Canvas cv = pixel_ops::make_canvas(px, width, height);
    const auto b = rotated_pixel_bounds(width, height, box, g + 1.0f, angle);
    const float hx = w / 2.0f, hy = h / 2.0f;
    const float ro = std::fmin(
        std::fmin(std::fmax(std::min(w, h) * std::fmax(corner, 0.0f), 1.0f), std::fmax(hx, 0.0f)),
        std::fmax(hy, 0.0f));
    const float ix = std::fmax((w - 2.0f * g) / 2.0f, 0.0f);
    const float iy = std::fmax((h - 2.0f * g) / 2.0f, 0.0f);
    const float ri = std::fmin(std::fmax(ro - g, 0.0f), std::min(ix, iy));
    const bool inner = w - 2.0f * g > 0.5f && h - 2.0f * g > 0.5f;
    const Turn t(angle, x + hx, y + hy);
    paint(cv, b, rgb3(c), opacity, false, [&](float px_, float py_) {
      const PixelPoint q = t.back(px_, py_);
      const float co = clamp01(0.5f - round_box_distance(q.x, q.y, t.cx, t.cy, hx, hy, ro));
      const float ci =
          inner ? clamp01(0.5f - round_box_distance(q.x, q.y, t.cx, t.cy, ix, iy, ri)) : 0.0f;
      return clamp01(co - ci);
    });
    return;
  }
  // Four bands; the corner squares are blended twice.
  const PixelBox bands[4] = {
      {x, y, w, g}, {x, y + h - g, w, g}, {x, y, g, h}, {x + w - g, y, g, h}};
  for (const auto& band : bands)
    fill_round_rect(px, width, height, c, false, band, 0.0f, opacity, 0.0f);
}

void stroke_round_rect(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                       overlay::OverlayStrokeStyle style, const PixelBox& box, float stroke,
                       float opacity, float corner, float angle) {
  if (style == overlay::OverlayStrokeStyle::solid) {
    stroke_round_rect_solid(px, width, height, c, box, stroke, opacity, corner, angle);
    return;
  }
  const auto outline = round_rect_outline(box, corner, angle);
  stroke_polyline(px, width, height, outline, true, c, stroke, opacity, style);
}

std::vector<PixelPoint> round_rect_outline(const PixelBox& box, float corner, float angle) {
  const float x = box.x, y = box.y, w = box.width, h = box.height;
  const float side = std::min(w, h);
  const float r = std::fmin(std::fmax(side * corner, 0.0f), side / 2.0f);
  std::vector<PixelPoint> pts;
  if (!(r >= 0.5f)) {
    pts = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  } else {
    const int n = std::max(static_cast<int>(std::ceil(r * std::numbers::pi_v<float> / 2.0f)), 4);
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    auto arc = [&](float ax, float ay, float start) {
      for (int j = 1; j <= n; ++j) {
        const float b = static_cast<float>(j) / static_cast<float>(n) * quarter + start;
        pts.push_back({ax + r * std::cos(b), ay + r * std::sin(b)});
      }
    };
    pts.push_back({x + r, y});
    pts.push_back({x + w - r, y});
    arc(x + w - r, y + r, -quarter);
    pts.push_back({x + w, y + h - r});
    arc(x + w - r, y + h - r, 0.0f);
    pts.push_back({x + r, y + h});
    arc(x + r, y + h - r, quarter);
    pts.push_back({x, y + r});
    arc(x + r, y + r, std::numbers::pi_v<float>);
  }
  const Turn t(angle, x + w / 2.0f, y + h / 2.0f);
  for (auto& p : pts) p = t.forward(p);
  return pts;
}

// The smallest box holding every point (points non-empty): min x, min y, max x, max y.
static std::array<float, 4> extent_of(std::span<const PixelPoint> points) {
  float minx = points[0].x, maxx = minx, miny = points[0].y, maxy = miny;
  for (const auto& p : points) {
    minx = std::min(minx, p.x);
    maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y);
    maxy = std::max(maxy, p.y);
  }
  return {minx, miny, maxx, maxy};
}

void fill_polygon(std::span<uint8_t> px, uint32_t width, uint32_t height,
                  std::span<const PixelPoint> points, Rgb c, float opacity) {
  if (points.size() < 3 || !all_finite(points)) return;
  const auto [minx, miny, maxx, maxy] = extent_of(points);
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  const auto b = bounds_of(minx, miny, maxx, maxy, width, height);
  const float a = clamp01(opacity);
  const Rgb3 col = rgb3(c);
  const uint32_t y1 = std::min(b.y1, cv.rows);
  // Row by row: a pixel centre is inside when an odd number of the row's edge crossings lie to
  // its right (the even-odd rule, with the crossing of each edge computed as the rule states).
  std::vector<float> cross;
  for (uint32_t y = b.y0; y < y1; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    cross.clear();
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const PixelPoint& pi = points[i];
      const PixelPoint& pj = points[j];
      if ((yc < pi.y) == (yc < pj.y)) continue;
      const float x = pi.x + (yc - pi.y) * (pj.x - pi.x) / (pj.y - pi.y + 0.00000011920929f);
      if (!std::isnan(x)) cross.push_back(x);
    }
    if (cross.empty()) continue;
    std::sort(cross.begin(), cross.end());
    const uint32_t x1 = std::min(b.x1, cv.cols(y));
    size_t passed = 0;  // crossings at or left of the pixel centre
    uint32_t run = 0;
    bool in_run = false;
    for (uint32_t x = b.x0; x < x1; ++x) {
      const float xc = static_cast<float>(x) + 0.5f;
      while (passed < cross.size() && cross[passed] <= xc) ++passed;
      const bool inside = (cross.size() - passed) % 2 == 1;
      if (inside && !in_run) {
        run = x;
        in_run = true;
      } else if (!inside && in_run) {
        pixel_ops::blend_span(cv.at(run, y), x - run, col, a, false);
        in_run = false;
      }
    }
    if (in_run) pixel_ops::blend_span(cv.at(run, y), x1 - run, col, a, false);
  }
}

void stroke_polyline(std::span<uint8_t> px, uint32_t width, uint32_t height,
                     std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                     float opacity, overlay::OverlayStrokeStyle style) {
  switch (style) {
    case overlay::OverlayStrokeStyle::solid:
      return stroke_polyline_solid(px, width, height, points, closed, c, stroke, opacity);
    case overlay::OverlayStrokeStyle::dotted:
      return stroke_polyline_dotted(px, width, height, points, closed, c, stroke, opacity);
    default: {
      if (points.size() < 2) return;
      const auto runs = overlay::dash_pattern(style, std::fmax(stroke, 1.0f));
      return stroke_polyline_runs(px, width, height, points, closed, c, stroke, opacity, runs);
    }
  }
}

// Lowers m[x] to the squared distance of each pixel centre of a row to the segment a-b, for
// columns x0..x1. The same arithmetic as segment_distance_sq, laid out so it vectorises.
void min_distance_row(float* m, uint32_t x0, uint32_t x1, float yc, PixelPoint a, PixelPoint b) {
  const float ex = b.x - a.x, ey = b.y - a.y;
  const float len2 = ex * ex + ey * ey;
  const float dyc = yc - a.y;
  if (len2 < 0.00000001f) {
    for (uint32_t x = x0; x < x1; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) - a.x;
      const float d2 = dx * dx + dyc * dyc;
      m[x] = m[x] < d2 ? m[x] : d2;
    }
    return;
  }
  uint32_t x = x0;
#if defined(__SSE2__)
  {
    const __m128 vax = _mm_set1_ps(a.x), vex = _mm_set1_ps(ex), vey = _mm_set1_ps(ey);
    const __m128 vdy = _mm_set1_ps(dyc * ey), vlen2 = _mm_set1_ps(len2);
    const __m128 vay = _mm_set1_ps(a.y), vyc = _mm_set1_ps(yc);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    for (; x + 4 <= x1; x += 4) {
      const __m128i xi =
          _mm_add_epi32(_mm_set1_epi32(static_cast<int>(x)), _mm_setr_epi32(0, 1, 2, 3));
      const __m128 pxc = _mm_add_ps(_mm_cvtepi32_ps(xi), half);
      __m128 t = _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(pxc, vax), vex), vdy), vlen2);
      t = _mm_min_ps(_mm_max_ps(t, zero), one);
      const __m128 dx = _mm_sub_ps(pxc, _mm_add_ps(vax, _mm_mul_ps(t, vex)));
      const __m128 dy = _mm_sub_ps(vyc, _mm_add_ps(vay, _mm_mul_ps(t, vey)));
      const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
      _mm_storeu_ps(m + x, _mm_min_ps(_mm_loadu_ps(m + x), d2));
    }
  }
#endif
  for (; x < x1; ++x) {
    const float pxc = static_cast<float>(x) + 0.5f;
    float t = ((pxc - a.x) * ex + dyc * ey) / len2;
    t = t < 0.0f ? 0.0f : t;
    t = t > 1.0f ? 1.0f : t;
    const float dx = pxc - (a.x + t * ex), dy = yc - (a.y + t * ey);
    const float d2 = dx * dx + dy * dy;
    m[x] = m[x] < d2 ? m[x] : d2;
  }
}

void stroke_polyline_solid(std::span<uint8_t> px, uint32_t width, uint32_t height,
                           std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                           float opacity) {
  if (points.size() < 2 || !all_finite(points)) return;
  const float hw = std::fmax(std::fmax(stroke, 1.0f) / 2.0f, 0.5f);
  const float grow = hw + 1.0f;
  const auto [minx, miny, maxx, maxy] = extent_of(points);
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  auto region = bounds_of(minx - grow, miny - grow, maxx + grow, maxy + grow, width, cv.rows);
  if (region.x0 >= region.x1 || region.y0 >= region.y1) return;
  const uint32_t rw = region.x1 - region.x0, rh = region.y1 - region.y0;
  // The mask keeps each pixel's smallest squared distance to any segment: the coverage is
  // monotone in the distance, so the largest coverage over the segments is the coverage of that
  // distance, and it is computed once per pixel.
  std::vector<float> mask(size_t{rw} * rh, INFINITY);
  // Columns reached in each row, so the blend pass skips what no segment touched.
  std::vector<uint32_t> row_lo(rh, UINT32_MAX), row_hi(rh, 0);

  for_each_segment(points, closed, [&](PixelPoint a, PixelPoint b) {
    auto sb = bounds_of(std::min(a.x, b.x) - grow, std::min(a.y, b.y) - grow,
                        std::max(a.x, b.x) + grow, std::max(a.y, b.y) + grow, region.x1, region.y1);
    sb.x0 = std::max(sb.x0, region.x0);
    sb.y0 = std::max(sb.y0, region.y0);
    if (sb.x0 >= sb.x1) return;
    for (uint32_t y = sb.y0; y < sb.y1; ++y) {
      const uint32_t r = y - region.y0;
      min_distance_row(mask.data() + size_t{r} * rw - region.x0, sb.x0, sb.x1,
                       static_cast<float>(y) + 0.5f, a, b);
      row_lo[r] = std::min(row_lo[r], sb.x0);
      row_hi[r] = std::max(row_hi[r], sb.x1);
    }
  });

  const Rgb3 col = rgb3(c);
  const DiscCoverage cov(hw);
  for (uint32_t r = 0; r < rh; ++r) {
    if (row_lo[r] >= row_hi[r]) continue;
    const uint32_t y = region.y0 + r;
    const uint32_t x1 = std::min(row_hi[r], cv.cols(y));
    const float* m = mask.data() + size_t{r} * rw - region.x0;
    for (uint32_t x = row_lo[r]; x < x1; ++x) {
      if (m[x] >= cov.far_sq) continue;
      const float k = cov(m[x]);
      if (k > 0.0f) pixel_ops::blend_normal(cv.at(x, y), col, clamp01(opacity * k));
    }
  }
}

void stroke_polyline_dotted(std::span<uint8_t> px, uint32_t width, uint32_t height,
                            std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                            float opacity) {
  if (points.size() < 2 || !all_finite(points)) return;
  const float hw = std::fmax(stroke, 1.0f) / 2.0f;
  const float a = std::fmax(2.0f * hw, 1.0f);
  const float g = std::fmax(0.55f * a, 1.6f);
  const float f = std::fmax(std::fmax(1.6f * a, 5.0f) - g, 1.0f);
  const float period = g + f;
  float run = 0.0f;
  for_each_segment(points, closed, [&](PixelPoint p0, PixelPoint p1) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len = std::fmax(std::sqrt(dx * dx + dy * dy), 0.001f);
    const float ex = dx / len, ey = dy / len;
    const uint32_t steps = pixel_ops::sat_u32(std::ceil(len));
    for (uint64_t x = 0; x <= steps; ++x) {
      const float o = std::min(static_cast<float>(x), len);
      float v = std::fmod(run + o, period);
      if (v < 0.0f) v += period;
      if (v < g || !(v - g < f))
        fill_disc(px, width, height, c, {p0.x + ex * o, p0.y + ey * o}, hw, opacity);
    }
    run += len;
  });
}

void stroke_polyline_runs(std::span<uint8_t> px, uint32_t width, uint32_t height,
                          std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                          float opacity, std::span<const overlay::DashRun> runs) {
  if (points.size() < 2 || !all_finite(points)) return;
  const float hw = std::fmax(stroke, 1.0f) / 2.0f;
  float total = 0.0f;
  for (const auto& r : runs) total += r.length;
  auto on_at = [&](float distance) {
    if (!(total > 0.0f)) return true;
    float v = std::fmod(distance, total);
    if (v < 0.0f) v += total;
    for (const auto& r : runs) {
      if (v < r.length) return r.on;
      v -= r.length;
    }
    return true;
  };
  float run = 0.0f;
  for_each_segment(points, closed, [&](PixelPoint p0, PixelPoint p1) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float len = std::fmax(std::sqrt(dx * dx + dy * dy), 0.001f);
    const float ex = dx / len, ey = dy / len;
    auto at = [&](float o) { return PixelPoint{p0.x + ex * o, p0.y + ey * o}; };
    bool open = false;
    float start = 0.0f;
    const uint32_t steps = pixel_ops::sat_u32(std::ceil(len));
    for (uint64_t x = 0; x <= steps; ++x) {
      const float o = std::min(static_cast<float>(x), len);
      if (on_at(run + o)) {
        if (!open) {
          open = true;
          start = o;
        }
      } else if (open) {
        open = false;
        if (o - start > 0.25f)
          stroke_capsule(px, width, height, c, false, at(start), at(o), hw, opacity);
      }
    }
    if (open) stroke_capsule(px, width, height, c, false, at(start), p1, hw, opacity);
    run += len;
  });
}

void draw_arrow_head(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                     overlay::OverlayArrowHead head, PixelPoint tip, PixelPoint dir,
                     float head_length, float half_width, float opacity) {
  using overlay::OverlayArrowHead;
  const float l = head_length;
  const PixelPoint n{-dir.y, dir.x};
  const PixelPoint base{tip.x - l * dir.x, tip.y - l * dir.y};
  auto side = [&](PixelPoint from, float k) {
    return PixelPoint{from.x + k * n.x, from.y + k * n.y};
  };
  switch (head) {
    case OverlayArrowHead::open:
    case OverlayArrowHead::stick: {
      const float spread = head == OverlayArrowHead::open ? 0.5f : 0.38f;
      stroke_capsule(px, width, height, c, false, tip, side(base, spread * l), half_width, opacity);
      stroke_capsule(px, width, height, c, false, tip, side(base, -spread * l), half_width,
                     opacity);
      return;
    }
    case OverlayArrowHead::filled:
    case OverlayArrowHead::both: {
      const PixelPoint tri[3] = {tip, side(base, 0.5f * l), side(base, -0.5f * l)};
      fill_polygon(px, width, height, tri, c, opacity);
      return;
    }
    case OverlayArrowHead::diamond: {
      const PixelPoint mid{tip.x - 0.7f * l * dir.x, tip.y - 0.7f * l * dir.y};
      const PixelPoint quad[4] = {tip,
                                  side(mid, 0.5f * l),
                                  {tip.x - 1.4f * l * dir.x, tip.y - 1.4f * l * dir.y},
                                  side(mid, -0.5f * l)};
      fill_polygon(px, width, height, quad, c, opacity);
      return;
    }
    case OverlayArrowHead::circle:
      fill_disc(px, width, height, c, tip, 1.6f * half_width, opacity);
      return;
    case OverlayArrowHead::none:
    case OverlayArrowHead::taper:
      return;
  }
}

std::vector<PixelPoint> trim_polyline_end(std::span<const PixelPoint> points, float length) {
  std::vector<PixelPoint> all(points.begin(), points.end());
  if (points.size() < 2 || !(length > 0.0f)) return all;
  auto dist = [](PixelPoint a, PixelPoint b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
  };
  float total = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) total += dist(points[i - 1], points[i]);
  const float keep = std::fmax(total - length, 0.0f);
  if (keep < 0.25f) return {points[0]};
  std::vector<PixelPoint> out{points[0]};
  float c = 0.0f;
  for (size_t i = 1; i < points.size(); ++i) {
    const PixelPoint prev = points[i - 1], p = points[i];
    const float g = dist(prev, p);
    if (keep <= c + g) {
      const float t = std::clamp((keep - c) / std::fmax(g, 0.0001f), 0.0f, 1.0f);
      out.push_back({prev.x + (p.x - prev.x) * t, prev.y + (p.y - prev.y) * t});
      return out;
    }
    out.push_back(p);
    c += g;
  }
  return all;
}

void blit_premultiplied(std::span<uint8_t> px, uint32_t width, uint32_t height,
                        std::span<const uint8_t> bitmap, uint32_t bitmap_width,
                        uint32_t bitmap_height, float x, float y, float opacity) {
  if (bitmap_width == 0 || bitmap_height == 0 ||
      !bgra::holds(bitmap.size(), bitmap_width, bitmap_height) || !std::isfinite(x) ||
      !std::isfinite(y)) {
    return;
  }
  const double ox = std::round(double{x}), oy = std::round(double{y});  // half away from zero
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  const auto cols = pixel_ops::clip_range(ox, ox + bitmap_width, width);
  const auto rows = pixel_ops::clip_range(oy, oy + bitmap_height, cv.rows);
  const float o = opacity;
  for (uint32_t yy = rows.begin; yy < rows.end; ++yy) {
    const size_t by = static_cast<size_t>(static_cast<double>(yy) - oy);
    const uint32_t x1 = std::min(cols.end, cv.cols(yy));
    for (uint32_t xx = cols.begin; xx < x1; ++xx) {
      const size_t bx = static_cast<size_t>(static_cast<double>(xx) - ox);
      const uint8_t* s = bitmap.data() + (by * bitmap_width + bx) * 4;
      const float m = o * static_cast<float>(s[3]) / 255.0f;
      if (!(m > 0.0f)) continue;
      uint8_t* d = cv.at(xx, yy);
      for (int k = 0; k < 3; ++k) d[k] = pixel_ops::trunc_cap(o * s[k] + (1.0f - m) * d[k]);
      d[3] = 255;
    }
  }
}

vexil_capture::text::TextBitmap trim_text_bitmap(
    const vexil_capture::text::TextBitmap& bitmap) {
  namespace tr = vexil_capture::text;
  if (bitmap.width == 0 || bitmap.height == 0 ||
      !bgra::holds(bitmap.pixels.size(), bitmap.width, bitmap.height)) {
    return bitmap;
  }
  const tr::InkRect ink = tr::ink_rect(bitmap, 13);
  if (ink.width == bitmap.width && ink.height == bitmap.height) return bitmap;
  tr::TextBitmap out;
  out.width = ink.width;
  out.height = ink.height;
  out.pixels.resize(size_t{ink.width} * ink.height * 4);
  for (uint32_t y = 0; y < ink.height; ++y) {
    std::memcpy(out.pixels.data() + size_t{y} * ink.width * 4,
                bitmap.pixels.data() + (size_t{ink.y + y} * bitmap.width + ink.x) * 4,
                size_t{ink.width} * 4);
  }
  return out;
}

}  // namespace vexil_app::shot_annotate
