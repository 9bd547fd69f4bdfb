// The kinds of canvas drag (`AnnotateDrag::kind`), numbered as the editor's other parts count
// them: drawing, moving, strokes, the crop rectangle and the cut band, arrow ends and bends,
// resizing and turning layers, steps, a text bubble's tail and the select tool's marquee.
#pragma once

#include <cstdint>

namespace vexil_ui::windows::screenshots::editor::canvas {

// Drag kinds (`AnnotateDrag::kind`).
enum DragKind : uint8_t {
  kNewShape = 0,
  kLayerMove = 1,
  kStroke = 2,
  kNewCrop = 3,
  kCropHandle = 4,
  kCropMove = 5,
  kNewSlice = 6,
  kSliceEdge = 7,
  kSliceMove = 8,
  kArrowHandle = 9,
  kArrowBody = 10,
  kLayerResize = 11,
  kLayerRotate = 12,
  kStepDrag = 13,
  kTextTail = 14,
  // 15 to 17 move, scale and turn stacked captures, 18 to 20 image overlays.
  kMarquee = 21,
};

}  // namespace vexil_ui::windows::screenshots::editor::canvas
