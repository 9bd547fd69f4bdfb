// What a pointer drag on the editor's canvas is doing (`AnnotateDrag::kind`), in one list for
// every part that starts or follows one: drawing, moving, strokes, the crop rectangle and the cut
// band, arrow ends and bends, resizing and turning layers, steps, a text bubble's tail, the select
// tool's marquee, and moving, scaling and turning stacked captures and reference pictures.
#pragma once

#include <cstdint>

namespace vexil_ui::windows::screenshots::editor {

enum class DragKind : uint8_t {
  kNewShape,
  kLayerMove,
  kStroke,
  kNewCrop,
  kCropHandle,
  kCropMove,
  kNewSlice,
  kSliceEdge,
  kSliceMove,
  kArrowHandle,
  kArrowBody,
  kLayerResize,
  kLayerRotate,
  kStepDrag,
  kTextTail,
  kMarquee,
  kCaptureMove,
  kCaptureHandle,
  kCaptureRotate,
  kOverlayMove,
  kOverlayResize,
  kOverlayRotate,
};
using enum DragKind;

// A drag of a stacked capture: move, scale or turn.
constexpr bool capture_drag(DragKind kind) {
  return kind == kCaptureMove || kind == kCaptureHandle || kind == kCaptureRotate;
}
// A drag of a reference picture: move, scale or turn.
constexpr bool overlay_drag(DragKind kind) {
  return kind == kOverlayMove || kind == kOverlayResize || kind == kOverlayRotate;
}

}  // namespace vexil_ui::windows::screenshots::editor
