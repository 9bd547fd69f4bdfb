#include "vexil_app/shot_annotate/edit_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "vexil_app/overlay/finite.h"
#include "vexil_app/shot_annotate/guards.h"

namespace vexil_app::shot_annotate {

using guards::canvas_px;
using guards::edit_coord;
using guards::edit_point;
using guards::finite_point;
using guards::keep_finite;
using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayPoint;
using overlay::OverlayRect;
using overlay::OverlayShape;
using overlay::finite::clamp_or;
using overlay::finite::finite_or;

namespace {

constexpr float kMinEdgeGap = 16.0f;  // pixels between opposite edges while resizing
constexpr float kDragThreshold = 4.0f;
constexpr float kRadToDeg = 57.29578f;

bool has_point_list(OverlayMode mode) {
  return mode == OverlayMode::highlighter || mode == OverlayMode::blur || mode == OverlayMode::pen;
}

float dist(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

// p turned by `degrees` about c (clockwise on screen for positive angles, y down).
OverlayPoint turn(OverlayPoint p, OverlayPoint c, float degrees) {
  const double r = static_cast<double>(degrees) * std::numbers::pi / 180.0;
  const double cs = std::cos(r);
  const double sn = std::sin(r);
  const double dx = p.x - c.x;
  const double dy = p.y - c.y;
  return {static_cast<float>(c.x + dx * cs - dy * sn), static_cast<float>(c.y + dx * sn + dy * cs)};
}

// A pointer position with NaN coordinates replaced by `fallback` and infinities by the bounds.
OverlayPoint tame(OverlayPoint p, OverlayPoint fallback) {
  return {keep_finite(p.x, fallback.x), keep_finite(p.y, fallback.y)};
}

// The box spanned by the points of a stroke, in pixels, each side at least 1.
OverlayRect points_box(const std::vector<OverlayPoint>& points, float W, float H) {
  const overlay::PointsBounds b = overlay::points_bounds(points);
  return {b.x0 * W, b.y0 * H, std::max((b.x1 - b.x0) * W, 1.0f), std::max((b.y1 - b.y0) * H, 1.0f)};
}

bool overlaps(const OverlayRect& a, const OverlayRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

OverlayRect layer_pixel_box(const OverlayLayer& layer, float canvas_width, float canvas_height) {
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  const OverlayLayer defaults;
  // Sizes beyond what editing produces (4 canvases wide, 16 times as high) are measured at that
  // limit, so the box stays finite.
  const float size = clamp_or(layer.size, 0.0f, 4.0f, defaults.size);
  const float aspect = clamp_or(layer.aspect, 0.0f, 16.0f, defaults.aspect);
  const float cx = keep_finite(layer.center.x, defaults.center.x);
  const float cy = keep_finite(layer.center.y, defaults.center.y);
  float w = 0;
  float h = 0;
  if (layer.shape == OverlayShape::circle) {
    w = h = std::max(std::min(W, H) * size, 8.0f);
  } else {
    w = std::max(W * size, 8.0f);
    h = layer.shape == OverlayShape::square ? w : std::max(w * aspect, 8.0f);
  }
  return {cx * W - w / 2, cy * H - h / 2, w, h};
}

std::optional<BoxHandle> hit_box_handle(const OverlayRect& box, float x, float y, float radius) {
  const float w = box.width;
  const float h = box.height;
  if (!(w > 1) || !(h > 1)) return std::nullopt;
  const float r = std::isnan(radius) ? 1.0f : std::max(radius, 1.0f);
  // Corners, nearest first; on equal distances bottom-right, bottom-left, top-right, top-left.
  const std::array<std::pair<BoxHandle, OverlayPoint>, 4> corners{{
      {BoxHandle::bottom_right, {box.x + w, box.y + h}},
      {BoxHandle::bottom_left, {box.x, box.y + h}},
      {BoxHandle::top_right, {box.x + w, box.y}},
      {BoxHandle::top_left, {box.x, box.y}},
  }};
  std::optional<BoxHandle> best;
  float best_d = 0;
  for (const auto& [handle, p] : corners) {
    const float d = dist(x, y, p.x, p.y);
    if (d <= r && (!best || d < best_d)) {
      best = handle;
      best_d = d;
    }
  }
  if (best) return best;

  const float mh = std::max(std::min(r, 0.3f * w), 1.0f);
  if (y >= box.y - r && y <= box.y + h + r && x >= box.x + mh && x <= box.x + w - mh) {
    if (std::abs(y - box.y) <= r) return BoxHandle::top;
    if (std::abs(y - (box.y + h)) <= r) return BoxHandle::bottom;
  }
  const float mv = std::max(std::min(r, 0.3f * h), 1.0f);
  if (y >= box.y + mv && y <= box.y + h - mv && x >= box.x - r && x <= box.x + w + r) {
    if (std::abs(x - box.x) <= r) return BoxHandle::left;
    if (std::abs(x - (box.x + w)) <= r) return BoxHandle::right;
  }
  return std::nullopt;
}

namespace {

// Where a handle sits on the box with centre c.
OverlayPoint handle_point(const OverlayRect& box, OverlayPoint c, BoxHandle handle) {
  const HandleSides s = handle_sides(handle);
  const float x = s.left ? box.x : s.right ? box.x + box.width : c.x;
  const float y = s.top ? box.y : s.bottom ? box.y + box.height : c.y;
  return {x, y};
}

}  // namespace

std::optional<BoxHandle> hit_box_handle_rotated(const OverlayRect& box, float degrees, float x,
                                                float y, float radius) {
  if (std::abs(degrees) < 0.5f) return hit_box_handle(box, x, y, radius);
  const float w = box.width;
  const float h = box.height;
  if (!(w > 1) || !(h > 1)) return std::nullopt;
  const float r = std::isnan(radius) ? 1.0f : std::max(radius, 1.0f);
  const OverlayPoint c{box.x + w / 2, box.y + h / 2};
  std::optional<BoxHandle> best;
  float best_d = 0;
  for (const BoxHandle handle : kBoxHandles) {
    const OverlayPoint at = handle_point(box, c, handle);
    const OverlayPoint p = std::isfinite(degrees) ? turn(at, c, degrees) : at;
    const float d = dist(x, y, p.x, p.y);
    // Later handles win ties.
    if (d <= r && (!best || d <= best_d)) {
      best = handle;
      best_d = d;
    }
  }
  return best;
}

namespace {

// A box's edges in canvas pixels.
struct Edges {
  float left, top, right, bottom;
};

// The pointer's move from `start` to `current` in pixels, in the layer's own (unturned) frame. A
// position that is not a number does not move the edges.
OverlayPoint unturned_shift(const OverlayLayer& start_layer, OverlayPoint start,
                            OverlayPoint current, float W, float H) {
  OverlayPoint s{start.x * W, start.y * H};
  OverlayPoint c{current.x * W, current.y * H};
  if (!finite_point(s)) s = {0, 0};
  if (!finite_point(c)) c = s;
  const float rot = start_layer.rotate;
  if (std::isfinite(rot) && std::abs(rot) > 0.5f) {
    const OverlayPoint centre{keep_finite(start_layer.center.x, 0.5f) * W,
                              keep_finite(start_layer.center.y, 0.5f) * H};
    s = turn(s, centre, -rot);
    c = turn(c, centre, -rot);
  }
  return {c.x - s.x, c.y - s.y};
}

// The edges the handle drags moved by `shift`, kept apart and within a canvas of room around.
Edges dragged_edges(const OverlayRect& box, BoxHandle handle, OverlayPoint shift, float W,
                    float H) {
  Edges e{box.x, box.y, box.x + box.width, box.y + box.height};
  const HandleSides moves = handle_sides(handle);
  if (moves.left) e.left = std::min(e.left + shift.x, e.right - kMinEdgeGap);
  if (moves.right) e.right = std::max(e.right + shift.x, e.left + kMinEdgeGap);
  if (moves.top) e.top = std::min(e.top + shift.y, e.bottom - kMinEdgeGap);
  if (moves.bottom) e.bottom = std::max(e.bottom + shift.y, e.top + kMinEdgeGap);
  e.left = std::clamp(e.left, -W, 2 * W);
  e.right = std::clamp(e.right, -W, 2 * W);
  e.top = std::clamp(e.top, -H, 2 * H);
  e.bottom = std::clamp(e.bottom, -H, 2 * H);
  return e;
}

// A circle or square stays one: its side is the longer of the two, anchored at the corner or
// edge across from the handle.
void hold_square(Edges& e, BoxHandle handle) {
  const float side = std::max({e.right - e.left, e.bottom - e.top, kMinEdgeGap});
  const float mid_x = (e.left + e.right) / 2;
  const float mid_y = (e.top + e.bottom) / 2;
  switch (handle) {
    case BoxHandle::top_left:
      e.top = e.bottom - side;
      break;
    case BoxHandle::top_right:
      e.left = e.right - side;
      e.top = e.bottom - side;
      break;
    case BoxHandle::bottom_left:
      break;
    case BoxHandle::bottom_right:
      e.left = e.right - side;
      break;
    case BoxHandle::top:
      e.left = mid_x - side / 2;
      e.top = e.bottom - side;
      break;
    case BoxHandle::bottom:
      e.left = mid_x - side / 2;
      break;
    case BoxHandle::right:
      e.left = e.right - side;
      e.top = mid_y - side / 2;
      break;
    case BoxHandle::left:
      e.top = mid_y - side / 2;
      break;
  }
  e.right = e.left + side;
  e.bottom = e.top + side;
}

// Every point of the stroke scaled from `box` into the new edges.
void scale_points(OverlayLayer& target, const OverlayRect& box, const Edges& e, float W, float H) {
  auto& content = target.content_mut();
  const float new_w = e.right - e.left;
  const float new_h = e.bottom - e.top;
  for (OverlayPoint& p : content.points) {
    const float x = e.left + new_w * (p.x * W - box.x) / box.width;
    const float y = e.top + new_h * (p.y * H - box.y) / box.height;
    p = edit_point({x / W, y / H}, p);
  }
  content.from = content.points.front();
  content.to = content.points.back();
  target.center =
      edit_point({(e.left + e.right) / 2 / W, (e.top + e.bottom) / 2 / H}, target.center);
}

}  // namespace

void apply_box_resize(OverlayLayer& target, OverlayMode mode, std::optional<BoxHandle> handle,
                      const OverlayLayer& start_layer, OverlayPoint start, OverlayPoint current,
                      float canvas_width, float canvas_height) {
  if (mode == OverlayMode::text || mode == OverlayMode::step) return;
  if (!handle) return;
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  const OverlayPoint shift = unturned_shift(start_layer, start, current, W, H);

  const auto& points = start_layer.content().points;
  const bool by_points = has_point_list(mode) && points.size() >= 2 &&
                         std::all_of(points.begin(), points.end(), finite_point);
  const OverlayRect box = by_points ? points_box(points, W, H) : layer_pixel_box(start_layer, W, H);
  Edges e = dragged_edges(box, *handle, shift, W, H);

  // A stroke is measured by its points, whatever its shape says: holding its box square would
  // stretch it.
  const bool held_square = !by_points && (start_layer.shape == OverlayShape::circle ||
                                          start_layer.shape == OverlayShape::square);
  if (held_square) {
    hold_square(e, *handle);
  } else {
    e.right = e.left + std::max(e.right - e.left, kMinEdgeGap);
    e.bottom = e.top + std::max(e.bottom - e.top, kMinEdgeGap);
  }

  target = start_layer;
  if (by_points)
    scale_points(target, box, e, W, H);
  else
    apply_drag_geometry(target, mode, {e.left / W, e.top / H}, {e.right / W, e.bottom / H}, W, H);
}

OverlayPoint lock_drag_square(OverlayPoint anchor, OverlayPoint current, float canvas_width,
                              float canvas_height) {
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  const OverlayPoint a = tame(anchor, {0.5f, 0.5f});
  const OverlayPoint c = tame(current, a);
  const float dx = (c.x - a.x) * W;
  const float dy = (c.y - a.y) * H;
  if (std::abs(dx) < 0.5f && std::abs(dy) < 0.5f) return c;
  const float L = std::max({std::abs(dx), std::abs(dy), 1.0f});
  const float sx = dx < 0 ? -1.0f : 1.0f;
  const float sy = dy < 0 ? -1.0f : 1.0f;
  return edit_point({a.x + sx * L / W, a.y + sy * L / H}, a);
}

void apply_layer_rotate(OverlayLayer& target, const OverlayLayer& start_layer, OverlayPoint start,
                        OverlayPoint current, float canvas_width, float canvas_height) {
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  target = start_layer;
  const OverlayPoint c = start_layer.center;
  const float a0 = std::atan2((start.y - c.y) * H, (start.x - c.x) * W);
  const float a1 = std::atan2((current.y - c.y) * H, (current.x - c.x) * W);
  const float base = finite_or(start_layer.rotate, 0.0f);
  target.rotate = finite_or(base + (a1 - a0) * kRadToDeg, base);
}

void apply_drag_geometry(OverlayLayer& layer, OverlayMode mode, OverlayPoint start,
                         OverlayPoint end, float canvas_width, float canvas_height) {
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  const OverlayPoint fallback = edit_point(layer.center, {0.5f, 0.5f});
  const OverlayPoint s = edit_point(start, fallback);
  const OverlayPoint e_raw = tame(end, s);
  if (std::abs(e_raw.x - s.x) * W < kDragThreshold &&
      std::abs(e_raw.y - s.y) * H < kDragThreshold) {
    layer.center = s;
    return;
  }
  const OverlayPoint e = edit_point(e_raw, s);
  if (mode == OverlayMode::arrow) {
    auto& content = layer.content_mut();
    content.from = s;
    content.to = e;
    layer.center = {(s.x + e.x) / 2, (s.y + e.y) / 2};
    if (layer.path_kind == overlay::OverlayPathKind::curved) {
      layer.reset_curve_controls_directed({});
    }
    return;
  }
  layer.center = {(s.x + e.x) / 2, (s.y + e.y) / 2};
  const float dw = std::abs(e.x - s.x) * W;
  const float dh = std::abs(e.y - s.y) * H;
  if (layer.shape == OverlayShape::circle) {
    const float side = std::min(W, H);
    layer.size = std::clamp(std::max(dw, dh) / side, 1.0f / side, 4.0f);
    layer.aspect = 1.0f;
    return;
  }
  layer.size = std::clamp(std::max(dw, 1.0f) / W, 1.0f / W, 4.0f);
  if (layer.shape == OverlayShape::square) {
    layer.aspect = 1.0f;
  } else if (mode == OverlayMode::mosaic) {
    layer.aspect = std::clamp(std::max(dh, 1.0f) / std::max(dw, 1.0f), 0.004f, 16.0f);
  } else {
    layer.aspect = std::clamp(std::max(dh, 1.0f) / std::max(dw, 1.0f), 0.1f, 4.0f);
  }
}

std::vector<ShotLayer> remap_layers_to_canvas(std::span<const ShotLayer> layers,
                                              const OverlayRect& target, std::uint16_t rotate,
                                              bool flip_h, bool flip_v, float old_width,
                                              float new_width) {
  const float x = finite_or(target.x, 0.0f);
  const float y = finite_or(target.y, 0.0f);
  const float w = clamp_or(target.width, 0.0001f, 1e6f, 1.0f);
  const float h = clamp_or(target.height, 0.0001f, 1e6f, 1.0f);
  const float k = canvas_px(new_width) * w / canvas_px(old_width);
  const int quarter = rotate == 90 || rotate == 180 || rotate == 270 ? rotate : 0;
  const bool orient = flip_h || flip_v || quarter != 0;

  const auto map = [&](OverlayPoint p) {
    if (orient) {
      if (flip_h) p.x = 1 - p.x;
      if (flip_v) p.y = 1 - p.y;
      if (quarter == 90) {
        p = {1 - p.y, p.x};
      } else if (quarter == 180) {
        p = {1 - p.x, 1 - p.y};
      } else if (quarter == 270) {
        p = {p.y, 1 - p.x};
      }
    }
    return OverlayPoint{keep_finite(x + w * p.x, x + w / 2), keep_finite(y + h * p.y, y + h / 2)};
  };

  std::vector<ShotLayer> out;
  out.reserve(layers.size());
  for (const ShotLayer& entry : layers) {
    ShotLayer copy = entry;
    OverlayLayer& layer = copy.layer;
    layer.center = map(layer.center);
    if (layer.has_content()) {
      auto& c = layer.content_mut();
      c.from = map(c.from);
      c.to = map(c.to);
      if (c.text_tail) c.text_tail = map(*c.text_tail);
      for (OverlayPoint& p : c.points) p = map(p);
      if (c.blur_radius) c.blur_radius = finite_or(*c.blur_radius * k, *c.blur_radius);
      if (c.mosaic_cell > 0) c.mosaic_cell = finite_or(c.mosaic_cell * k, c.mosaic_cell);
    }
    if (orient) layer.rotate = finite_or(layer.rotate + static_cast<float>(quarter), 0.0f);
    layer.size = clamp_or(w * layer.size, 0.002f, 2.0f, OverlayLayer{}.size);
    layer.stroke_px = clamp_or(k * layer.stroke_px, 1.0f, 192.0f, OverlayLayer{}.stroke_px);
    out.push_back(std::move(copy));
  }
  return out;
}

std::vector<OverlayRect> rect_subtract(const OverlayRect& a, const OverlayRect& b) {
  if (!(a.width > 0) || !(a.height > 0)) return {};
  if (!overlaps(a, b)) return {a};
  const float a_right = a.x + a.width;
  const float a_bottom = a.y + a.height;
  const float b_right = b.x + b.width;
  const float b_bottom = b.y + b.height;
  if (a.x >= b.x && a.y >= b.y && a_right <= b_right && a_bottom <= b_bottom) return {};
  std::vector<OverlayRect> out;
  const float top = std::max(a.y, b.y);
  const float bottom = std::min(a_bottom, b_bottom);
  if (a.y < top) out.push_back({a.x, a.y, a.width, top - a.y});
  if (bottom < a_bottom) out.push_back({a.x, bottom, a.width, a_bottom - bottom});
  if (bottom > top) {
    if (a.x < b.x) out.push_back({a.x, top, b.x - a.x, bottom - top});
    if (a_right > b_right) out.push_back({b_right, top, a_right - b_right, bottom - top});
  }
  return out;
}

std::optional<SplicedRows> splice_out_rows(std::span<const std::uint8_t> pixels,
                                           std::uint32_t width, std::uint32_t height,
                                           std::uint32_t first_row, std::uint32_t end_row) {
  if (width == 0 || height == 0) return std::nullopt;
  const std::uint32_t end = std::min(height, end_row);
  const std::uint32_t begin = std::min(height, first_row);
  if (first_row >= end || end - begin == height) return std::nullopt;
  const std::uint64_t row_bytes = std::uint64_t{width} * 4;
  if (pixels.size() / row_bytes < height) return std::nullopt;
  SplicedRows out;
  out.height = height - (end - begin);
  out.pixels.resize(row_bytes * out.height);
  std::memcpy(out.pixels.data(), pixels.data(), row_bytes * begin);
  std::memcpy(out.pixels.data() + row_bytes * begin, pixels.data() + row_bytes * end,
              row_bytes * (height - end));
  return out;
}

std::vector<ShotLayer> erase_mosaic_layers(std::span<const ShotLayer> layers,
                                           const OverlayRect& eraser, float canvas_width,
                                           float canvas_height) {
  const float W = canvas_px(canvas_width);
  const float H = canvas_px(canvas_height);
  std::vector<ShotLayer> out;
  out.reserve(layers.size());
  for (const ShotLayer& entry : layers) {
    if (entry.mode != OverlayMode::mosaic || std::abs(entry.layer.rotate) > 0.5f) {
      out.push_back(entry);
      continue;
    }
    const OverlayRect px = layer_pixel_box(entry.layer, W, H);
    const OverlayRect box{px.x / W, px.y / H, px.width / W, px.height / H};
    if (!overlaps(box, eraser)) {
      out.push_back(entry);
      continue;
    }
    for (const OverlayRect& piece : rect_subtract(box, eraser)) {
      if (piece.width * W < 4.0f || piece.height * H < 4.0f) continue;
      ShotLayer copy = entry;
      apply_drag_geometry(copy.layer, OverlayMode::mosaic, {piece.x, piece.y},
                          {piece.x + piece.width, piece.y + piece.height}, W, H);
      out.push_back(std::move(copy));
    }
  }
  return out;
}

void move_arrow_grip(overlay::OverlayLayer& arrow, const ArrowGripHit& held,
                     overlay::OverlayPoint at) {
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
  switch (held.grip) {
    case ArrowGrip::start:
      arrow.content_mut().from = at;
      break;
    case ArrowGrip::end:
      arrow.content_mut().to = at;
      break;
    case ArrowGrip::knot:
      arrow.set_curve_control(held.knot, at.x, at.y);
      break;
  }
}

}  // namespace vexil_app::shot_annotate
