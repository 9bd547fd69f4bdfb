#include "vexil_ui/windows/screenshots/editor/canvas/crop_drag.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/drag_kind.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace {

// The box around four image points mapped to the canvas.
Rect view_box(const AnnotateState& state, const std::array<Point, 4>& corners) {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Point& c : corners) {
    const Point v = image_to_view(state, c);
    if (std::isnan(v.x) || std::isnan(v.y)) continue;
    x0 = std::min(x0, v.x);
    y0 = std::min(y0, v.y);
    x1 = std::max(x1, v.x);
    y1 = std::max(y1, v.y);
  }
  if (!(x1 >= x0) || !(y1 >= y0)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Rect> crop_area(const AnnotateState& state) {
  if (state.pending_crop) return state.pending_crop;
  if (state.drag && state.drag->kind == kNewCrop) {
    const AnnotateDrag& d = *state.drag;
    return Rect{std::min(d.start.x, d.current.x), std::min(d.start.y, d.current.y),
                std::abs(d.current.x - d.start.x), std::abs(d.current.y - d.start.y)};
  }
  return std::nullopt;
}

std::optional<SliceBand> band_shown(const AnnotateState& state) {
  if (state.slice_band) return state.slice_band;
  if (state.drag && state.drag->kind == kNewSlice)
    return spanned_band(state.drag->start, state.drag->current);
  return std::nullopt;
}

std::optional<BoxHandle> handle_at(const Rect& box, Point q) {
  return vexil_app::shot_annotate::hit_box_handle({box.x, box.y, box.width, box.height}, q.x, q.y,
                                                  kCropHandleReach);
}

// The band edge a box handle belongs to: the top side's handles give the top edge, the bottom
// side's the bottom edge.
std::optional<BoxHandle> band_edge(std::optional<BoxHandle> handle) {
  if (!handle) return std::nullopt;
  const auto sides = vexil_app::shot_annotate::handle_sides(*handle);
  if (sides.top) return BoxHandle::top;
  if (sides.bottom) return BoxHandle::bottom;
  return std::nullopt;
}

void start(AnnotateState& state, DragKind kind, Point p, std::optional<BoxHandle> handle,
           Rect area) {
  AnnotateDrag drag;
  drag.kind = kind;
  drag.handle = handle;
  drag.start = p;
  drag.current = p;
  drag.area_at_press = area;
  state.drag = std::move(drag);
  // Nothing here changes the document: no undo step waits for these drags.
  state.drag_undo.reset();
  state.drag_points.clear();
}

}  // namespace

std::optional<SliceBand> spanned_band(Point start, Point current) {
  const float top = std::clamp(std::min(start.y, current.y), 0.0f, 1.0f);
  const float bottom = std::clamp(std::max(start.y, current.y), 0.0f, 1.0f);
  if (!(bottom - top >= kMinSliceHeight)) return std::nullopt;
  return SliceBand{top, bottom};
}

std::optional<Rect> crop_rect_in_view(const AnnotateState& state) {
  const auto r = crop_area(state);
  if (!r) return std::nullopt;
  return view_box(state, {Point{r->x, r->y}, Point{r->x + r->width, r->y},
                          Point{r->x, r->y + r->height}, Point{r->x + r->width, r->y + r->height}});
}

std::optional<Rect> slice_band_in_view(const AnnotateState& state) {
  const auto b = band_shown(state);
  if (!b) return std::nullopt;
  const float bottom = b->top + std::max(b->bottom - b->top, 0.002f);
  return view_box(state, {Point{0, b->top}, Point{1, b->top}, Point{0, bottom}, Point{1, bottom}});
}

std::optional<BoxHandle> crop_handle_under(const AnnotateState& state, Point p) {
  if (state.tool != Tool::crop) return std::nullopt;
  const auto box = crop_rect_in_view(state);
  if (!box) return std::nullopt;
  return handle_at(*box, image_to_view(state, p));
}

std::optional<BoxHandle> crop_handle_at(const AnnotateState& state) {
  if (!state.hover_point) return std::nullopt;
  return crop_handle_under(state, *state.hover_point);
}

std::optional<BoxHandle> slice_handle_at(const AnnotateState& state) {
  const auto box = slice_band_in_view(state);
  if (!box || !state.hover_point) return std::nullopt;
  return band_edge(handle_at(*box, image_to_view(state, *state.hover_point)));
}

void begin_crop_drag(AnnotateState& state, Point p) {
  if (!state.pending_crop) state.pending_crop = Rect{0, 0, 1, 1};
  const Rect at_press = *state.pending_crop;
  if (const auto box = crop_rect_in_view(state)) {
    const Point q = image_to_view(state, p);
    if (const auto h = handle_at(*box, q)) return start(state, kCropHandle, p, *h, at_press);
  }
  if (p.x >= at_press.x && p.x <= at_press.x + at_press.width && p.y >= at_press.y &&
      p.y <= at_press.y + at_press.height)
    return start(state, kCropMove, p, std::nullopt, at_press);
  state.pending_crop.reset();
  start(state, kNewCrop, p, std::nullopt, {});
}

void begin_slice_drag(AnnotateState& state, Point p) {
  if (state.slice_band) {
    const SliceBand band = *state.slice_band;
    const Rect area{0, band.top, 1, band.bottom - band.top};
    if (const auto box = slice_band_in_view(state)) {
      if (const auto edge = band_edge(handle_at(*box, image_to_view(state, p))))
        return start(state, kSliceEdge, p, *edge, area);
      if (p.y >= band.top && p.y <= band.bottom)
        return start(state, kSliceMove, p, std::nullopt, area);
    }
    state.slice_band.reset();
  }
  state.selected_layer.reset();
  state.extra_selected.clear();
  state.selected_capture.reset();
  state.selected_overlay.reset();
  start(state, kNewSlice, p, std::nullopt, {});
}

bool on_slice_band(const AnnotateState& state, Point p) {
  if (!state.slice_band) return false;
  if (p.y >= state.slice_band->top && p.y <= state.slice_band->bottom) return true;
  const auto box = slice_band_in_view(state);
  return box && band_edge(handle_at(*box, image_to_view(state, p))).has_value();
}

Rect resize_crop(const Rect& r, BoxHandle handle, float du, float dv, bool keep_ratio) {
  const float x0 = r.x, y0 = r.y, w0 = r.width, h0 = r.height;
  float top = y0, left = x0, bottom = y0 + h0, right = x0 + w0;
  const float top_c = std::min(y0 + dv, y0 + h0 - kMinCropSide);
  const float left_c = std::min(x0 + du, x0 + w0 - kMinCropSide);
  const float bottom_c = std::max(y0 + h0 + dv, y0 + kMinCropSide);
  const float right_c = std::max(x0 + w0 + du, x0 + kMinCropSide);
  const auto moves = vexil_app::shot_annotate::handle_sides(handle);
  if (moves.top) top = top_c;
  if (moves.bottom) bottom = bottom_c;
  if (moves.left) left = left_c;
  if (moves.right) right = right_c;
  top = std::clamp(top, 0.0f, 1.0f);
  left = std::clamp(left, 0.0f, 1.0f);
  bottom = std::clamp(bottom, 0.0f, 1.0f);
  right = std::clamp(right, 0.0f, 1.0f);
  float width = std::max(right - left, kMinCropSide);
  float height = std::max(bottom - top, kMinCropSide);
  if (keep_ratio && w0 > 0.001f && h0 > 0.001f) {
    const float ratio = w0 / h0;
    switch (handle) {
      case BoxHandle::top_left:
      case BoxHandle::bottom_left:
        // Left corners: the right edge stays; the larger of the two sides leads.
        height = std::min(std::min(std::max(width, ratio * height), right) / ratio,
                          handle == BoxHandle::top_left ? bottom : 1 - top);
        width = ratio * height;
        left = right - width;
        if (handle == BoxHandle::top_left) top = bottom - height;
        break;
      case BoxHandle::top_right:
      case BoxHandle::bottom_right:
        height = std::min(std::min(std::max(width, ratio * height), 1 - left) / ratio,
                          handle == BoxHandle::top_right ? std::min(bottom, 1.0f) : 1 - top);
        width = ratio * height;
        if (handle == BoxHandle::top_right) top = bottom - height;
        break;
      case BoxHandle::top:
      case BoxHandle::bottom:
        width = std::clamp(ratio * height, kMinCropSide, 1.0f);
        left = std::clamp((left + right) / 2 - width / 2, 0.0f, 1 - width);
        break;
      case BoxHandle::right:
      case BoxHandle::left:
        height = std::clamp(width / ratio, kMinCropSide, 1.0f);
        top = std::clamp((top + bottom) / 2 - height / 2, 0.0f, 1 - height);
        break;
    }
  }
  const float x = std::clamp(left, 0.0f, 1 - kMinCropSide);
  const float y = std::clamp(top, 0.0f, 1 - kMinCropSide);
  return {x, y, std::max(std::min(width, 1 - x), kMinCropSide),
          std::max(std::min(height, 1 - y), kMinCropSide)};
}

Rect move_crop(const Rect& r, float du, float dv) {
  return {std::clamp(r.x + du, 0.0f, std::max(1 - r.width, 0.0f)),
          std::clamp(r.y + dv, 0.0f, std::max(1 - r.height, 0.0f)), r.width, r.height};
}

bool crop_or_slice_move(AnnotateState& state, bool keep_ratio) {
  if (!state.drag) return false;
  const AnnotateDrag& d = *state.drag;
  const float du = d.current.x - d.start.x;
  const float dv = d.current.y - d.start.y;
  const Rect& a = d.area_at_press;
  switch (d.kind) {
    case kNewCrop:
    case kNewSlice:
      return true;
    case kCropMove:
      state.pending_crop = move_crop(a, du, dv);
      return true;
    case kCropHandle:
      // The handle was found on screen: under a turn or flip it is another one of the image's.
      if (d.handle)
        state.pending_crop =
            resize_crop(a, rotate_handle(state.transform, *d.handle), du, dv, keep_ratio);
      return true;
    case kSliceEdge: {
      const float top0 = a.y, bottom0 = a.y + a.height;
      float top = top0, bottom = bottom0;
      if (d.handle == BoxHandle::top)
        top = std::min(top0 + dv, bottom0 - kMinSliceHeight);
      else
        bottom = std::max(bottom0 + dv, top0 + kMinSliceHeight);
      state.slice_band = SliceBand{std::clamp(top, 0.0f, 1.0f), std::clamp(bottom, 0.0f, 1.0f)};
      return true;
    }
    case kSliceMove: {
      const float height = std::max(a.height, kMinSliceHeight);
      const float top = std::clamp(a.y + dv, 0.0f, 1 - height);
      state.slice_band = SliceBand{top, top + height};
      return true;
    }
    default:
      return false;
  }
}

bool crop_or_slice_release(AnnotateState& state) {
  if (!state.drag) return false;
  const AnnotateDrag& d = *state.drag;
  switch (d.kind) {
    case kNewCrop: {
      // The spanned rectangle, kept to the image (a press may begin a little outside it).
      const float x0 = std::clamp(std::min(d.start.x, d.current.x), 0.0f, 1.0f);
      const float y0 = std::clamp(std::min(d.start.y, d.current.y), 0.0f, 1.0f);
      const float x1 = std::clamp(std::max(d.start.x, d.current.x), 0.0f, 1.0f);
      const float y1 = std::clamp(std::max(d.start.y, d.current.y), 0.0f, 1.0f);
      if (x1 - x0 > kMinCropSide && y1 - y0 > kMinCropSide)
        state.pending_crop = Rect{x0, y0, x1 - x0, y1 - y0};
      else
        state.pending_crop = Rect{0, 0, 1, 1};
      return true;
    }
    case kNewSlice:
      state.slice_band = spanned_band(d.start, d.current);
      return true;
    case kCropHandle:
    case kCropMove:
    case kSliceEdge:
    case kSliceMove:
      return true;
    default:
      return false;
  }
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
