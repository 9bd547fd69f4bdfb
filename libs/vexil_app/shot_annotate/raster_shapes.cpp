// The shapes of the raster primitives: ellipses and their rings, rounded rectangles and their
// outlines (solid as a ring or four bands, dashed along the outline), the even-odd polygon fill,
// and the turned bounds of a box.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/shot_annotate/raster_paint.h"
#include "vexil_app/shot_annotate/raster_primitives.h"

namespace vexil_app::shot_annotate {

using pixel_ops::Canvas;
using pixel_ops::clamp01;
using pixel_ops::Rgb3;
using namespace raster_paint;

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

}  // namespace vexil_app::shot_annotate
