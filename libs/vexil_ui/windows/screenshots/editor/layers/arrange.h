// Arranging two or more selected layers: aligning them to an edge or a centre line of the
// selection's own box, or spreading them with equal gaps. Rotation is not taken into account.
// No Qt.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::layers {

enum class Arrange : uint8_t {
  Left = 0,
  HCenter = 1,
  Right = 2,
  Top = 3,
  VCenter = 4,
  Bottom = 5,
  DistributeH = 6,
  DistributeV = 7,
};

// The move of each box (in the given order) for an arrangement.
std::vector<Point> arrange_offsets(std::span<const Rect> boxes, Arrange mode);

// The boxes arranged: a layer's box, or for strokes the box of their points.
Rect arrange_box(const AnnotateState& state, std::size_t index);

// Arranges the selected layers; one undo step. False with fewer than two.
bool arrange_layers(AnnotateState& state, Arrange mode);

}  // namespace vexil_ui::windows::screenshots::editor::layers
