// Text bands: the rectangle of the line of text around a point of a shot, found from BGRA pixels
// alone, so the highlighter can snap to the line under the pointer; plus merging two bands of one
// line and turning a band and a dragged span into a rectangle in canvas fractions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vexil_app::text_band {

// A rectangle of pixels, y growing downwards.
struct Band {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Band&) const = default;
};

// Left, top, right and bottom as fractions of the canvas.
struct FracRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

// Empty columns the edge walk tolerates: a wide run of ink joins the line only after a gap of at
// most `join`; more than `end` empty columns end the line, or more than `end_after_glyph` right
// after a glyph-sized run.
struct GapTolerances {
  std::int64_t join = 0;
  std::int64_t end = 0;
  std::int64_t end_after_glyph = 0;
};

// The band of the text line through (x, y) of a BGRA image `width` x `height`, or nothing when
// there is no line of text there (or the image is too small, the buffer too short, the point
// outside).
std::optional<Band> detect_text_band(std::span<const std::uint8_t> bgra, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t x, std::uint32_t y);

// Ink pixels against background luminance `bg` in columns x0..x1 and rows y0..y1 (inclusive,
// in either order, clipped to the image).
std::uint64_t ink_in_rect(std::span<const std::uint8_t> bgra, std::uint32_t width,
                          std::uint32_t height, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                          std::int64_t y1, int bg);

// The union of two bands of one line: their vertical overlap must be at least half the smaller
// height.
std::optional<Band> union_same_line(const Band& a, const Band& b);

// The part of `band` between the horizontal positions `a` and `b` (fractions of the canvas),
// at least 0.36 line heights wide, as fractions of a `width` x `height` canvas.
FracRect glim_span_to_band(const Band& band, std::uint32_t width, std::uint32_t height, float a,
                           float b);

}  // namespace vexil_app::text_band
