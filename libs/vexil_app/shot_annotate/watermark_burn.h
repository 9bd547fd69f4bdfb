// The visible watermark of finished shots: the watermark text rendered once, turned, and tiled
// over the shot or placed in one corner; with the digital option the text goes into the
// invisible watermark instead.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_annotate/raster_primitives.h"
#include "vexil_app/shot_watermark/shot_watermark.h"

namespace vexil_app::shot_annotate {

// A text bitmap turned about its centre. `offset` is the origin of the turned rectangle's
// bounding box in the unturned bitmap's coordinates, `pivot` the unturned bitmap's centre.
struct TurnedBitmap {
  bgra::Image image;
  PixelPoint offset;
  PixelPoint pivot;
  float angle = 0;  // radians
  bool turned = false;
};

// How a watermark is drawn on a width x height shot: its settings clamped to their ranges.
struct WatermarkLayout {
  float font_px = 10;        // max(min(W, H), 1) x (0.016 + 0.1 size), within 10..280
  float opacity = 0.22f;     // within 0.05..1
  float angle_rad = 0;       // within -60..60 degrees
  float spacing = 0.55f;     // within 0..1
  float corner_margin = 16;  // distance of a corner anchor from the edges
};
WatermarkLayout watermark_layout(uint32_t width, uint32_t height,
                                 const shot_watermark::ShotWatermark& watermark);

// The bitmap turned by `angle` radians about its centre (nearest pixel, pixels under alpha 8
// dropped); below 0.008 radians it is kept as it is.
TurnedBitmap rotate_watermark_bitmap(const bgra::Image& bitmap, float angle);

// Where a point of the unturned bitmap lies in the turned one.
PixelPoint watermark_corner_point(const TurnedBitmap& bitmap, PixelPoint point);

// Tiles the turned bitmap over the image on a grid centred on it (at most 2500 tiles); tw and th
// are the text's size before turning.
void tile_watermark(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                    const TurnedBitmap& bitmap, float tw, float th, float opacity, float spacing);

// Draws the watermark, or embeds its text invisibly when `digital` is set. Nothing for an empty
// image, a short buffer or a blank text.
void burn_watermark(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                    const shot_watermark::ShotWatermark& watermark);

}  // namespace vexil_app::shot_annotate
