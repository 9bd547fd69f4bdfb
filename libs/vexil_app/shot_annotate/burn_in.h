// The burn-in of a finished shot: spotlight layers dim and blur everything outside their shapes,
// then every other layer is drawn by the layer rasteriser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_annotate {

// The blurred copy of the last image a spotlight was drawn over, kept by the caller between
// calls so that redrawing the same shot blurs it once. It is reused only for the same buffer
// (address and length) with the same content, size and radius.
struct BlurCache {
  std::vector<uint8_t> blurred;
  const uint8_t* source = nullptr;
  size_t source_len = 0;
  uint64_t source_hash = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t radius = 0;
  bool valid = false;
};

// A new image: the input dimmed and blurred around the spotlight layers (if any), with every
// layer drawn over it at the given scales. An empty image or a short buffer gives a copy of the
// input. Fails only when a canvas cannot be allocated.
vexil_core::Result<std::vector<uint8_t>, bgra::AllocError> burn_in_scaled(
    std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
    std::span<const ShotLayer> layers, BlurCache& cache, float layout_width, float layout_height,
    float output_width);

// `burn_in_scaled` into `pixels` itself (width x height x 4 bytes): the layers are drawn in place
// unless one is a spotlight, which dims and blurs the whole picture from a copy. False only when
// that copy cannot be allocated (`pixels` unchanged). A short buffer is left as it is.
bool burn_in_place(std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                   std::span<const ShotLayer> layers, BlurCache& cache, float layout_width,
                   float layout_height, float output_width);

}  // namespace vexil_app::shot_annotate
