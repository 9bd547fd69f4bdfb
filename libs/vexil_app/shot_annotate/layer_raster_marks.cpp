// The layer rasteriser's highlighter and magnifier.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vexil_app/overlay/geometry.h"
#include "vexil_app/shot_annotate/layer_raster_internal.h"
#include "vexil_app/shot_annotate/pixel_ops.h"

namespace vexil_app::shot_annotate::layer_raster {

using overlay::OverlayHighlightStyle;
using overlay::OverlayLayer;
using overlay::OverlayPoint;

namespace {

// A round-capped segment of the highlighter with its radius and strength.
struct Stamp {
  PixelPoint a, b;
  float radius, alpha;
};

constexpr uint64_t kMaxMaskPixels = 8'000'000;

std::vector<Stamp> highlighter_stamps(const OverlayLayer& l, uint32_t w, uint32_t h, float v) {
  const auto& content = l.content();
  std::vector<OverlayPoint> pts = content.points.size() >= 2
                                      ? content.points
                                      : std::vector<OverlayPoint>{content.from, content.to};
  // A stroke drawn nearly level becomes one level segment at its mean height.
  if (pts.size() >= 3) {
    float minx = pts[0].x, maxx = minx, miny = pts[0].y, maxy = miny, sum = 0.0f;
    for (const auto& p : pts) {
      minx = std::min(minx, p.x);
      maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y);
      maxy = std::max(maxy, p.y);
      sum += p.y;
    }
    if ((maxy - miny) * static_cast<float>(h) <= 0.45f * v) {
      const float mean = sum / static_cast<float>(pts.size());
      pts = {{minx, mean}, {maxx, mean}};
    }
  }
  std::vector<Stamp> stamps;
  const auto style = content.highlight_style;
  for (size_t i = 1; i < pts.size(); ++i) {
    const PixelPoint p0{pts[i - 1].x * float(w), pts[i - 1].y * float(h)};
    const PixelPoint p1{pts[i].x * float(w), pts[i].y * float(h)};
    if (std::fabs(p1.y - p0.y) > 1.15f * v) continue;  // too steep for a marker
    if (style == OverlayHighlightStyle::marker) {
      stamps.push_back({p0, p1, v, 1.0f});
    } else if (style == OverlayHighlightStyle::soft) {
      stamps.push_back({p0, p1, 1.45f * v, 0.4f});
      stamps.push_back({p0, p1, v, 1.0f});
    } else {
      // Chisel: a short bar across the stroke at every pixel step.
      const float dx = p1.x - p0.x, dy = p1.y - p0.y;
      const float len = std::sqrt(dx * dx + dy * dy);
      const uint32_t n = pixel_ops::sat_u32(std::ceil(std::fmax(len, 1.0f)));
      const float k = std::fmax(v, 2.0f) / std::fmax(len, 1.0f);
      const PixelPoint u{-dy * k, dx * k};
      for (uint32_t j = 0; j <= n; ++j) {
        const float f = static_cast<float>(j) / static_cast<float>(n);
        const PixelPoint q{p0.x + dx * f, p0.y + dy * f};
        stamps.push_back({{q.x - u.x, q.y - u.y}, {q.x + u.x, q.y + u.y}, 1.6f, 1.0f});
      }
    }
  }
  return stamps;
}

}  // namespace

void draw_highlighter(const Target& t, const OverlayLayer& l) {
  const Rgb c = rgb_of(l.color);
  const bool multiply = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b < 230.0f;
  const auto style = l.content().highlight_style;
  if (style == OverlayHighlightStyle::rect) {
    const PixelBox box = overlay::layer_bounds(l, float(t.w), float(t.h));
    fill_round_rect(t.px, t.w, t.h, c, multiply, box, l.round, std::clamp(l.opacity, 0.22f, 0.7f),
                    l.rotate);
    return;
  }
  if (style == OverlayHighlightStyle::spotlight) return;
  const float o = std::clamp(l.opacity, 0.22f, 0.62f);
  const float v = style == OverlayHighlightStyle::marker   ? std::fmax(l.stroke_px, 8.0f) * 0.7f
                  : style == OverlayHighlightStyle::chisel ? std::fmax(l.stroke_px, 10.0f) * 0.95f
                                                           : std::fmax(l.stroke_px, 8.0f) * 0.85f;
  const auto stamps = highlighter_stamps(l, t.w, t.h, v);
  if (stamps.empty()) return;

  double minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
  for (const auto& s : stamps) {
    const double g = double{s.radius} + 1.5;
    minx = std::min(minx, std::min(s.a.x, s.b.x) - g);
    miny = std::min(miny, std::min(s.a.y, s.b.y) - g);
    maxx = std::max(maxx, std::max(s.a.x, s.b.x) + g);
    maxy = std::max(maxy, std::max(s.a.y, s.b.y) + g);
  }
  pixel_ops::Canvas cv = pixel_ops::make_canvas(t.px, t.w, t.h);
  const auto xs = pixel_ops::clip_range(minx, maxx, t.w);
  const auto ys = pixel_ops::clip_range(miny, maxy, cv.rows);
  if (xs.empty() || ys.empty()) return;
  const uint32_t rw = xs.end - xs.begin, rh = ys.end - ys.begin;

  if (uint64_t{rw} * rh > kMaxMaskPixels) {
    for (const auto& s : stamps)
      stroke_capsule(t.px, t.w, t.h, c, multiply, s.a, s.b, s.radius, o * s.alpha);
    return;
  }
  // One mask for all stamps, so that overlapping stamps blend once.
  std::vector<float> mask(size_t{rw} * rh, 0.0f);
  for (const auto& s : stamps) {
    const float g = s.radius + 1.0f;
    const auto sx =
        pixel_ops::clip_range(std::min(s.a.x, s.b.x) - g, std::max(s.a.x, s.b.x) + g, xs.end);
    const auto sy =
        pixel_ops::clip_range(std::min(s.a.y, s.b.y) - g, std::max(s.a.y, s.b.y) + g, ys.end);
    const float ex = s.b.x - s.a.x, ey = s.b.y - s.a.y, len2 = ex * ex + ey * ey;
    for (uint32_t y = std::max(sy.begin, ys.begin); y < sy.end; ++y) {
      const float pyc = float(y) + 0.5f;
      float* m = mask.data() + size_t{y - ys.begin} * rw - xs.begin;
      for (uint32_t x = std::max(sx.begin, xs.begin); x < sx.end; ++x) {
        const float pxc = float(x) + 0.5f;
        float f = 0.0f;
        if (!(len2 < 0.00000001f))
          f = std::clamp(((pxc - s.a.x) * ex + (pyc - s.a.y) * ey) / len2, 0.0f, 1.0f);
        const float dx = pxc - (s.a.x + f * ex), dy = pyc - (s.a.y + f * ey);
        const float cov =
            pixel_ops::clamp01(s.radius - std::sqrt(dx * dx + dy * dy) + 0.5f) * s.alpha;
        m[x] = std::max(m[x], cov);
      }
    }
  }
  const pixel_ops::Rgb3 col{float(c.r), float(c.g), float(c.b)};
  for (uint32_t y = ys.begin; y < ys.end; ++y) {
    const float* m = mask.data() + size_t{y - ys.begin} * rw - xs.begin;
    const uint32_t x1 = std::min(xs.end, cv.cols(y));
    for (uint32_t x = xs.begin; x < x1; ++x)
      if (m[x] > 0.0f) pixel_ops::blend(cv.at(x, y), col, std::fmin(m[x] * o, 1.0f), multiply);
  }
}

void draw_magnifier(const Target& t, const OverlayLayer& l) {
  const PixelBox box = overlay::layer_bounds(l, float(t.w), float(t.h));
  const float x = box.x, y = box.y, w = box.width, h = box.height;
  if (!(w >= 2.0f && h >= 2.0f)) return;
  const auto& content = l.content();
  const float z = std::clamp(content.magnify.value_or(2.0f), 1.5f, 8.0f);
  const float cx = x + w / 2.0f, cy = y + h / 2.0f;
  const float rx = std::fmax(w / 2.0f, 1.0f), ry = std::fmax(h / 2.0f, 1.0f);

  // The zoomed source, copied before anything is drawn over it.
  pixel_ops::Canvas cv = pixel_ops::make_canvas(t.px, t.w, t.h);
  const uint32_t rows = pixel_ops::full_rows(cv);
  const auto sxr =
      pixel_ops::clip_range(std::floor(cx - rx / z) - 1.0, std::ceil(cx + rx / z) + 1.0, t.w);
  const auto syr =
      pixel_ops::clip_range(std::floor(cy - ry / z) - 1.0, std::ceil(cy + ry / z) + 1.0, rows);
  const uint32_t sw = sxr.end - sxr.begin, sh = syr.end - syr.begin;
  std::vector<uint8_t> src(size_t{sw} * sh * 4);
  for (uint32_t r = 0; r < sh; ++r)
    std::memcpy(src.data() + size_t{r} * sw * 4, cv.at(sxr.begin, syr.begin + r), size_t{sw} * 4);

  const float hw = std::fmax(l.stroke_px, 1.0f) / 2.0f;
  const float o = pixel_ops::clamp01(l.opacity);
  const bool ring = !l.color.is_transparent();
  const Rgb c = rgb_of(l.color);
  const pixel_ops::Rgb3 ring_col{float(c.r), float(c.g), float(c.b)};
  const bool boxy = static_cast<int>(l.shape) % 4 != 0;
  const float corner = std::clamp(l.round * std::min(w, h) / 2.0f, 0.0f, std::min(rx, ry));
  const float m = std::min(rx, ry);

  const auto xs = pixel_ops::clip_range(x - (1.0f + hw), x + w + 1.0f + hw, t.w);
  const auto ys = pixel_ops::clip_range(y - (1.0f + hw), y + h + 1.0f + hw, cv.rows);
  for (uint32_t py = ys.begin; py < ys.end; ++py) {
    const float pyc = float(py) + 0.5f;
    const uint32_t x1 = std::min(xs.end, cv.cols(py));
    for (uint32_t px = xs.begin; px < x1; ++px) {
      const float pxc = float(px) + 0.5f;
      float d;
      if (boxy) {
        const float qx = std::fabs(pxc - cx) - (w / 2.0f - corner);
        const float qy = std::fabs(pyc - cy) - (h / 2.0f - corner);
        const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - corner;
      } else {
        const float u = (pxc - cx) / rx, v = (pyc - cy) / ry;
        d = (std::sqrt(u * u + v * v) - 1.0f) * m;
      }
      uint8_t* dst = cv.at(px, py);
      const float a = pixel_ops::clamp01(0.5f - d);
      if (a > 0.0f && sw > 0 && sh > 0) {
        const float qx = std::clamp(cx + (pxc - cx) / z - float(sxr.begin), 0.0f, float(sw - 1));
        const float qy = std::clamp(cy + (pyc - cy) / z - float(syr.begin), 0.0f, float(sh - 1));
        const uint32_t x0 = static_cast<uint32_t>(qx), y0 = static_cast<uint32_t>(qy);
        const uint32_t xn = std::min(x0 + 1, sw - 1), yn = std::min(y0 + 1, sh - 1);
        const float fx = qx - float(x0), fy = qy - float(y0);
        const uint8_t* p00 = &src[(size_t{y0} * sw + x0) * 4];
        const uint8_t* p10 = &src[(size_t{y0} * sw + xn) * 4];
        const uint8_t* p01 = &src[(size_t{yn} * sw + x0) * 4];
        const uint8_t* p11 = &src[(size_t{yn} * sw + xn) * 4];
        float s[3];
        for (int k = 0; k < 3; ++k) {
          const float top = p00[k] + (float(p10[k]) - p00[k]) * fx;
          const float bottom = p01[k] + (float(p11[k]) - p01[k]) * fx;
          s[k] = std::fmin(std::round(top + (bottom - top) * fy), 255.0f);
        }
        if (a >= 0.999f) {
          for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>(s[k]);
          dst[3] = 255;
        } else {
          pixel_ops::blend_normal(dst, {s[2], s[1], s[0]}, a);
        }
      }
      if (ring) {
        const float k = pixel_ops::clamp01(hw - std::fabs(d) + 0.5f);
        if (k > 0.0f) pixel_ops::blend_normal(dst, ring_col, k * o);
      }
    }
  }
}

}  // namespace vexil_app::shot_annotate::layer_raster
