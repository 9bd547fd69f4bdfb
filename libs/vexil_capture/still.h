// Still capture: one image of a display, a window or an area of the screen as tightly packed BGRA
// pixels, with the rectangle it covers in global points. Blocking; callable from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "vexil_capture/content.h"
#include "vexil_capture/target.h"

namespace vexil_capture {

struct StillImage {
  std::vector<uint8_t> pixels;  // BGRA, stride = width × 4, alpha 255
  Rect rect;                    // the captured rectangle in global points
  uint32_t width = 0;           // pixel size; width ÷ rect.width is the display's scale
  uint32_t height = 0;
};

vexil_core::Result<StillImage, CaptureError> capture_still(CaptureBackend backend,
                                                           const CaptureTarget& target,
                                                           const CaptureFilterOptions& options);
// As above, writing the pixels into `reuse`: the buffer of an earlier still the caller no longer
// needs. A caller that captures again and again at one size passes its last buffer back, so the
// capture neither allocates nor clears memory.
vexil_core::Result<StillImage, CaptureError> capture_still(CaptureBackend backend,
                                                           const CaptureTarget& target,
                                                           const CaptureFilterOptions& options,
                                                           std::vector<uint8_t> reuse);
// On default_backend().
vexil_core::Result<StillImage, CaptureError> capture_still(
    const CaptureTarget& target, const CaptureFilterOptions& options = {});
vexil_core::Result<StillImage, CaptureError> capture_still(const CaptureTarget& target,
                                                           const CaptureFilterOptions& options,
                                                           std::vector<uint8_t> reuse);

// The whole pixel edge nearest `v` pixels, a half going down: where an edge given in points lands
// at a fractional scale (at 1.5 an area of 267 points from 200 takes pixels 300 to 700, the 400
// the user dragged over, not a column of the neighbour), with room for the float error of points
// that came from whole pixels.
double pixel_edge(double v);

// The pixel rectangle of an area inside the full image of its display: `image_width` ×
// `image_height` pixels showing `display` (global points); `area` is the plan's rectangle.
// Each edge goes to its nearest whole pixel (`pixel_edge`), clamped to the image; none when the
// crop is smaller than 2 × 2 pixels.
std::optional<PixelRect> area_crop(uint32_t image_width, uint32_t image_height, const Rect& display,
                                   const Rect& area);

}  // namespace vexil_capture
