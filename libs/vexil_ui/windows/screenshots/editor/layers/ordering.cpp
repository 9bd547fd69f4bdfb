#include "vexil_ui/windows/screenshots/editor/layers/ordering.h"

#include <algorithm>

namespace vexil_ui::windows::screenshots::editor::layers {

namespace {

// Incomparable values (NaN) count as equal.
bool before(float a, float b) { return a < b; }

}  // namespace

void sort_for_distribute(std::vector<LayerBox>& boxes, Axis axis) {
  std::stable_sort(boxes.begin(), boxes.end(), [axis](const LayerBox& a, const LayerBox& b) {
    return axis == Axis::Horizontal ? before(a.x, b.x) : before(a.y, b.y);
  });
}

std::vector<std::size_t> stop_draw_order(std::size_t count, std::size_t selected) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < count; ++i)
    if (i != selected) order.push_back(i);
  if (selected < count) order.push_back(selected);
  return order;
}

}  // namespace vexil_ui::windows::screenshots::editor::layers
