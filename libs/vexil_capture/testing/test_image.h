// Images for recognition tests and benchmarks: a BGRA canvas with text drawn by FreeType in
// DejaVu Sans (fonts-dejavu-core) or WenQuanYi Zen Hei (fonts-wqy-zenhei) and QR codes made by
// ZXing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vexil_capture::testing {

struct Canvas {
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;

  // A canvas filled with `bgra` (blue, green, red, alpha).
  static Canvas filled(uint32_t width, uint32_t height, std::array<uint8_t, 4> bgra);
  void fill_rect(int x, int y, int w, int h, std::array<uint8_t, 4> bgra);
};

// The fonts the fixtures draw with: DejaVu Sans (fonts-dejavu-core) and, for Simplified and
// Traditional Chinese, WenQuanYi Zen Hei (fonts-wqy-zenhei).
enum class TestFont { DejaVuSans, WenQuanYiZenHei };

// Draws `text` (UTF-8) at `px` pixels with its baseline starting at (x, baseline), blending
// `bgra` over the canvas by glyph coverage. Returns the pen's x after the last glyph; aborts the
// test program when the font cannot be loaded.
int draw_text(Canvas& canvas, std::string_view text, int x, int baseline, int px,
              std::array<uint8_t, 4> bgra = {0, 0, 0, 255}, TestFont font = TestFont::DejaVuSans);

// A text-heavy 1920 × 1080 screen: a title bar, a sidebar of one-word labels 34 px apart and two
// columns of 15 px lines 24 px apart, the words picked by a generator started at `seed`.
Canvas text_screen(uint32_t seed = 7);

// Draws a QR code of `text` as black modules on white, `size` pixels square (quiet zone
// included), with its top-left corner at (x, y).
void draw_qr(Canvas& canvas, std::string_view text, int x, int y, int size);

}  // namespace vexil_capture::testing
