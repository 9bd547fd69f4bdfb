// The layer rasteriser's text layers and step markers.
#include "vexil_app/shot_annotate/layer_raster_internal.h"

namespace vexil_app::shot_annotate::layer_raster {

void draw_text(const Target&, const overlay::OverlayLayer&, const DrawScales&) {}
void draw_step(const Target&, const overlay::OverlayLayer&, const DrawScales&) {}

}  // namespace vexil_app::shot_annotate::layer_raster
