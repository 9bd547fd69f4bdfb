// The orders of the editor's lists.
#include "vexil_ui/windows/screenshots/editor/layers/ordering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexil_ui::windows::screenshots::editor::layers {
namespace {

std::vector<std::size_t> indices(const std::vector<LayerBox>& boxes) {
  std::vector<std::size_t> out;
  for (const auto& b : boxes) out.push_back(b.index);
  return out;
}

TEST(EditorOrdering, DistributeByEdgeKeepsLayerOrderOnTies) {
  std::vector<LayerBox> boxes = {{0, 300, 5}, {1, 100, 9}, {2, 200, 1}, {3, 100, 0}};
  sort_for_distribute(boxes, Axis::Horizontal);
  EXPECT_EQ(indices(boxes), (std::vector<std::size_t>{1, 3, 2, 0}));
  sort_for_distribute(boxes, Axis::Vertical);
  EXPECT_EQ(indices(boxes), (std::vector<std::size_t>{3, 2, 0, 1}));
  // A NaN edge must not break the sort (every element stays).
  std::vector<LayerBox> odd = {{0, NAN}, {1, 2}, {2, 1}};
  sort_for_distribute(odd, Axis::Horizontal);
  EXPECT_EQ(odd.size(), 3u);
}

TEST(EditorOrdering, SelectedStopDrawnLast) {
  EXPECT_EQ(stop_draw_order(3, 1), (std::vector<std::size_t>{0, 2, 1}));
  EXPECT_EQ(stop_draw_order(3, 3), (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::layers
