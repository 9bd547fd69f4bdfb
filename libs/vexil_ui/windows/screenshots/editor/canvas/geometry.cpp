#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/editor/drag_kind.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::overlay::OverlayPoint;
using vexil_app::overlay::OverlayRect;
using vexil_app::shot_transform::ShotTransform;

using vexil_app::shot_annotate::handle_sides;
using vexil_app::shot_annotate::HandleSides;

// Where a handle sits on the unit square.
Point handle_position(BoxHandle handle) {
  const HandleSides s = handle_sides(handle);
  return {s.left ? 0.0f : s.right ? 1.0f : 0.5f, s.top ? 0.0f : s.bottom ? 1.0f : 0.5f};
}

int quarter_turn(const ShotTransform& t) {
  return (t.rotate == 90 || t.rotate == 180 || t.rotate == 270) ? t.rotate : 0;
}

Point flip_and_turn(const ShotTransform& t, Point p) {
  if (t.flip_h) p.x = 1 - p.x;
  if (t.flip_v) p.y = 1 - p.y;
  switch (quarter_turn(t)) {
    case 90:
      return {1 - p.y, p.x};
    case 180:
      return {1 - p.x, 1 - p.y};
    case 270:
      return {p.y, 1 - p.x};
    default:
      return p;
  }
}

Point unturn_and_unflip(const ShotTransform& t, Point p) {
  switch (quarter_turn(t)) {
    case 270:
      p = {1 - p.y, p.x};
      break;
    case 180:
      p = {1 - p.x, 1 - p.y};
      break;
    case 90:
      p = {p.y, 1 - p.x};
      break;
    default:
      break;
  }
  if (t.flip_h) p.x = 1 - p.x;
  if (t.flip_v) p.y = 1 - p.y;
  return p;
}

float image_w(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.width, 1)); }
float image_h(const AnnotateState& s) { return float(std::max<uint32_t>(s.image.height, 1)); }

// The canvas-px bounding box of a box given in image fractions.
OverlayRect mapped_box(const AnnotateState& s, float x, float y, float w, float h) {
  const std::array<Point, 4> corners = {image_to_view(s, {x, y}), image_to_view(s, {x + w, y}),
                                        image_to_view(s, {x, y + h}),
                                        image_to_view(s, {x + w, y + h})};
  float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
  for (const Point& c : corners) {
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    top = std::min(top, c.y);
    bottom = std::max(bottom, c.y);
  }
  return {left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
}

bool freehand(OverlayMode mode) {
  return mode == OverlayMode::highlighter || mode == OverlayMode::blur || mode == OverlayMode::pen;
}

// The layer's unturned box in image fractions.
OverlayRect layer_box(const AnnotateState& s, const OverlayLayer& layer) {
  const float W = image_w(s), H = image_h(s);
  const OverlayRect px = vexil_app::shot_annotate::layer_pixel_box(layer, W, H);
  return {px.x / W, px.y / H, px.width / W, px.height / H};
}

OverlayRect point_box(const std::vector<OverlayPoint>& points) {
  float left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (const auto& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, std::max(right - left, 0.01f), std::max(bottom - top, 0.01f)};
}

bool near_polyline(const std::vector<OverlayPoint>& line, Point p, float reach) {
  if (line.size() < 2) return false;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const float ax = line[i - 1].x, ay = line[i - 1].y;
    const float bx = line[i].x - ax, by = line[i].y - ay;
    const float t = std::clamp(
        ((p.x - ax) * bx + (p.y - ay) * by) / std::max(bx * bx + by * by, 1e-6f), 0.0f, 1.0f);
    if (std::hypot(p.x - (ax + t * bx), p.y - (ay + t * by)) < reach) return true;
  }
  return false;
}

// Inside a box of image px turned by `degrees` about its centre.
bool inside_turned(float x, float y, float w, float h, float degrees, float px, float py) {
  if (std::isfinite(degrees) && std::abs(degrees) >= 0.01f) {
    const float cx = x + w / 2, cy = y + h / 2;
    const float r = -degrees * float(M_PI) / 180.0f;
    const float dx = px - cx, dy = py - cy;
    px = cx + dx * std::cos(r) - dy * std::sin(r);
    py = cy + dx * std::sin(r) + dy * std::cos(r);
  }
  return x <= px && px <= x + w && y <= py && py <= y + h;
}

bool layer_body_hit(const AnnotateState& s, const OverlayLayer& layer, OverlayMode mode, Point p) {
  if (mode == OverlayMode::arrow) return near_polyline(layer.path_samples(48), p, kPathReach);
  const auto& points = layer.content().points;
  if (freehand(mode) && points.size() > 1) return near_polyline(points, p, kPathReach);
  const OverlayRect box = layer_box(s, layer);
  const float rot = std::isfinite(layer.rotate) ? layer.rotate : 0.0f;
  if (std::abs(rot) < 0.5f)
    return box.x <= p.x && p.x <= box.x + box.width && box.y <= p.y && p.y <= box.y + box.height;
  const float W = image_w(s), H = image_h(s);
  return inside_turned(box.x * W, box.y * H, box.width * W, box.height * H, rot, p.x * W, p.y * H);
}

template <class Item>
std::optional<BoxHandle> item_handle(const AnnotateState& s, const Item& item, Point q) {
  const float W = image_w(s), H = image_h(s);
  const float w = std::max(float(item.width) * std::max(item.scale, 0.05f), 1.0f);
  const float h = std::max(float(item.height) * std::max(item.scale, 0.05f), 1.0f);
  const OverlayRect box = mapped_box(s, item.x / W, item.y / H, w / W, h / H);
  return vexil_app::shot_annotate::hit_box_handle_rotated(box, item.rotation, q.x, q.y, 10);
}

// The corner of a box (canvas px, turned by `degrees` about its centre) whose rotate zone holds
// `q` (canvas px), if any.
std::optional<BoxHandle> rotate_corner(const OverlayRect& box, float degrees, Point q) {
  if (!(box.width > 1) || !(box.height > 1)) return std::nullopt;
  const float cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  // The point in the box's own frame, the turn undone.
  const float deg = std::isfinite(degrees) ? degrees : 0.0f;
  const float r = -deg * float(M_PI) / 180.0f;
  const float dx = q.x - cx, dy = q.y - cy;
  const float lx = dx * std::cos(r) - dy * std::sin(r), ly = dx * std::sin(r) + dy * std::cos(r);
  const float hw = box.width / 2, hh = box.height / 2;
  if (std::abs(lx) <= hw && std::abs(ly) <= hh) return std::nullopt;
  const BoxHandle corner = ly < 0 ? (lx < 0 ? BoxHandle::top_left : BoxHandle::top_right)
                                  : (lx < 0 ? BoxHandle::bottom_left : BoxHandle::bottom_right);
  const float d = std::hypot(std::abs(lx) - hw, std::abs(ly) - hh);
  if (d > 10.0f && d <= kRotateZoneReach) return corner;
  return std::nullopt;
}

template <class Item>
std::optional<BoxHandle> item_rotate_corner(const AnnotateState& s, const Item& item, Point q) {
  const float W = image_w(s), H = image_h(s);
  const float w = std::max(float(item.width) * std::max(item.scale, 0.05f), 1.0f);
  const float h = std::max(float(item.height) * std::max(item.scale, 0.05f), 1.0f);
  return rotate_corner(mapped_box(s, item.x / W, item.y / H, w / W, h / H), item.rotation, q);
}

// The selected shape's rotate zone.
std::optional<CanvasHit> layer_rotate_zone(const AnnotateState& s, Point q) {
  const auto index = turnable_selection(s);
  if (!index) return std::nullopt;
  const auto& entry = s.doc.layers()[*index];
  const OverlayRect box = layer_box(s, entry.layer);
  const auto corner =
      rotate_corner(mapped_box(s, box.x, box.y, box.width, box.height), entry.layer.rotate, q);
  if (!corner) return std::nullopt;
  return CanvasHit{HitKind::LayerHandle, *corner, *index};
}

template <class Item>
bool item_body_hit(const AnnotateState& s, const Item& item, Point p) {
  const float scale = std::max(item.scale, 0.05f);
  return inside_turned(item.x, item.y, float(item.width) * scale, float(item.height) * scale,
                       item.rotation, p.x * image_w(s), p.y * image_h(s));
}

}  // namespace

std::optional<Rect> canvas_bounds(const AnnotateState& state) {
  const Rect& r = state.canvas_bounds_slot;
  if (r.width > 10 && r.height > 10) return r;
  return std::nullopt;
}

std::optional<Rect> image_rect(const AnnotateState& state) {
  const auto bounds = canvas_bounds(state);
  if (!bounds) return std::nullopt;
  const float pw = float(std::max<uint32_t>(state.preview_size.width, 1));
  const float ph = float(std::max<uint32_t>(state.preview_size.height, 1));
  // A picture larger than the canvas is fitted inside a margin, clear of the bars around it.
  const bool fits = pw <= bounds->width && ph <= bounds->height;
  const float margin =
      fits ? 0.0f : std::min(kFitMargin, std::min(bounds->width, bounds->height) / 8);
  // Never enlarged past one picture pixel per device pixel.
  const float own = 1.0f / std::max(state.pixel_ratio, 0.01f);
  const float s =
      std::min({(bounds->width - 2 * margin) / pw, (bounds->height - 2 * margin) / ph, own});
  const float fw = pw * s, fh = ph * s;
  const Rect fitted{bounds->x + (bounds->width - fw) / 2, bounds->y + (bounds->height - fh) / 2, fw,
                    fh};
  if (std::abs(state.zoom - 1) < 0.001f && std::abs(state.pan.x) < 0.5f &&
      std::abs(state.pan.y) < 0.5f)
    return fitted;
  const float cx = bounds->x + bounds->width / 2, cy = bounds->y + bounds->height / 2;
  return Rect{cx + (fitted.x - cx) * state.zoom + state.pan.x,
              cy + (fitted.y - cy) * state.zoom + state.pan.y, fw * state.zoom, fh * state.zoom};
}

Point shot_to_picture(const AnnotateState& state, Point uv) {
  if (const auto& q = state.preview_quad) {
    const auto& c = *q;
    const Point top{c[0].x + (c[1].x - c[0].x) * uv.x, c[0].y + (c[1].y - c[0].y) * uv.x};
    const Point bottom{c[3].x + (c[2].x - c[3].x) * uv.x, c[3].y + (c[2].y - c[3].y) * uv.x};
    return {top.x + (bottom.x - top.x) * uv.y, top.y + (bottom.y - top.y) * uv.y};
  }
  if (const auto& card = state.preview_card)
    return {card->x + uv.x * card->width, card->y + uv.y * card->height};
  return uv;
}

namespace {

// The shot fractions the tilted card's corners map to `p`, also off the card (handles and drags
// there follow the same map as the picture): Newton's method on the bilinear map, from the
// middle. None where it does not settle (beyond the card's horizon).
std::optional<Point> unbilinear(const std::array<Point, 4>& c, Point p) {
  double u = 0.5, v = 0.5;
  for (int i = 0; i < 40; ++i) {
    const double x =
        (1 - v) * ((1 - u) * c[0].x + u * c[1].x) + v * ((1 - u) * c[3].x + u * c[2].x);
    const double y =
        (1 - v) * ((1 - u) * c[0].y + u * c[1].y) + v * ((1 - u) * c[3].y + u * c[2].y);
    const double ex = x - p.x, ey = y - p.y;
    if (std::abs(ex) < 1e-7 && std::abs(ey) < 1e-7) return Point{float(u), float(v)};
    const double xu = (1 - v) * (c[1].x - c[0].x) + v * (c[2].x - c[3].x);
    const double yu = (1 - v) * (c[1].y - c[0].y) + v * (c[2].y - c[3].y);
    const double xv = (1 - u) * (c[3].x - c[0].x) + u * (c[2].x - c[1].x);
    const double yv = (1 - u) * (c[3].y - c[0].y) + u * (c[2].y - c[1].y);
    const double det = xu * yv - xv * yu;
    if (!(std::abs(det) > 1e-12)) return std::nullopt;
    u -= (ex * yv - ey * xv) / det;
    v -= (ey * xu - ex * yu) / det;
    if (!std::isfinite(u) || !std::isfinite(v) || std::abs(u) > 1e3 || std::abs(v) > 1e3)
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Point picture_to_shot(const AnnotateState& state, Point uv) {
  if (const auto& q = state.preview_quad) {
    if (const auto shot = unbilinear(*q, uv)) return *shot;
  }
  if (const auto& card = state.preview_card)
    return {(uv.x - card->x) / std::max(card->width, 0.01f),
            (uv.y - card->y) / std::max(card->height, 0.01f)};
  return uv;
}

Point image_to_view(const AnnotateState& state, Point p) {
  const auto bounds = canvas_bounds(state);
  const auto picture = image_rect(state);
  if (!bounds || !picture) return {0, 0};
  const Point uv = shot_to_picture(state, flip_and_turn(state.transform, p));
  return {picture->x - bounds->x + picture->width * uv.x,
          picture->y - bounds->y + picture->height * uv.y};
}

Point view_to_image(const AnnotateState& state, Point p) {
  const auto picture = image_rect(state);
  if (!picture) return {0, 0};
  const Point uv{(p.x - picture->x) / std::max(picture->width, 1.0f),
                 (p.y - picture->y) / std::max(picture->height, 1.0f)};
  return unturn_and_unflip(state.transform, picture_to_shot(state, uv));
}

BoxHandle rotate_handle(const ShotTransform& transform, BoxHandle handle) {
  if (quarter_turn(transform) == 0 && !transform.flip_h && !transform.flip_v) return handle;
  const Point target = handle_position(handle);
  // Clockwise from the top-left corner; the first of equally near ones is kept.
  constexpr std::array<BoxHandle, 8> kCandidates = {
      BoxHandle::top_left,     BoxHandle::top,    BoxHandle::top_right,   BoxHandle::right,
      BoxHandle::bottom_right, BoxHandle::bottom, BoxHandle::bottom_left, BoxHandle::left};
  BoxHandle kept = handle;
  float best = INFINITY;
  for (const BoxHandle c : kCandidates) {
    const Point moved = flip_and_turn(transform, handle_position(c));
    const float d = std::hypot(moved.x - target.x, moved.y - target.y);
    if (d < best) {
      best = d;
      kept = c;
    }
  }
  return kept;
}

CursorKind handle_cursor(BoxHandle handle) {
  switch (handle) {
    case BoxHandle::top_left:
    case BoxHandle::bottom_right:
      return CursorKind::ResizeNwSe;
    case BoxHandle::top_right:
    case BoxHandle::bottom_left:
      return CursorKind::ResizeNeSw;
    case BoxHandle::top:
    case BoxHandle::bottom:
      return CursorKind::ResizeUpDown;
    case BoxHandle::right:
    case BoxHandle::left:
      return CursorKind::ResizeLeftRight;
  }
  return CursorKind::Arrow;
}

bool drag_moved(const AnnotateDrag& drag, uint32_t image_width, uint32_t image_height) {
  const float w = float(std::max<uint32_t>(image_width, 1));
  const float h = float(std::max<uint32_t>(image_height, 1));
  return std::hypot(w * (drag.current.x - drag.start.x), h * (drag.current.y - drag.start.y)) >
         2.5f;
}

Point axis_locked(const AnnotateState& state, Point p, bool shift) {
  if (!shift || !state.drag) return p;
  const AnnotateDrag& drag = *state.drag;
  const bool arrow = drag.kind == kNewShape && state.tool == Tool::arrow;
  if (!arrow && drag.kind != kStepDrag) return p;
  Point anchor = drag.start;
  const auto& layers = state.doc.layers();
  if (drag.kind == kStepDrag && drag.index < layers.size())
    anchor = {layers[drag.index].layer.center.x, layers[drag.index].layer.center.y};
  const float w = float(std::max<uint32_t>(state.image.width, 1));
  const float h = float(std::max<uint32_t>(state.image.height, 1));
  if (std::abs(p.x - anchor.x) * w < std::abs(p.y - anchor.y) * h)
    p.x = anchor.x;
  else
    p.y = anchor.y;
  return p;
}

CanvasHit hit_test_at(const AnnotateState& state, Point p) {
  const Point q = image_to_view(state, p);
  if (state.selected_overlay && *state.selected_overlay < state.overlays.size()) {
    const auto h = item_handle(state, state.overlays[*state.selected_overlay], q);
    if (h) return {HitKind::OverlayHandle, h, *state.selected_overlay};
  }
  const bool stacked = state.captures.size() >= 2;
  if (stacked && state.selected_capture && *state.selected_capture < state.captures.size()) {
    const auto h = item_handle(state, state.captures[*state.selected_capture], q);
    if (h) return {HitKind::CaptureHandle, h, *state.selected_capture};
  }
  const auto& layers = state.doc.layers();
  const auto selected = selected_layers(state);
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (*it >= layers.size()) continue;
    const auto& entry = layers[*it];
    const OverlayMode mode = entry.mode;
    if (mode == OverlayMode::arrow || mode == OverlayMode::text || mode == OverlayMode::step)
      continue;
    const auto& points = entry.layer.content().points;
    OverlayRect box;
    if (freehand(mode) && points.size() > 1) {
      if (state.selected_layer != *it) continue;
      box = point_box(points);
    } else {
      box = layer_box(state, entry.layer);
    }
    const OverlayRect mapped = mapped_box(state, box.x, box.y, box.width, box.height);
    const auto h =
        vexil_app::shot_annotate::hit_box_handle_rotated(mapped, entry.layer.rotate, q.x, q.y, 10);
    if (h) return {HitKind::LayerHandle, h, *it};
  }
  for (std::size_t i = layers.size(); i-- > 0;)
    if (layer_body_hit(state, layers[i].layer, layers[i].mode, p))
      return {HitKind::Layer, std::nullopt, i};
  for (std::size_t i = state.overlays.size(); i-- > 0;)
    if (state.overlays[i].visible && item_body_hit(state, state.overlays[i], p))
      return {HitKind::Overlay, std::nullopt, i};
  if (stacked)
    for (std::size_t i = state.captures.size(); i-- > 0;)
      if (item_body_hit(state, state.captures[i], p)) return {HitKind::Capture, std::nullopt, i};
  return {};
}

Rect layer_extent(const AnnotateState& state, const vexil_app::shot_annotate::ShotLayer& entry) {
  const OverlayLayer& layer = entry.layer;
  const std::vector<OverlayPoint> path = entry.mode == OverlayMode::arrow ? layer.path_samples(48)
                                         : freehand(entry.mode)           ? layer.content().points
                                                                : std::vector<OverlayPoint>{};
  OverlayRect box;
  if (path.size() > 1) {
    box = point_box(path);
  } else {
    box = layer_box(state, layer);
    const float rot = std::isfinite(layer.rotate) ? layer.rotate : 0.0f;
    if (std::abs(rot) >= 0.5f) {
      // The turned box's corners, in pixels so the turn keeps its shape on a wide picture.
      const float W = image_w(state), H = image_h(state);
      const float cx = (box.x + box.width / 2) * W, cy = (box.y + box.height / 2) * H;
      const float r = rot * float(M_PI) / 180.0f, c = std::abs(std::cos(r)),
                  s = std::abs(std::sin(r));
      const float hw = box.width * W / 2, hh = box.height * H / 2;
      const float ex = hw * c + hh * s, ey = hw * s + hh * c;
      box = {(cx - ex) / W, (cy - ey) / H, 2 * ex / W, 2 * ey / H};
    }
  }
  return {box.x, box.y, box.width, box.height};
}

std::optional<std::size_t> turnable_selection(const AnnotateState& state) {
  const auto selected = selected_layers(state);
  const auto& layers = state.doc.layers();
  if (selected.size() != 1 || selected[0] >= layers.size()) return std::nullopt;
  const OverlayMode mode = layers[selected[0]].mode;
  if (mode == OverlayMode::arrow || mode == OverlayMode::text || mode == OverlayMode::step ||
      freehand(mode))
    return std::nullopt;
  return selected[0];
}

std::optional<CanvasHit> rotate_zone_at(const AnnotateState& state, Point p) {
  const Point q = image_to_view(state, p);
  // The selected shape lies over the pictures: its zone first.
  if (const auto zone = layer_rotate_zone(state, q)) return zone;
  if (state.selected_overlay && *state.selected_overlay < state.overlays.size()) {
    if (const auto c = item_rotate_corner(state, state.overlays[*state.selected_overlay], q))
      return CanvasHit{HitKind::OverlayHandle, *c, *state.selected_overlay};
  }
  if (state.captures.size() >= 2 && state.selected_capture &&
      *state.selected_capture < state.captures.size()) {
    if (const auto c = item_rotate_corner(state, state.captures[*state.selected_capture], q))
      return CanvasHit{HitKind::CaptureHandle, *c, *state.selected_capture};
  }
  return std::nullopt;
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
