// The layer rasteriser: draws annotation layers into a BGRA image at any output scale. Shapes,
// arrows, pen strokes, mosaic and blur patches are drawn in layer_raster.cpp, text with its
// bubble and step markers in layer_raster_text.cpp, the highlighter and the magnifier in
// layer_raster_marks.cpp. Spotlight layers are left to the burn-in, which dims around them first.
#pragma once

#include <cstdint>
#include <span>

#include "vexil_app/overlay/overlay.h"
#include "vexil_app/shot_annotate/shot_annotate.h"

namespace vexil_app::shot_annotate {

// The scales of a drawing: output scale s = output width / max(layout width, 1), interface scale
// k = clamp(max(min(layout width, layout height), 1) / 1080, 0.75, 4) and sk = s k. Text sizes,
// bubble radii, mosaic cells and blur radii grow with them; stroke widths do not.
struct DrawScales {
  float s = 1, k = 1, sk = 1;
};
DrawScales draw_scales(float layout_width, float layout_height, float output_width);

// Draws the layers into the image in list order (later layers over earlier ones). The layout
// width and height are the canvas size the layers were made on; the output width is the width of
// the image they are drawn into. Nothing happens for an empty image, a buffer shorter than
// width x height x 4 or an empty list.
void composite_layers_scaled(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                             std::span<const ShotLayer> layers, float layout_width,
                             float layout_height, float output_width);

// Draws one layer of kind `mode` as the layer rasteriser does, skipping what it skips: disabled
// layers, spotlights (mode highlight, or a highlighter in the spotlight style) and transparent
// layers other than text, mosaic, blur and magnifier. The layer is read through a clamped copy.
void draw_layer(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                overlay::OverlayMode mode, const overlay::OverlayLayer& layer,
                const DrawScales& scales);

}  // namespace vexil_app::shot_annotate
