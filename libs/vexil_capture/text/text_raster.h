// Text rasterising: one or more lines of text drawn into a new premultiplied BGRA bitmap with a
// fixed margin, so text layers and watermarks can be composited onto shots as plain pixels.
// Fonts are found with fontconfig, shaped with HarfBuzz and drawn with FreeType; none of their
// headers leaks out of this module. Safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vexil_capture::text {

// Premultiplied pixels, bytes B, G, R, A, rows from the top packed end to end. Pixels outside
// the glyphs are all zero. Width and height are each 1 to 8192.
struct TextBitmap {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Draws `text` (UTF-8; every line feed starts a new line) in `color` (red in the lowest byte,
// then green, blue, and alpha in the highest byte) at `size` pixels. `font_name` picks the family;
// absent or blank means the system's sans-serif, and so does a family the system does not have.
// `bold` asks for the bold weight of the family.
//
// The bitmap is ceil(widest line + 72) by ceil(sum of line heights + 16) pixels, each kept within
// 1 to 8192; glyphs start 12 pixels from the left and the last line's bottom edge lies 4 pixels
// above the bottom. Empty text, a size that is not a positive finite number, or no usable font
// give nothing. Text that does not fit is cut off at the edges.
std::optional<TextBitmap> rasterize_text_font(std::string_view text, std::uint32_t color, bool bold,
                                              std::optional<std::string_view> font_name,
                                              float size);

// One character's glyph: 8-bit coverage rows from the top, placed `left` pixels right of the pen
// with its bottom row `bottom` pixels above the baseline; the pen then moves by `advance`.
struct GlyphBitmap {
  std::vector<std::uint8_t> coverage;
  int left = 0;
  int bottom = 0;
  int width = 0;
  int height = 0;
  float advance = 0;
};

// The glyph of `cp` at `size` pixels from the family `font_name` (the system's sans-serif when
// blank or missing), or from a font that holds the character when the family does not; the
// family's missing-character glyph when none does. Glyphs are cached. Nothing without fonts.
std::optional<GlyphBitmap> rasterize_glyph(std::uint32_t cp, std::string_view font_name,
                                           float size);

// A rectangle of a bitmap's pixels.
struct InkRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const InkRect&) const = default;
};

// The inked part of a bitmap: the pixels with alpha at least `min_alpha`, with one pixel of margin
// on each side where the bitmap has one. The whole bitmap when no pixel is that opaque.
InkRect ink_rect(const TextBitmap& bitmap, std::uint8_t min_alpha = 13);

}  // namespace vexil_capture::text
