// Filters that rewrite a rectangle of a BGRA image in place: the box blur of blur patches and of
// the spotlight, the mean colour of a rectangle, the five cell mosaics (the dots on their cells'
// lightened means, nothing of the picture between them), the row wash of a hidden text line and
// the tile shuffle of secure blurs. They change blue, green and red only (the dots mosaic also
// sets alpha where it paints) and never touch a pixel outside the region, except the dots, which
// may overhang it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vexil_app/overlay/geometry.h"

namespace vexil_app::shot_annotate {

// A rectangle in image pixels: top-left corner and size.
using PixelBox = overlay::OverlayRect;

// Two rounds of a horizontal then a vertical box blur of `radius` over the region; the window
// shrinks at the region's edges. Cost per round does not depend on the radius.
void box_blur_region(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t radius,
                     const PixelBox& box);

// Mean (B, G, R) of columns x0..x1 and rows y0..y1 (ends exclusive), truncated; black for an
// empty range.
std::array<uint8_t, 3> region_average(std::span<const uint8_t> pixels, uint32_t width,
                                      uint32_t height, uint32_t x0, uint32_t x1, uint32_t y0,
                                      uint32_t y1);

void mosaic_classic(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                    const PixelBox& box);
void mosaic_dots(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                 const PixelBox& box);
void mosaic_stripes(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                    const PixelBox& box);
void mosaic_frost(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                  const PixelBox& box);
void mosaic_brick(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                  const PixelBox& box);

// Makes a line of text unreadable in its shape as well as its letters: every row of the region
// becomes its own mean, so no word or gap stays where it was, then each cell of side `cell`
// (laid from the region's corner, as the mosaics lay theirs) is shifted lighter or darker by
// `cell_hash`, so the cell mosaics drawn over it still look like tiles.
void wash_rows(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
               const PixelBox& box);

// Swaps square tiles of the region with partners chosen by `cell_hash`, all four bytes.
void shuffle_tiles(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t tile,
                   const PixelBox& box);

// The fixed hash of a cell's row and column shared by the frost mosaic and the tile shuffle.
uint32_t cell_hash(uint32_t row, uint32_t col);

}  // namespace vexil_app::shot_annotate
