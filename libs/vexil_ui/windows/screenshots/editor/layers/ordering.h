// The orders of the editor's short lists: selected layer boxes for distributing (by left or top
// edge) and the gradient stop handles (the selected one drawn last). Stable sorts; a NaN
// coordinate compares equal, so it cannot break the order. No Qt.
#pragma once

#include <cstddef>
#include <vector>

namespace vexil_ui::windows::screenshots::editor::layers {

struct LayerBox {
  std::size_t index = 0;
  float x = 0, y = 0, width = 0, height = 0;
};

enum class Axis : bool { Horizontal, Vertical };
// Ascending by left edge (horizontal) or top edge (vertical); ties keep layer order.
void sort_for_distribute(std::vector<LayerBox>& boxes, Axis axis);

// Stop indices 0..n-1 with `selected` last (when it is one of them).
std::vector<std::size_t> stop_draw_order(std::size_t count, std::size_t selected);

}  // namespace vexil_ui::windows::screenshots::editor::layers
