// Placing and drawing image overlays, and the names and codecs of their stored form.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexil_app/shot_image_overlay/json.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/json/enum_table.h"

namespace vexil_app::shot_image_overlay {

VEXIL_JSON_ENUM_TABLE(ShotOverlayBlend, "normal", "difference")
VEXIL_JSON_ENUM_TABLE(ShotOverlayCompareMode, "stacked", "flash")

namespace json = vexil_core::json;

void StoredOpacity::write(json::Writer& w, float v) {
  w.f32(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f);
}
json::Status StoredOpacity::read(json::TextReader& r, float& out) {
  return json::Codec<float>::read(r, out);
}
json::Status StoredOpacity::from_value(const json::Value& v, float& out) {
  return json::Codec<float>::from_value(v, out);
}

ShotImageOverlay& ShotImageOverlay::fit_center(float cw, float ch) {
  const float W = std::max(cw, 1.0f);
  const float H = std::max(ch, 1.0f);
  const float w = std::max(static_cast<float>(width), 1.0f);
  const float h = std::max(static_cast<float>(height), 1.0f);
  scale = std::max(std::min(std::min(W / w, H / h), 1.0f), 0.05f);
  x = (W - scale * static_cast<float>(width)) / 2;
  y = (H - scale * static_cast<float>(height)) / 2;
  return *this;
}

namespace {

using bgra::round_to_byte;

struct Placement {
  float px, py;  // top-left of the drawn picture, buffer pixels
  float m;       // buffer pixels per picture pixel
  float sx, sy;  // drawn size
  bool rotated;
  float cos_t, sin_t;  // of the inverse turn
  int64_t col0, col1, row0, row1;
};

bool place(const ShotImageOverlay& o, float t, uint32_t cw, uint32_t ch, Placement& p) {
  p.px = o.x * t;
  p.py = o.y * t;
  p.m = std::max(t * o.scale, 0.05f);
  if (!std::isfinite(p.px) || !std::isfinite(p.py) || !std::isfinite(p.m)) return false;
  p.sx = static_cast<float>(o.width) * p.m;
  p.sy = static_cast<float>(o.height) * p.m;
  float bx = std::max(p.sx, 1.0f), by = std::max(p.sy, 1.0f);
  float ex = p.px, ey = p.py;
  p.rotated = std::isfinite(o.rotation) && std::fabs(o.rotation) >= 0.01f;
  p.cos_t = 1;
  p.sin_t = 0;
  if (p.rotated) {
    const double theta = static_cast<double>(o.rotation) * std::numbers::pi / 180.0;
    const float c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
    const float cx = p.px + bx / 2, cy = p.py + by / 2;
    float minx = INFINITY, miny = INFINITY, maxx = -INFINITY, maxy = -INFINITY;
    for (auto [x, y] :
         {std::pair{p.px, p.py}, {p.px + bx, p.py}, {p.px, p.py + by}, {p.px + bx, p.py + by}}) {
      const float rx = cx + c * (x - cx) - s * (y - cy);
      const float ry = cy + s * (x - cx) + c * (y - cy);
      minx = std::min(minx, rx);
      maxx = std::max(maxx, rx);
      miny = std::min(miny, ry);
      maxy = std::max(maxy, ry);
    }
    ex = minx;
    ey = miny;
    bx = std::max(maxx - minx, 0.0f);
    by = std::max(maxy - miny, 0.0f);
    p.cos_t = c;  // turning back by -rotation: cos stays, sin changes sign
    p.sin_t = -s;
  }
  // Ranges in 64-bit doubles first: a far-off overlay must not overflow the conversion.
  const double c0 = std::max(std::floor(double{ex}), 0.0);
  const double c1 = std::min(std::ceil(double{ex} + bx), static_cast<double>(cw));
  const double r0 = std::max(std::floor(double{ey}), 0.0);
  const double r1 = std::min(std::ceil(double{ey} + by), static_cast<double>(ch));
  if (!(c0 < c1) || !(r0 < r1)) return false;
  p.col0 = static_cast<int64_t>(c0);
  p.col1 = static_cast<int64_t>(c1);
  p.row0 = static_cast<int64_t>(r0);
  p.row1 = static_cast<int64_t>(r1);
  return true;
}

void draw(std::span<uint8_t> canvas, uint32_t cw, const ShotImageOverlay& o, const Placement& p,
          float opacity) {
  const uint8_t* src = o.image->data();
  const uint32_t w = o.width, h = o.height;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float ccx = p.px + p.sx / 2, ccy = p.py + p.sy / 2;
  const float inv_m = 1.0f / p.m;
  const bool difference = o.blend == ShotOverlayBlend::Difference;
  for (int64_t row = p.row0; row < p.row1; ++row) {
    const float yc = static_cast<float>(row) + 0.5f;
    for (int64_t col = p.col0; col < p.col1; ++col) {
      const float xc = static_cast<float>(col) + 0.5f;
      float qx = xc, qy = yc;
      if (p.rotated) {
        qx = ccx + p.cos_t * (xc - ccx) - p.sin_t * (yc - ccy);
        qy = ccy + p.sin_t * (xc - ccx) + p.cos_t * (yc - ccy);
      }
      const float u = (qx - p.px) * inv_m;
      const float v = (qy - p.py) * inv_m;
      if (!(u >= 0 && u < fw && v >= 0 && v < fh)) continue;
      const uint32_t x0 = std::min(static_cast<uint32_t>(u), w - 1);
      const uint32_t y0 = std::min(static_cast<uint32_t>(v), h - 1);
      const uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
      const float fx = std::clamp(u - static_cast<float>(x0), 0.0f, 1.0f);
      const float fy = std::clamp(v - static_cast<float>(y0), 0.0f, 1.0f);
      const uint8_t* p00 = src + (size_t{y0} * w + x0) * 4;
      const uint8_t* p10 = src + (size_t{y0} * w + x1) * 4;
      const uint8_t* p01 = src + (size_t{y1} * w + x0) * 4;
      const uint8_t* p11 = src + (size_t{y1} * w + x1) * 4;
      const uint32_t sample = bgra::sample_bilinear(p00, p10, p01, p11, fx, fy);
      const uint8_t s[4] = {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8),
                            static_cast<uint8_t>(sample >> 16), static_cast<uint8_t>(sample >> 24)};
      if (s[3] == 0) continue;
      const size_t at = (static_cast<size_t>(row) * cw + static_cast<size_t>(col)) * 4;
      if (at + 4 > canvas.size()) continue;
      uint8_t* d = canvas.data() + at;
      uint8_t color[3] = {s[0], s[1], s[2]};
      if (difference)
        for (int k = 0; k < 3; ++k)
          color[k] = static_cast<uint8_t>(std::abs(int{s[k]} - int{d[k]}));
      const uint8_t a = round_to_byte(opacity * s[3]);
      const float V = a / 255.0f;
      if (V <= 0.001f) continue;
      if (V >= 0.999f || d[3] == 0) {
        d[0] = color[0];
        d[1] = color[1];
        d[2] = color[2];
        d[3] = a;
        continue;
      }
      const float D = d[3] / 255.0f;
      const float Z = V + (1 - V) * D;
      if (Z <= 0.001f) {
        d[0] = d[1] = d[2] = d[3] = 0;
        continue;
      }
      const float inv_z = 1 / Z, keep = (1 - V) * D;
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>(std::min((V * color[k] + keep * d[k]) * inv_z, 255.0f));
      d[3] = round_to_byte(Z * 255);
    }
  }
}

}  // namespace

void composite_image_overlays(std::span<uint8_t> canvas, uint32_t cw, uint32_t ch,
                              std::span<const ShotImageOverlay> overlays, bool hide_all,
                              bool full_opacity, float view_scale) {
  if (hide_all || cw == 0 || ch == 0) return;
  const float t = std::isfinite(view_scale) ? std::max(view_scale, 0.01f) : 1.0f;
  for (const ShotImageOverlay& o : overlays) {
    if (!o.visible) continue;
    float opacity = 1;
    if (!full_opacity) {
      opacity = std::max(o.opacity, 0.0f);
      if (opacity > 1 || std::isnan(o.opacity)) opacity = std::isnan(o.opacity) ? 0 : 1;
      if (opacity <= 0.001f) continue;
    }
    if (o.width == 0 || o.height == 0 || !o.image ||
        !bgra::holds(o.image->size(), o.width, o.height))
      continue;
    Placement p;
    if (!place(o, t, cw, ch, p)) continue;
    draw(canvas, cw, o, p, opacity);
  }
}

}  // namespace vexil_app::shot_image_overlay
