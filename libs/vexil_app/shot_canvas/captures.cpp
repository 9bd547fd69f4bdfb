// Placement, composition, cropping and slicing of the captures on a canvas.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "vexil_app/shot_canvas/shot_canvas.h"

namespace vexil_app::shot_canvas {
namespace {

using vexil_core::Err;

// The scale a capture is displayed with; a scale that is not finite counts as 1.
float shown_scale(float scale) { return std::isfinite(scale) ? std::max(scale, 0.05f) : 1.0f; }

bool is_turned(float rotation) { return std::isfinite(rotation) && std::fabs(rotation) >= 0.01f; }

struct Turn {
  double c = 1, s = 0;
};
Turn turn_of(float degrees) {
  const double t = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  return {std::cos(t), std::sin(t)};
}

}  // namespace

CanvasRect displayed_rect(const ShotCapture& c) {
  const float s = shown_scale(c.scale);
  return {c.x, c.y, std::max(s * static_cast<float>(c.width), 1.0f),
          std::max(s * static_cast<float>(c.height), 1.0f)};
}

CanvasRect capture_box(const ShotCapture& c) {
  const CanvasRect r = displayed_rect(c);
  if (!is_turned(c.rotation)) return r;
  const Turn t = turn_of(c.rotation);
  // The half extents of the turned rectangle about its centre.
  const double hw = r.width / 2.0, hh = r.height / 2.0;
  const double ex = std::fabs(t.c) * hw + std::fabs(t.s) * hh;
  const double ey = std::fabs(t.s) * hw + std::fabs(t.c) * hh;
  const double cx = r.x + hw, cy = r.y + hh;
  return {static_cast<float>(cx - ex), static_cast<float>(cy - ey), static_cast<float>(2 * ex),
          static_cast<float>(2 * ey)};
}

CanvasPoint append_below(std::span<const ShotCapture> captures, float gap) {
  if (captures.empty()) return {0, 0};
  float bottom = -std::numeric_limits<float>::infinity();
  for (const ShotCapture& c : captures) {
    const CanvasRect b = capture_box(c);
    bottom = std::max(bottom, b.y + b.height);
  }
  return {0, (std::isfinite(gap) ? std::max(gap, 0.0f) : 0.0f) + bottom};
}

CanvasRect captures_bounds(std::span<const ShotCapture> captures) {
  if (captures.empty()) return {0, 0, 1, 1};
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  float x1 = -x0, y1 = -x0;
  for (const ShotCapture& c : captures) {
    const CanvasRect b = capture_box(c);
    x0 = std::min(x0, b.x);
    y0 = std::min(y0, b.y);
    x1 = std::max(x1, b.x + b.width);
    y1 = std::max(y1, b.y + b.height);
  }
  return {x0, y0, std::max(x1 - x0, 1.0f), std::max(y1 - y0, 1.0f)};
}

bool layer_on_capture(const overlay::OverlayLayer& layer, const ShotCapture& capture, float W,
                      float H) {
  W = std::max(W, 1.0f);
  H = std::max(H, 1.0f);
  double px = double{W} * layer.center.x, py = double{H} * layer.center.y;
  const CanvasRect r = displayed_rect(capture);
  if (is_turned(capture.rotation)) {
    const Turn t = turn_of(-capture.rotation);
    const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
    const double dx = px - cx, dy = py - cy;
    px = cx + t.c * dx - t.s * dy;
    py = cy + t.s * dx + t.c * dy;
  }
  return px >= r.x && px <= double{r.x} + r.width && py >= r.y && py <= double{r.y} + r.height;
}

SnapResult glim_capture_move(std::span<const ShotCapture> captures, size_t index, float x, float y,
                             float snap) {
  SnapResult out{x, y, std::nullopt};
  if (index >= captures.size()) return out;
  snap = std::isfinite(snap) ? std::max(snap, 1.0f) : 1.0f;
  std::vector<float> xs, ys;
  for (size_t i = 0; i < captures.size(); ++i) {
    if (i == index) continue;
    const CanvasRect b = capture_box(captures[i]);
    xs.insert(xs.end(), {b.x, b.x + b.width / 2, b.x + b.width});
    ys.insert(ys.end(), {b.y, b.y + b.height / 2, b.y + b.height});
  }
  xs.push_back(0);
  ys.push_back(0);
  const CanvasRect me = displayed_rect(captures[index]);
  // Best (distance, snapped position, line) over the edges of one axis.
  auto best_of = [snap](float pos, float size, const std::vector<float>& targets, float& snapped,
                        float& line) {
    float best = snap;
    bool found = false;
    for (float offset : {0.0f, size / 2, size}) {
      for (float target : targets) {
        const float d = std::fabs(pos + offset - target);
        if (d < best) {
          best = d;
          snapped = target - offset;
          line = target;
          found = true;
        }
      }
    }
    return found;
  };
  SnapGuide guide;
  guide.snapped_x = best_of(x, me.width, xs, out.x, guide.x);
  guide.snapped_y = best_of(y, me.height, ys, out.y, guide.y);
  if (guide.snapped_x || guide.snapped_y) out.guide = guide;
  return out;
}

namespace {

// Blends one straight BGRA source pixel over the canvas pixel.
inline void blend_over(uint8_t* d, const uint8_t* s) {
  const float a = s[3] / 255.0f;
  if (a <= 0.001f) return;
  if (a >= 0.999f || d[3] == 0) {
    std::copy(s, s + 4, d);
    return;
  }
  const float ca = d[3] / 255.0f;
  const float A = a + (1 - a) * ca;
  if (A <= 0.001f) {
    d[0] = d[1] = d[2] = d[3] = 0;
    return;
  }
  const float inv = 1 / A, keep = (1 - a) * ca;
  for (int k = 0; k < 3; ++k) d[k] = bgra::round_to_byte((a * s[k] + keep * d[k]) * inv);
  d[3] = bgra::round_to_byte(A * 255);
}

// Column and row ranges of [from, to) clipped to 0..limit, computed in doubles so that far-off
// or non-finite positions give empty ranges instead of overflowing.
struct Span {
  int64_t begin = 0, end = 0;
};
Span clip(double from, double to, uint32_t limit) {
  if (!std::isfinite(from) || !std::isfinite(to)) return {};
  const double b = std::max(std::floor(from), 0.0);
  const double e = std::min(std::ceil(to), static_cast<double>(limit));
  if (!(b < e)) return {};
  return {static_cast<int64_t>(b), static_cast<int64_t>(e)};
}

// The shadow follows the capture's own outline: each pixel's distance is measured in the
// capture's unturned frame, so a turned capture casts a turned shadow, 2.8 pixels past its top
// edge and 8 past the others.
void draw_shadow(bgra::Image& canvas, const ShotCapture& c) {
  const CanvasRect box = displayed_rect(c);
  const CanvasRect outer = capture_box(c);
  const Span cols = clip(double{outer.x} - 8, double{outer.x} + outer.width + 8, canvas.width);
  const Span rows = clip(double{outer.y} - 8, double{outer.y} + outer.height + 8, canvas.height);
  const bool turned = is_turned(c.rotation);
  const Turn t = turned ? turn_of(-c.rotation) : Turn{};
  const double mx = box.x + box.width / 2.0, my = box.y + box.height / 2.0;
  for (int64_t r = rows.begin; r < rows.end; ++r) {
    for (int64_t col = cols.begin; col < cols.end; ++col) {
      double px = static_cast<double>(col) + 0.5, py = static_cast<double>(r) + 0.5;
      if (turned) {
        const double dx = px - mx, dy = py - my;
        px = mx + t.c * dx - t.s * dy;
        py = my + t.s * dx + t.c * dy;
      }
      if (py < double{box.y} - 2.8) continue;
      const double dy = std::max({double{box.y} - py, 0.0, py - (double{box.y} + box.height)});
      const double dx = std::max({double{box.x} - px, 0.0, px - (double{box.x} + box.width)});
      const double d = std::hypot(dx, dy);
      if (!(d > 0.5 && d < 8)) continue;
      const double k = 1 - d / 8;
      const uint8_t shadow[4] = {0, 0, 0, static_cast<uint8_t>(std::lround(k * k * 48))};
      blend_over(
          &canvas.pixels[(static_cast<size_t>(r) * canvas.width + static_cast<size_t>(col)) * 4],
          shadow);
    }
  }
}

void draw_capture(bgra::Image& canvas, const ShotCapture& c) {
  if (c.width == 0 || c.height == 0 || !c.image || !bgra::holds(c.image->size(), c.width, c.height))
    return;
  const uint8_t* src = c.image->data();
  const float s = shown_scale(c.scale);
  const auto near_whole = [](float v) { return std::fabs(v - std::round(v)) <= 0.01f; };
  const bool whole = near_whole(c.x) && near_whole(c.y);
  if (c.scale > 0.99f && c.scale < 1.01f && std::fabs(c.rotation) < 0.05f && whole) {
    const double ox = std::round(c.x), oy = std::round(c.y);
    const Span cols = clip(ox, ox + c.width, canvas.width);
    const Span rows = clip(oy, oy + c.height, canvas.height);
    for (int64_t r = rows.begin; r < rows.end; ++r) {
      const size_t sy = static_cast<size_t>(r - static_cast<int64_t>(oy));
      for (int64_t col = cols.begin; col < cols.end; ++col) {
        const size_t sx = static_cast<size_t>(col - static_cast<int64_t>(ox));
        blend_over(
            &canvas.pixels[(static_cast<size_t>(r) * canvas.width + static_cast<size_t>(col)) * 4],
            src + (sy * c.width + sx) * 4);
      }
    }
    return;
  }
  const CanvasRect r = displayed_rect(c);
  const CanvasRect box = capture_box(c);
  const Span cols = clip(box.x, double{box.x} + box.width, canvas.width);
  const Span rows = clip(box.y, double{box.y} + box.height, canvas.height);
  const bool turned = is_turned(c.rotation);
  const Turn t = turned ? turn_of(-c.rotation) : Turn{};
  const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
  const double inv = 1.0 / s;
  const double fw = c.width, fh = c.height;
  for (int64_t row = rows.begin; row < rows.end; ++row) {
    const double py = static_cast<double>(row) + 0.5;
    for (int64_t col = cols.begin; col < cols.end; ++col) {
      double qx = static_cast<double>(col) + 0.5, qy = py;
      if (turned) {
        const double dx = qx - cx, dy = qy - cy;
        qx = cx + t.c * dx - t.s * dy;
        qy = cy + t.s * dx + t.c * dy;
      }
      const double u = (qx - r.x) * inv, v = (qy - r.y) * inv;
      if (!(u >= 0 && u < fw && v >= 0 && v < fh)) continue;
      const uint32_t x0 = std::min(static_cast<uint32_t>(u), c.width - 1);
      const uint32_t y0 = std::min(static_cast<uint32_t>(v), c.height - 1);
      const uint32_t x1 = std::min(x0 + 1, c.width - 1), y1 = std::min(y0 + 1, c.height - 1);
      const float fx = static_cast<float>(u - x0), fy = static_cast<float>(v - y0);
      const uint8_t* p00 = src + (size_t{y0} * c.width + x0) * 4;
      const uint8_t* p10 = src + (size_t{y0} * c.width + x1) * 4;
      const uint8_t* p01 = src + (size_t{y1} * c.width + x0) * 4;
      const uint8_t* p11 = src + (size_t{y1} * c.width + x1) * 4;
      const uint32_t packed = bgra::sample_bilinear(p00, p10, p01, p11, fx, fy);
      uint8_t sample[4];
      std::memcpy(sample, &packed, 4);
      blend_over(
          &canvas.pixels[(static_cast<size_t>(row) * canvas.width + static_cast<size_t>(col)) * 4],
          sample);
    }
  }
}

}  // namespace

vexil_core::Result<bgra::Image, bgra::AllocError> composite_captures(
    std::span<const ShotCapture> captures, uint32_t width, uint32_t height, bool shadows) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  auto pixels = bgra::allocate(width, height);
  if (!pixels.ok()) return Err{pixels.error()};
  bgra::Image canvas{std::move(*pixels), width, height};
  for (const ShotCapture& c : captures) {
    if (shadows) draw_shadow(canvas, c);
    draw_capture(canvas, c);
  }
  return canvas;
}

namespace {

// The part of a capture inside the target rectangle, as a new locked, unturned capture.
std::optional<ShotCapture> cut_to(const ShotCapture& c, double tx, double ty, double tw,
                                  double th) {
  const CanvasRect r = displayed_rect(c);
  const double ix0 = std::max<double>(r.x, tx), iy0 = std::max<double>(r.y, ty);
  const double ix1 = std::min<double>(double{r.x} + r.width, tx + tw);
  const double iy1 = std::min<double>(double{r.y} + r.height, ty + th);
  if (!(ix1 - ix0 >= 1) || !(iy1 - iy0 >= 1)) return std::nullopt;
  if (!c.image || !bgra::holds(c.image->size(), c.width, c.height)) return std::nullopt;
  const double s = shown_scale(c.scale);
  const double ox = std::floor((ix0 - r.x) / s), oy = std::floor((iy0 - r.y) / s);
  if (!(ox >= 0 && ox < c.width && oy >= 0 && oy < c.height)) return std::nullopt;
  const auto sx = static_cast<uint32_t>(ox), sy = static_cast<uint32_t>(oy);
  const double want_w = std::max(std::ceil((ix1 - ix0) / s), 1.0);
  const double want_h = std::max(std::ceil((iy1 - iy0) / s), 1.0);
  const auto w = static_cast<uint32_t>(std::min<double>(want_w, c.width - sx));
  const auto h = static_cast<uint32_t>(std::min<double>(want_h, c.height - sy));
  auto px = std::make_shared<std::vector<uint8_t>>(size_t{w} * h * 4);
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* from = c.image->data() + ((size_t{sy} + row) * c.width + sx) * 4;
    std::copy(from, from + size_t{w} * 4, px->data() + size_t{row} * w * 4);
  }
  ShotCapture piece = c;
  piece.image = std::move(px);
  piece.width = w;
  piece.height = h;
  piece.x = static_cast<float>(r.x + ox * s);
  piece.y = static_cast<float>(r.y + oy * s);
  piece.rotation = 0;
  piece.locked = true;
  return piece;
}

bool boxes_meet(const CanvasRect& b, double x, double y, double w, double h) {
  return double{b.x}<x + w&& double{b.x} + b.width> x &&
         double{b.y}<y + h&& double{b.y} + b.height> y;
}

}  // namespace

vexil_core::Result<void, bgra::AllocError> crop_captures(std::vector<ShotCapture>& captures,
                                                         float x, float y, float width,
                                                         float height) {
  const double cx = x, cy = y;
  const double cw = std::isfinite(width) ? std::max(double{width}, 1.0) : 1.0;
  const double ch = std::isfinite(height) ? std::max(double{height}, 1.0) : 1.0;
  std::vector<ShotCapture> kept;
  for (const ShotCapture& c : captures) {
    if (!(std::fabs(c.rotation) >= 0.5f) || !std::isfinite(c.rotation)) {
      if (auto piece = cut_to(c, cx, cy, cw, ch)) kept.push_back(std::move(*piece));
      continue;
    }
    if (!boxes_meet(capture_box(c), cx, cy, cw, ch)) continue;
    const double pw = std::ceil(cw), ph = std::ceil(ch);
    if (pw > UINT32_MAX || ph > UINT32_MAX)
      return Err{bgra::AllocError{static_cast<uint64_t>(std::min(pw, 1e19)),
                                  static_cast<uint64_t>(std::min(ph, 1e19))}};
    ShotCapture shifted = c;
    shifted.x = static_cast<float>(c.x - cx);
    shifted.y = static_cast<float>(c.y - cy);
    auto drawn = composite_captures(std::span(&shifted, 1), static_cast<uint32_t>(pw),
                                    static_cast<uint32_t>(ph), false);
    if (!drawn.ok()) return Err{drawn.error()};
    // Trim to the pixels of alpha 9 and more.
    uint32_t left = drawn->width, top = drawn->height, right = 0, bottom = 0;
    for (uint32_t row = 0; row < drawn->height; ++row)
      for (uint32_t col = 0; col < drawn->width; ++col)
        if (drawn->pixels[(size_t{row} * drawn->width + col) * 4 + 3] >= 9) {
          left = std::min(left, col);
          right = std::max(right, col + 1);
          top = std::min(top, row);
          bottom = std::max(bottom, row + 1);
        }
    if (right <= left || bottom <= top) continue;
    const uint32_t w = right - left, h = bottom - top;
    auto px = std::make_shared<std::vector<uint8_t>>(size_t{w} * h * 4);
    for (uint32_t row = 0; row < h; ++row) {
      const uint8_t* from = drawn->pixels.data() + ((size_t{top} + row) * drawn->width + left) * 4;
      std::copy(from, from + size_t{w} * 4, px->data() + size_t{row} * w * 4);
    }
    ShotCapture piece = c;
    piece.image = std::move(px);
    piece.width = w;
    piece.height = h;
    piece.x = static_cast<float>(cx + left);
    piece.y = static_cast<float>(cy + top);
    piece.scale = 1;
    piece.rotation = 0;
    piece.locked = true;
    kept.push_back(std::move(piece));
  }
  for (ShotCapture& c : kept) {
    c.x = static_cast<float>(c.x - cx);
    c.y = static_cast<float>(c.y - cy);
  }
  captures = std::move(kept);
  return {};
}

void slice_captures(std::vector<ShotCapture>& captures, float a, float b) {
  const double lo = std::min(a, b), hi = std::max(a, b), m = hi - lo;
  if (!(m >= 1)) return;
  uint32_t max_id = 0;
  for (const ShotCapture& c : captures) max_id = std::max(max_id, c.id);
  uint32_t next_id = max_id == UINT32_MAX ? max_id : max_id + 1;
  const double band_centre = (double{a} + b) / 2;
  const auto up = [m](ShotCapture& c) { c.y = static_cast<float>(c.y - m); };
  std::vector<ShotCapture> out;
  for (const ShotCapture& c : captures) {
    const CanvasRect r = displayed_rect(c);
    const double bottom = double{r.y} + r.height;
    if (lo + 0.5 >= bottom) {
      out.push_back(c);
      continue;
    }
    if (hi - 0.5 <= c.y) {
      out.push_back(c);
      up(out.back());
      continue;
    }
    if (std::fabs(c.rotation) >= 0.5f && std::isfinite(c.rotation)) {
      out.push_back(c);
      out.back().locked = true;
      if (double{r.y} + r.height / 2.0 >= band_centre) up(out.back());
      continue;
    }
    if (lo - 0.5 > c.y) {
      if (auto piece = cut_to(c, r.x, r.y, r.width, lo - r.y)) out.push_back(std::move(*piece));
    }
    if (hi + 0.5 < bottom) {
      if (auto piece = cut_to(c, r.x, hi, r.width, bottom - hi)) {
        up(*piece);
        const bool taken = std::any_of(out.begin(), out.end(),
                                       [&](const ShotCapture& o) { return o.id == piece->id; });
        if (taken) {
          piece->id = next_id;
          if (next_id < UINT32_MAX) ++next_id;
        }
        out.push_back(std::move(*piece));
      }
    }
  }
  captures = std::move(out);
}

}  // namespace vexil_app::shot_canvas
