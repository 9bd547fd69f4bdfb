#include "vexil_ui/windows/screenshots/editor/canvas/marquee.h"

#include <algorithm>

#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/drag_kind.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

namespace {

bool boxes_touch(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
         b.y <= a.y + a.height;
}

void push_once(std::vector<std::size_t>& list, std::size_t i) {
  if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
}

}  // namespace

void begin_marquee(AnnotateState& state, Point p, bool adding) {
  if (!adding) {
    state.selected_layer.reset();
    state.extra_selected.clear();
    state.selected_capture.reset();
    state.selected_overlay.reset();
    state.slice_band.reset();
  }
  AnnotateDrag drag;
  drag.kind = kMarquee;
  drag.start = p;
  drag.current = p;
  drag.aux = adding ? 1 : 0;
  state.drag = std::move(drag);
  state.drag_undo.reset();
  state.drag_points.clear();
}

std::optional<Rect> marquee_rect(const AnnotateState& state) {
  if (!state.drag || state.drag->kind != kMarquee) return std::nullopt;
  const Point a = state.drag->start, b = state.drag->current;
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

std::vector<std::size_t> layers_touching(const AnnotateState& state, const Rect& area) {
  std::vector<std::size_t> out;
  const auto& layers = state.doc.layers();
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (boxes_touch(area, layer_extent(state, layers[i])))
      for (std::size_t m : group_members(state, i)) push_once(out, m);
  std::sort(out.begin(), out.end());
  return out;
}

bool finish_marquee(AnnotateState& state) {
  const auto area = marquee_rect(state);
  if (!area) return false;
  const bool adding = state.drag->aux != 0;
  // A click that hardly moved selects nothing: the press already cleared the selection.
  const bool spanned = drag_moved(*state.drag, state.image.width, state.image.height);
  state.drag.reset();
  if (!spanned) return true;
  const auto touched = layers_touching(state, *area);
  if (touched.empty()) return true;
  if (adding && state.selected_layer) push_once(state.extra_selected, *state.selected_layer);
  if (!adding) state.extra_selected.clear();
  for (std::size_t i : touched) push_once(state.extra_selected, i);
  state.selected_layer = touched.back();
  std::erase(state.extra_selected, touched.back());
  state.selected_capture.reset();
  state.selected_overlay.reset();
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas
