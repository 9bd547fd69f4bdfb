// Pieces shared by the sources of the layer rasteriser.
#pragma once

#include <cstdint>
#include <span>

#include "vexil_app/overlay/overlay.h"
#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_app/shot_annotate/raster_primitives.h"

namespace vexil_app::shot_annotate::layer_raster {

// The layer's colour as bytes; transparent draws black.
Rgb rgb_of(overlay::OverlayColor c);

// Half away from zero, then the integer part, saturated.
int round_to_int(float v);
// The integer part, saturated.
int int_part(float v);

struct Target {
  std::span<uint8_t> px;
  uint32_t w, h;
};

void draw_text(const Target& t, const overlay::OverlayLayer& layer, const DrawScales& sc);
void draw_step(const Target& t, const overlay::OverlayLayer& layer, const DrawScales& sc);
void draw_highlighter(const Target& t, const overlay::OverlayLayer& layer);
void draw_magnifier(const Target& t, const overlay::OverlayLayer& layer);

}  // namespace vexil_app::shot_annotate::layer_raster
