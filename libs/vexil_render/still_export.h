// One finished still: the screen composed over its background by the compositor. Outputs and
// screens taller than the texture limit are rendered in bands of at most 8192 rows, each with its
// own engine, and stitched; widths above the limit are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexil_core/result.h"
#include "vexil_render/uniforms.h"

namespace vexil_render::still_export {

constexpr uint32_t TEXTURE_LIMIT = 16384;
constexpr uint32_t BAND_ROWS = 8192;

struct StillRequest {
  std::span<const uint8_t> screen;                     // BGRA, rows of screen_width * 4 bytes
  std::optional<std::span<const uint8_t>> background;  // RGBA
  uint32_t background_width = 0;
  uint32_t background_height = 0;
  Uniforms uniforms;  // in output pixels of the whole image
  uint32_t out_width = 0;
  uint32_t out_height = 0;
  uint32_t screen_width = 0;
  uint32_t screen_height = 0;
};

// The screen rows a band of output rows y0..y0+h shows when the screen is taller than the limit
// (card `video_rect` showing `crop_uv` of the screen): rows s..e are shown, rows first..end (one
// more on each side for filtering) are uploaded. `empty` when the card does not reach the band.
struct BandSlice {
  bool empty = true;
  uint32_t first = 0, end = 0;  // uploaded, end exclusive
  uint32_t s = 0, e = 0;        // shown, e exclusive
};
BandSlice plan_band_slice(Float4 video_rect, Float4 crop_uv, uint32_t screen_width,
                          uint32_t screen_height, uint32_t y0, uint32_t h);

// Starts the GL device stills are rendered on, once per process (later calls answer at once);
// false without one. Loading the driver holds the dynamic loader's lock for a tenth of a second
// and more, and any thread starting a thread meanwhile waits for it: a window about to paint
// starts the device first, on a worker. Blocking.
bool start_device();
// Whether start_device has finished.
bool device_started();

// BGRA bytes of out_width * out_height * 4, or an error text. Runs on the caller's thread.
vexil_core::Result<std::vector<uint8_t>, std::string> try_still_pixels(const StillRequest& request);

}  // namespace vexil_render::still_export
