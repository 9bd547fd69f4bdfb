// Several captures on one canvas: their placement (stacking, bounds, snapping while dragging),
// their composition into the base image, cropping and removing a band across them, and the
// operations that move, scale, turn or re-anchor annotation layers in canvas pixels so that they
// follow the captures. Canvas coordinates are pixels, y downwards; angles are degrees, positive
// turning clockwise on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_canvas {

// One placed capture. Its displayed size is max(scale, 0.05) times its pixel size (at least 1
// pixel a side); it counts as turned when `rotation` is finite and at least 0.01 in magnitude,
// and its box is then the bounding box of the displayed rectangle turned about its centre.
struct ShotCapture {
  std::shared_ptr<const std::vector<uint8_t>> image;  // BGRA, shared between editor states
  screenshot::CaptureRect rect;                       // the captured area on screen, points
  uint32_t id = 0;                                    // unique within the canvas
  uint32_t width = 0;
  uint32_t height = 0;
  float x = 0;  // top-left corner of the unturned displayed rectangle
  float y = 0;
  float scale = 1;
  float rotation = 0;
  bool locked = false;
};

struct CanvasRect {
  float x = 0, y = 0, width = 0, height = 0;
};

struct CanvasPoint {
  float x = 0, y = 0;
};

// The lines a dragged capture snapped to.
struct SnapGuide {
  bool snapped_x = false;
  float x = 0;  // canvas x of the vertical line
  bool snapped_y = false;
  float y = 0;  // canvas y of the horizontal line
};

struct SnapResult {
  float x = 0, y = 0;
  std::optional<SnapGuide> guide;  // present when either axis snapped
};

// The displayed rectangle (unturned) and the box of a capture.
CanvasRect displayed_rect(const ShotCapture& capture);
CanvasRect capture_box(const ShotCapture& capture);

// Where a new capture goes: (0, 0) on an empty canvas, else x 0 and max(gap, 0) below the lowest
// box.
CanvasPoint append_below(std::span<const ShotCapture> captures, float gap);

// The union of all boxes, each side at least 1; (0, 0, 1, 1) without captures.
CanvasRect captures_bounds(std::span<const ShotCapture> captures);

// Whether the layer's centre (in a W x H canvas) lies on the capture, edges included.
bool layer_on_capture(const overlay::OverlayLayer& layer, const ShotCapture& capture, float W,
                      float H);

// The position of capture `index` dragged to (x, y), snapped within `snap` pixels (at least 1)
// to the edges and centres of the other boxes and to 0. An index past the end gives (x, y).
SnapResult glim_capture_move(std::span<const ShotCapture> captures, size_t index, float x, float y,
                             float snap);

// The captures composed in list order onto a transparent canvas of width x height (each at least
// 1), with soft shadows around each box when asked. Fails only when the canvas cannot be had.
vexil_core::Result<bgra::Image, bgra::AllocError> composite_captures(
    std::span<const ShotCapture> captures, uint32_t width, uint32_t height, bool shadows);

// Keeps what lies in the rectangle (width and height at least 1), moved so that the rectangle's
// corner is the origin; a turned capture is redrawn unturned. The pieces are locked. Fails only
// when the canvas for a turned capture cannot be had; the list is then unchanged.
vexil_core::Result<void, bgra::AllocError> crop_captures(std::vector<ShotCapture>& captures,
                                                         float x, float y, float width,
                                                         float height);

// Removes the band between heights a and b (in either order) and moves what lies below it up.
// A capture across the band is cut in two locked pieces (the lower with a new id); a turned one
// is kept whole and locked.
void slice_captures(std::vector<ShotCapture>& captures, float a, float b);

// Layer operations in canvas pixels of a W x H canvas (each at least 1); indexes past the end
// of the list are skipped; values that are not finite change nothing.
void translate_layers_px(shot_annotate::LayerList& layers, std::span<const size_t> indexes,
                         float dx, float dy, float W, float H);
// Scales by factor (held within 0.05..8) about the pivot: positions, size, text size, stroke.
void scale_layers_around_px(shot_annotate::LayerList& layers, std::span<const size_t> indexes,
                            float pivot_x, float pivot_y, float factor, float W, float H);
// Turns positions about the pivot and adds the angle to each layer's rotation (kept in
// -180..180).
void rotate_layers_around_px(shot_annotate::LayerList& layers, std::span<const size_t> indexes,
                             float pivot_x, float pivot_y, float degrees, float W, float H);
// A copy of the layers for a canvas of W1 x H1 whose origin lies at (ox, oy) of the old W0 x H0
// canvas: each layer keeps its pixel position and size.
shot_annotate::LayerList remap_layers_keep_pixels(const shot_annotate::LayerList& layers, float W0,
                                                  float H0, float W1, float H1, float ox, float oy);

}  // namespace vexil_app::shot_canvas
