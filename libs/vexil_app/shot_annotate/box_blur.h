// The two passes of box_blur_region (region_filters.h), each over every line of the region in
// one direction: a line's pixels become the truncated means of their windows of 2r + 1 pixels,
// which shrink at the region's edges.
#pragma once

#include <cstdint>

#include "vexil_app/shot_annotate/pixel_ops.h"

namespace vexil_app::shot_annotate::box_blur {

void horizontal_pass(const pixel_ops::Canvas& c, const pixel_ops::Region& g, uint32_t r);
void vertical_pass(const pixel_ops::Canvas& c, const pixel_ops::Region& g, uint32_t r);

}  // namespace vexil_app::shot_annotate::box_blur
