#include "vexil_ui/windows/screenshots/editor/layers/arrange.h"

#include <algorithm>
#include <numeric>

#include "vexil_app/shot_annotate/edit_geometry.h"

namespace vexil_ui::windows::screenshots::editor::layers {

using vexil_app::overlay::OverlayMode;

std::vector<Point> arrange_offsets(std::span<const Rect> boxes, Arrange mode) {
  std::vector<Point> out(boxes.size());
  if (boxes.size() < 2) return out;
  float left = boxes[0].x, right = left + boxes[0].width;
  float top = boxes[0].y, bottom = top + boxes[0].height;
  for (const Rect& b : boxes) {
    left = std::min(left, b.x);
    right = std::max(right, b.x + b.width);
    top = std::min(top, b.y);
    bottom = std::max(bottom, b.y + b.height);
  }
  const bool horizontal = mode == Arrange::DistributeH;
  if (horizontal || mode == Arrange::DistributeV) {
    const auto start = [&](const Rect& b) { return horizontal ? b.x : b.y; };
    const auto extent = [&](const Rect& b) { return horizontal ? b.width : b.height; };
    std::vector<std::size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return start(boxes[a]) < start(boxes[b]);
    });
    const float first = start(boxes[order.front()]);
    const float end = start(boxes[order.back()]) + extent(boxes[order.back()]);
    float total = 0;
    for (const Rect& b : boxes) total += extent(b);
    const float gap = (end - first - total) / float(boxes.size() - 1);
    float t = first;
    for (std::size_t i : order) {
      const float d = t - start(boxes[i]);
      out[i] = horizontal ? Point{d, 0} : Point{0, d};
      t += gap + extent(boxes[i]);
    }
    return out;
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Rect& b = boxes[i];
    switch (mode) {
      case Arrange::Left:
        out[i] = {left - b.x, 0};
        break;
      case Arrange::HCenter:
        out[i] = {(left + right) / 2 - (b.x + b.width / 2), 0};
        break;
      case Arrange::Right:
        out[i] = {right - (b.x + b.width), 0};
        break;
      case Arrange::Top:
        out[i] = {0, top - b.y};
        break;
      case Arrange::VCenter:
        out[i] = {0, (top + bottom) / 2 - (b.y + b.height / 2)};
        break;
      case Arrange::Bottom:
        out[i] = {0, bottom - (b.y + b.height)};
        break;
      default:
        break;
    }
  }
  return out;
}

Rect arrange_box(const AnnotateState& state, std::size_t index) {
  const auto& entry = state.doc.layers()[index];
  const auto& points = entry.layer.content().points;
  const bool freehand = entry.mode == OverlayMode::highlighter || entry.mode == OverlayMode::blur ||
                        entry.mode == OverlayMode::pen;
  if (freehand && points.size() > 1) {
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const auto& p : points) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    return {x0, y0, std::max(x1 - x0, 0.01f), std::max(y1 - y0, 0.01f)};
  }
  const float W = float(std::max<uint32_t>(state.image.width, 1));
  const float H = float(std::max<uint32_t>(state.image.height, 1));
  const auto px = vexil_app::shot_annotate::layer_pixel_box(entry.layer, W, H);
  return {px.x / W, px.y / H, px.width / W, px.height / H};
}

bool arrange_layers(AnnotateState& state, Arrange mode) {
  std::vector<std::size_t> indices;
  for (std::size_t i : selected_layers(state))
    if (i < state.doc.layers().size()) indices.push_back(i);
  if (indices.size() < 2) return false;
  std::vector<Rect> boxes;
  for (std::size_t i : indices) boxes.push_back(arrange_box(state, i));
  const auto offsets = arrange_offsets(boxes, mode);
  push_undo(state);
  for (std::size_t k = 0; k < indices.size(); ++k)
    state.doc.patch_translate(indices[k], offsets[k].x, offsets[k].y);
  state.changed = true;
  state.preview_dirty = true;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::layers
