#include "vexil_app/overlay/geometry.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "vexil_app/overlay/finite.h"

namespace vexil_app::overlay {

using finite::clamp01_or;
using finite::clamp_or;

namespace {

OverlayPoint operator+(OverlayPoint a, OverlayPoint b) { return {a.x + b.x, a.y + b.y}; }
OverlayPoint operator-(OverlayPoint a, OverlayPoint b) { return {a.x - b.x, a.y - b.y}; }
OverlayPoint operator*(OverlayPoint a, float k) { return {a.x * k, a.y * k}; }
float dot(OverlayPoint a, OverlayPoint b) { return a.x * b.x + a.y * b.y; }
float length(OverlayPoint a) { return std::sqrt(dot(a, a)); }

bool finite_point(OverlayPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

OverlayPoint clamp01_point(OverlayPoint p, OverlayPoint fallback) {
  return {clamp01_or(p.x, fallback.x), clamp01_or(p.y, fallback.y)};
}

float canvas_side(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

// The point of segment a..b nearest to p, and its squared distance to p.
std::pair<OverlayPoint, float> nearest_on_segment(OverlayPoint p, OverlayPoint a, OverlayPoint b) {
  const OverlayPoint d = b - a;
  const float len2 = std::max(dot(d, d), 0.00000001f);
  const float t = std::clamp(dot(p - a, d) / len2, 0.0f, 1.0f);
  const OverlayPoint q = a + d * t;
  const OverlayPoint off = p - q;
  return {q, dot(off, off)};
}

// Index of the piece of the polyline nearest to p (the first one on ties) and the nearest point.
std::pair<std::size_t, OverlayPoint> nearest_piece(std::span<const OverlayPoint> line,
                                                   OverlayPoint p) {
  std::size_t best_index = 0;
  OverlayPoint best_point = line.empty() ? p : line.front();
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto [q, dist2] = nearest_on_segment(p, line[i], line[i + 1]);
    if (dist2 < best) {
      best = dist2;
      best_index = i;
      best_point = q;
    }
  }
  return {best_index, best_point};
}

}  // namespace

// ---- boxes -------------------------------------------------------------------------------------

OverlayRect layer_bounds(const OverlayLayer& layer, float canvas_width, float canvas_height) {
  const float W = canvas_side(canvas_width);
  const float H = canvas_side(canvas_height);
  // The fields the box reads, clamped as OverlayLayer::clamped clamps them (without copying the
  // content, which the box never reads).
  const OverlayLayer defaults;
  const float size = clamp_or(layer.size, 0.012f, 1.0f, defaults.size);
  const float aspect = clamp_or(layer.aspect, 0.004f, 8.0f, defaults.aspect);
  const OverlayPoint center = clamp01_point(layer.center, defaults.center);

  float width = 0.0f;
  float height = 0.0f;
  if (layer.shape == OverlayShape::circle) {
    width = height = std::max(std::max(std::min(W, H), 1.0f) * size, 8.0f);
  } else {
    width = std::max(W * size, 8.0f);
    height = layer.shape == OverlayShape::square ? width : std::max(aspect * width, 8.0f);
    width = std::min(width, std::max(W, 8.0f));
    height = std::min(height, std::max(H, 8.0f));
  }
  float x = std::max(W * center.x - width / 2.0f, 0.0f);
  x = std::min(x, std::max(W - width, 0.0f));
  float y = std::max(H * center.y - height / 2.0f, 0.0f);
  y = std::min(y, std::max(H - height, 0.0f));
  return {x, y, width, height};
}

OverlayRect layer_bounds_norm_canvas(const OverlayLayer& layer, float canvas_width,
                                     float canvas_height) {
  const float W = std::max(canvas_side(canvas_width), 1.0f);
  const float H = std::max(canvas_side(canvas_height), 1.0f);
  const OverlayRect r = layer_bounds(layer, W, H);
  return {r.x / W, r.y / H, r.width / W, r.height / H};
}

PointsBounds points_bounds(std::span<const OverlayPoint> points) {
  if (points.empty()) return {};
  float x0 = points.front().x, x1 = x0, y0 = points.front().y, y1 = y0;
  for (const OverlayPoint& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1, y1};
}

OverlayRect rotated_aabb(float x, float y, float width, float height, float degrees) {
  if (!std::isfinite(degrees) || std::fabs(degrees) < 0.01f) return {x, y, width, height};
  const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(rad);
  const float s = std::sin(rad);
  const float cx = x + width / 2.0f;
  const float cy = y + height / 2.0f;
  const float hw = width / 2.0f;
  const float hh = height / 2.0f;
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = min_x;
  float max_x = -min_x;
  float max_y = -min_x;
  for (const OverlayPoint d : {OverlayPoint{-hw, -hh}, OverlayPoint{hw, -hh}, OverlayPoint{hw, hh},
                               OverlayPoint{-hw, hh}}) {
    const float px = cx + d.x * c - d.y * s;
    const float py = cy + d.x * s + d.y * c;
    min_x = std::min(min_x, px);
    max_x = std::max(max_x, px);
    min_y = std::min(min_y, py);
    max_y = std::max(max_y, py);
  }
  return {min_x, min_y, std::max(max_x - min_x, 0.0f), std::max(max_y - min_y, 0.0f)};
}

// ---- curves ------------------------------------------------------------------------------------

std::vector<OverlayPoint> OverlayLayer::curve_knots() const {
  const OverlayContent& c = content();
  std::vector<OverlayPoint> knots;
  knots.reserve(c.points.size() + 2);
  knots.push_back(clamp01_point(c.from, DEFAULT_FROM));
  knots.insert(knots.end(), c.points.begin(), c.points.end());
  knots.push_back(clamp01_point(c.to, DEFAULT_TO));
  return knots;
}

std::vector<OverlayPoint> OverlayLayer::path_samples(std::size_t budget) const {
  const std::vector<OverlayPoint> k = curve_knots();
  if (path_kind == OverlayPathKind::straight || k.size() == 2) return {k.front(), k.back()};
  const std::size_t s = k.size() - 1;
  const std::size_t m = std::max<std::size_t>(std::max<std::size_t>(budget, 8) / s, 4);
  std::vector<OverlayPoint> out;
  out.reserve(s * m + 1);
  for (std::size_t j = 0; j < s; ++j) {
    const OverlayPoint p0 = k[j == 0 ? 0 : j - 1];
    const OverlayPoint p1 = k[j];
    const OverlayPoint p2 = k[j + 1];
    const OverlayPoint p3 = k[std::min(j + 2, s)];
    for (std::size_t i = j == 0 ? 0 : 1; i <= m; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(m);
      const float t2 = t * t;
      const float t3 = t2 * t;
      const auto axis = [&](float a0, float a1, float a2, float a3) {
        return 0.5f * (2.0f * a1 + (a2 - a0) * t + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * t2 +
                       (-a0 + 3.0f * a1 - 3.0f * a2 + a3) * t3);
      };
      out.push_back({axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)});
    }
  }
  return out;
}

std::optional<std::size_t> OverlayLayer::insert_curve_knot(float x, float y) {
  if (std::isnan(x) || std::isnan(y)) return std::nullopt;
  if (path_kind == OverlayPathKind::curved && content().points.empty()) {
    reset_curve_controls_directed({});
  }
  if (content().points.size() > 7) return std::nullopt;
  const OverlayPoint p{std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
  const std::vector<OverlayPoint> samples = path_samples(48);
  const OverlayPoint q = nearest_piece(samples, p).second;
  const std::vector<OverlayPoint> knots = curve_knots();
  const std::size_t u = nearest_piece(knots, q).first;
  for (const OverlayPoint& k : knots) {
    if (length(q - k) < 0.012f) return std::nullopt;
  }
  // Stored control points with no position would make q meaningless.
  if (!finite_point(q)) return std::nullopt;
  path_kind = OverlayPathKind::curved;
  auto& points = content_mut().points;
  points.insert(points.begin() + static_cast<std::ptrdiff_t>(std::min(u, points.size())), q);
  return u;
}

void OverlayLayer::set_curve_control(std::size_t index, float x, float y) {
  if (path_kind == OverlayPathKind::curved && content().points.empty()) {
    reset_curve_controls_directed({});
  }
  auto& points = content_mut().points;
  if (index >= points.size()) return;
  OverlayPoint& p = points[index];
  p = {clamp01_or(x, clamp01_or(p.x, 0.5f)), clamp01_or(y, clamp01_or(p.y, 0.5f))};
}

void OverlayLayer::reset_curve_controls_directed(std::span<const OverlayPoint> hints) {
  const OverlayContent& c = content();
  const OverlayPoint a = clamp01_point(c.from, DEFAULT_FROM);
  const OverlayPoint d = clamp01_point(c.to, DEFAULT_TO) - a;
  const float L = std::max(length(d), 0.0001f);
  const OverlayPoint n{-d.y / L, d.x / L};

  float kept = 0.0f;
  bool have = false;
  for (const OverlayPoint& p : hints) {
    if (!finite_point(p)) continue;
    const float cross = d.x * (p.y - a.y) - d.y * (p.x - a.x);
    if (!have || std::fabs(cross) > std::fabs(kept)) {
      kept = cross;
      have = true;
    }
  }
  const float h = std::fabs(kept) / L;
  float side = 1.0f;
  float r = 0.28f;
  if (h >= 0.02f) {
    r = std::clamp(h * 0.9f, 0.16f, 0.48f);
    side = kept < 0.0f ? -1.0f : 1.0f;
  }
  const float bow = L * std::clamp(r, 0.12f, 0.5f);
  const OverlayPoint offset = n * (side * bow);
  const OverlayPoint c1 = a + d * 0.33f + offset;
  const OverlayPoint c2 = a + d * 0.67f + offset;
  auto& points = content_mut().points;
  points.assign({clamp01_point(c1, {0.5f, 0.5f}), clamp01_point(c2, {0.5f, 0.5f})});
}

// ---- tapered arrow -----------------------------------------------------------------------------

std::vector<OverlayPoint> taper_arrow_polygon(std::span<const OverlayPoint> path, float width) {
  if (path.size() < 2 || !std::isfinite(width)) return {};
  for (const OverlayPoint& p : path) {
    if (!finite_point(p)) return {};
  }
  const std::size_t n = path.size();
  std::vector<float> along(n, 0.0f);
  for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + length(path[i] - path[i - 1]);
  const float total = along.back();
  if (!std::isfinite(total) || total < 1.0f) return {};

  const float w = std::max(width, 1.0f);
  const float tail = std::max(0.1f * w, 0.55f);
  const float neck = std::max(0.58f * w, tail + 0.5f);
  const float head = std::max(2.55f * w, 2.2f * neck);
  const float head_len =
      std::max(std::min(std::max(3.4f * w, 11.0f), 0.45f * total), 0.18f * total);
  const float shaft = std::max(total - head_len, 0.5f);

  // Head base F and the direction there.
  const float target = std::min(total, shaft);
  OverlayPoint base = path.back();
  OverlayPoint dir = path[n - 1] - path[n - 2];
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (along[i + 1] >= target - 0.0001f) {
      const OverlayPoint seg = path[i + 1] - path[i];
      const float seg_len = std::max(length(seg), 0.0001f);
      const float frac = std::clamp((target - along[i]) / seg_len, 0.0f, 1.0f);
      base = path[i] + seg * frac;
      dir = seg;
      break;
    }
  }
  const float dir_len = std::max(length(dir), 0.0001f);
  const OverlayPoint side{-dir.y / dir_len, dir.x / dir_len};

  std::vector<OverlayPoint> left;
  std::vector<OverlayPoint> right;
  for (std::size_t j = 0; j < n; ++j) {
    if (along[j] > shaft + 0.05f) break;
    const float half = tail + (neck - tail) * std::clamp(along[j] / shaft, 0.0f, 1.0f);
    const OverlayPoint local = j + 1 < n ? path[j + 1] - path[j] : path[j] - path[j - 1];
    const float local_len = std::max(length(local), 0.0001f);
    const OverlayPoint normal{-local.y / local_len, local.x / local_len};
    left.push_back(path[j] - normal * half);
    right.push_back(path[j] + normal * half);
  }
  left.push_back(base - side * neck);
  right.push_back(base + side * neck);

  std::vector<OverlayPoint> outline = std::move(left);
  outline.reserve(outline.size() + right.size() + 3);
  outline.push_back(base - side * head);
  outline.push_back(path.back());
  outline.push_back(base + side * head);
  outline.insert(outline.end(), right.rbegin(), right.rend());
  return outline;
}

// ---- dashes ------------------------------------------------------------------------------------

std::vector<DashRun> dash_pattern(OverlayStrokeStyle style, float width) {
  const float a = std::isfinite(width) ? std::max(width, 1.0f) : 1.0f;
  const float long_run = std::max(3.2f * a, 10.0f);
  const float gap = std::max(1.1f * a, 4.0f);
  const float dot_run = std::max(0.7f * a, 2.0f);
  switch (style) {
    case OverlayStrokeStyle::solid:
      return {{true, 1000000.0f}};
    case OverlayStrokeStyle::dashed: {
      const float e = std::max(2.4f * a, 8.0f);
      return {{true, e}, {false, 0.65f * e}};
    }
    case OverlayStrokeStyle::dotted: {
      const float e = std::max(0.55f * a, 1.6f);
      return {{true, e}, {false, std::max(std::max(1.6f * a, 5.0f) - e, 1.0f)}};
    }
    case OverlayStrokeStyle::dash_dot:
      return {{true, long_run}, {false, gap}, {true, dot_run}, {false, gap}};
    case OverlayStrokeStyle::long_dash:
      return {{true, std::max(5.5f * a, 18.0f)}, {false, std::max(1.8f * a, 6.0f)}};
    case OverlayStrokeStyle::short_dash:
      return {{true, std::max(1.2f * a, 4.0f)}, {false, std::max(0.9f * a, 3.0f)}};
    case OverlayStrokeStyle::dash_dot_dot:
      return {{true, long_run}, {false, gap},    {true, dot_run},
              {false, gap},     {true, dot_run}, {false, gap}};
  }
  return {{true, 1000000.0f}};
}

bool pattern_on(OverlayStrokeStyle style, float distance, float width) {
  if (style == OverlayStrokeStyle::solid) return true;
  const std::vector<DashRun> runs = dash_pattern(style, width);
  float period = 0.0f;
  for (const DashRun& r : runs) period += r.length;
  if (!(period > 0.0f)) return true;
  float f = std::fmod(distance, period);
  if (f < 0.0f) f += std::fabs(period);
  for (const DashRun& r : runs) {
    if (f < r.length) return r.on;
    f -= r.length;
  }
  return true;
}

// ---- timed overlays ----------------------------------------------------------------------------

bool overlay_visible_at(std::uint64_t start_ms, std::uint64_t end_ms, std::uint64_t t_ms) {
  const std::uint64_t min_end =
      start_ms == std::numeric_limits<std::uint64_t>::max() ? start_ms : start_ms + 1;
  return start_ms <= t_ms && t_ms < std::max(end_ms, min_end);
}

}  // namespace vexil_app::overlay
