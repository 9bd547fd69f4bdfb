#include "vexil_ui/windows/screenshots/editor/canvas/text_tail.h"

#include <algorithm>
#include <cmath>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/drag_kind.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::EDIT_MAX;
using vexil_app::shot_annotate::EDIT_MIN;

namespace {

float clamp_edit(float v) { return std::isnan(v) ? 0.5f : std::clamp(v, EDIT_MIN, EDIT_MAX); }

bool is_text(const AnnotateState& state, std::size_t index) {
  const auto& layers = state.doc.layers();
  return index < layers.size() && layers[index].mode == OverlayMode::text;
}

}  // namespace

std::optional<std::array<Point, 4>> text_box_handles(const AnnotateState& state,
                                                     std::size_t index) {
  if (!is_text(state, index)) return std::nullopt;
  const float W = float(std::max<uint32_t>(state.image.width, 1));
  const float H = float(std::max<uint32_t>(state.image.height, 1));
  const auto box = vexil_app::shot_annotate::layer_pixel_box(state.doc.layers()[index].layer, W, H);
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Point& c :
       {Point{box.x, box.y}, Point{box.x + box.width, box.y}, Point{box.x, box.y + box.height},
        Point{box.x + box.width, box.y + box.height}}) {
    const Point v = image_to_view(state, {c.x / W, c.y / H});
    x0 = std::min(x0, v.x);
    y0 = std::min(y0, v.y);
    x1 = std::max(x1, v.x);
    y1 = std::max(y1, v.y);
  }
  x1 = std::max(x1, x0);
  y1 = std::max(y1, y0);
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  return std::array<Point, 4>{Point{cx, y0}, Point{x1, cy}, Point{cx, y1}, Point{x0, cy}};
}

std::optional<std::size_t> hit_text_handle(const AnnotateState& state, Point p) {
  if (!state.selected_layer || !is_text(state, *state.selected_layer)) return std::nullopt;
  const std::size_t index = *state.selected_layer;
  const Point q = image_to_view(state, p);
  const auto near = [&](Point v) { return std::hypot(v.x - q.x, v.y - q.y) <= kTextHandleReach; };
  if (const auto& tail = state.doc.layers()[index].layer.content().text_tail)
    if (near(image_to_view(state, {tail->x, tail->y}))) return index;
  if (const auto handles = text_box_handles(state, index)) {
    // Deep inside the box a press is on the text itself (it moves the layer): small text would
    // otherwise be all handles.
    const auto& k = *handles;
    const bool in_body = q.x > k[3].x + kTextBodyInset && q.x < k[1].x - kTextBodyInset &&
                         q.y > k[0].y + kTextBodyInset && q.y < k[2].y - kTextBodyInset;
    if (!in_body)
      for (const Point& h : k)
        if (near(h)) return index;
  }
  return std::nullopt;
}

void begin_text_handle_drag(AnnotateState& state, std::size_t index, Point p) {
  select_layer(state, index);
  AnnotateDrag drag;
  drag.kind = kTextTail;
  drag.index = index;
  drag.start = p;
  drag.current = p;
  drag.layers_at_press = state.doc.snapshot();
  drag.layer_before = state.doc.layers()[index].layer;
  state.drag = std::move(drag);
  state.drag_undo = snapshot(state);
  state.drag_points.clear();
  state.preview_dirty = true;
}

void set_text_tail(AnnotateState& state, std::size_t index, Point p) {
  if (!is_text(state, index)) return;
  auto& layer = state.doc.layers_mut()[index].layer;
  layer.content_mut().text_tail =
      vexil_app::overlay::OverlayPoint{clamp_edit(p.x), clamp_edit(p.y)};
  const float W = float(std::max<uint32_t>(state.image.width, 1));
  const float H = float(std::max<uint32_t>(state.image.height, 1));
  if (!vexil_app::shot_annotate::text_bubble_pts_on_canvas(layer, W, H))
    layer.content_mut().text_tail.reset();
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
