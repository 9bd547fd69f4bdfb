// Feeds arbitrary bytes to the picture decoder (PNG, JPEG, GIF, WebP, TIFF by their first bytes).
// A picture that decodes must have the size it claims and be within the pixel limit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace overlay = vexil_app::shot_image_overlay;
  auto image = overlay::decode_image_bgra(std::span(data, size));
  if (image.ok()) {
    const uint64_t pixels = uint64_t{image->width} * image->height;
    if (pixels == 0 || pixels > overlay::kMaxDecodePixels || image->pixels.size() != pixels * 4)
      __builtin_trap();
  }
  return 0;
}
