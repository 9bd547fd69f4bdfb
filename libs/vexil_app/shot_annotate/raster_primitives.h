// Drawing operations of the annotation rasteriser on BGRA images: anti-aliased discs, capsules,
// ellipses and rings, rounded rectangles and their outlines, polygons, polylines (solid, dotted,
// dashed), the shortening of a polyline, and premultiplied text bitmaps with their trimming.
//
// Every operation takes the image first (bytes, width, height) and draws in place, visiting only
// its bounding box clipped to the image; pixels whose bytes lie outside the buffer are skipped.
// Coverage is analytic at pixel centres (col + 0.5, row + 0.5), from signed distances. A colour
// blends with strength a = clamp(opacity x coverage, 0, 1), normal (a c + (1 - a) d) or multiply
// ((1 - a) d + a (c / 255) d), truncated and capped at 255, and the pixel's alpha becomes 255;
// pixels of coverage 0 are not touched. Angles are degrees, clockwise on screen, applied about the
// shape's centre when finite and at least 0.01 in magnitude.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/shot_annotate/region_filters.h"
#include "vexil_capture/text/text_raster.h"

namespace vexil_app::shot_annotate {

// The red, green and blue bytes of a drawing colour.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// A point in image pixels.
using PixelPoint = overlay::OverlayPoint;

// p turned by `angle` degrees (clockwise on screen) about `centre`; unchanged when the angle is
// not finite or below 0.01 in magnitude.
PixelPoint turn_about(PixelPoint p, PixelPoint centre, float angle);

// Columns x0..x1 and rows y0..y1 to visit, end bounds exclusive.
struct PixelBounds {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const PixelBounds&, const PixelBounds&) = default;
};

// The box (turned by `angle` about its centre) grown by `margin`, floored and ceiled, clipped to
// the image.
PixelBounds rotated_pixel_bounds(uint32_t width, uint32_t height, const PixelBox& box, float margin,
                                 float angle);

// Filled disc; a radius below 0.5 draws as 0.5.
void fill_disc(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c, PixelPoint centre,
               float radius, float opacity);

// Segment with round caps of half-width `half_width` (at least 0.5); a zero-length segment is a
// disc around its first end.
void stroke_capsule(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c, bool multiply,
                    PixelPoint p0, PixelPoint p1, float half_width, float opacity);

// Filled ellipse inscribed in the box.
void fill_ellipse(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                  const PixelBox& box, float opacity, float angle);

// Ring of width max(stroke, 1) centred on the ellipse of the box.
void stroke_ellipse(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                    const PixelBox& box, float stroke, float opacity, float angle);

// Filled rectangle with corner radius corner x min(w, h) (sharp when that is 0.25 px or less).
void fill_round_rect(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c, bool multiply,
                     const PixelBox& box, float corner, float opacity, float angle);

// Rectangle outline of stroke width `stroke`: dashed styles along round_rect_outline (centred on
// the box's edge), solid as stroke_round_rect_solid (inside the box).
void stroke_round_rect(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                       overlay::OverlayStrokeStyle style, const PixelBox& box, float stroke,
                       float opacity, float corner, float angle);

// A solid rectangle outline inside the box: a distance-field ring when rounded or turned,
// otherwise four bands whose corner squares blend twice.
void stroke_round_rect_solid(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                             const PixelBox& box, float stroke, float opacity, float corner,
                             float angle);

// The closed outline along which a dashed rectangle outline is stroked.
std::vector<PixelPoint> round_rect_outline(const PixelBox& box, float corner, float angle);

// Even-odd fill of the polygon, without anti-aliasing; fewer than three points draw nothing.
void fill_polygon(std::span<uint8_t> px, uint32_t width, uint32_t height,
                  std::span<const PixelPoint> points, Rgb c, float opacity);

// Polyline of stroke width `stroke` in a dash style; fewer than two points draw nothing.
void stroke_polyline(std::span<uint8_t> px, uint32_t width, uint32_t height,
                     std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                     float opacity, overlay::OverlayStrokeStyle style);

// Solid polyline through a coverage mask, so joints and overlaps blend once.
void stroke_polyline_solid(std::span<uint8_t> px, uint32_t width, uint32_t height,
                           std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                           float opacity);

// Dotted polyline: discs along the path in whole-pixel steps where the dot pattern is on.
void stroke_polyline_dotted(std::span<uint8_t> px, uint32_t width, uint32_t height,
                            std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                            float opacity);

// Dashed polyline: each dash of `runs` drawn on its own as a capsule.
void stroke_polyline_runs(std::span<uint8_t> px, uint32_t width, uint32_t height,
                          std::span<const PixelPoint> points, bool closed, Rgb c, float stroke,
                          float opacity, std::span<const overlay::DashRun> runs);

// One arrow head with its tip at `tip`, pointing along the unit direction `dir`, of length
// `head_length`; open and stick heads are capsules of half-width `half_width`.
void draw_arrow_head(std::span<uint8_t> px, uint32_t width, uint32_t height, Rgb c,
                     overlay::OverlayArrowHead head, PixelPoint tip, PixelPoint dir,
                     float head_length, float half_width, float opacity);

// The polyline shortened by `length` at its end; the first point alone when less than 0.25 px
// would remain.
std::vector<PixelPoint> trim_polyline_end(std::span<const PixelPoint> points, float length);

// Draws a premultiplied BGRA bitmap with its top-left pixel at (round(x), round(y)).
void blit_premultiplied(std::span<uint8_t> px, uint32_t width, uint32_t height,
                        std::span<const uint8_t> bitmap, uint32_t bitmap_width,
                        uint32_t bitmap_height, float x, float y, float opacity);

// The bitmap cropped to its ink (alpha at least 13) with one pixel of margin where it has one;
// unchanged when it has no ink.
vexil_capture::text::TextBitmap trim_text_bitmap(const vexil_capture::text::TextBitmap& bitmap);

}  // namespace vexil_app::shot_annotate
