// The strokes of the raster primitives: discs and round-capped capsules, polylines (solid through
// a coverage mask, dotted, dashed), arrow heads, and the shortening of a polyline's end.
#include <algorithm>
#include <cmath>
#include <vector>

#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/shot_annotate/raster_paint.h"
#include "vexil_app/shot_annotate/raster_primitives.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil_app::shot_annotate {

using pixel_ops::Canvas;
using pixel_ops::clamp01;
using pixel_ops::Rgb3;
using namespace raster_paint;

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

}  // namespace vexil_app::shot_annotate
