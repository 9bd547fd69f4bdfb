// The text bitmaps of the raster primitives: premultiplied BGRA bitmaps drawn at a whole-pixel
// position, and the trimming of a bitmap to its ink.
#include <cmath>
#include <cstring>

#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/shot_annotate/raster_primitives.h"

namespace vexil_app::shot_annotate {

using pixel_ops::Canvas;

void blit_premultiplied(std::span<uint8_t> px, uint32_t width, uint32_t height,
                        std::span<const uint8_t> bitmap, uint32_t bitmap_width,
                        uint32_t bitmap_height, float x, float y, float opacity) {
  if (bitmap_width == 0 || bitmap_height == 0 ||
      !bgra::holds(bitmap.size(), bitmap_width, bitmap_height) || !std::isfinite(x) ||
      !std::isfinite(y)) {
    return;
  }
  const double ox = std::round(double{x}), oy = std::round(double{y});  // half away from zero
  Canvas cv = pixel_ops::make_canvas(px, width, height);
  const auto cols = pixel_ops::clip_range(ox, ox + bitmap_width, width);
  const auto rows = pixel_ops::clip_range(oy, oy + bitmap_height, cv.rows);
  const float o = opacity;
  for (uint32_t yy = rows.begin; yy < rows.end; ++yy) {
    const size_t by = static_cast<size_t>(static_cast<double>(yy) - oy);
    const uint32_t x1 = std::min(cols.end, cv.cols(yy));
    for (uint32_t xx = cols.begin; xx < x1; ++xx) {
      const size_t bx = static_cast<size_t>(static_cast<double>(xx) - ox);
      const uint8_t* s = bitmap.data() + (by * bitmap_width + bx) * 4;
      const float m = o * static_cast<float>(s[3]) / 255.0f;
      if (!(m > 0.0f)) continue;
      uint8_t* d = cv.at(xx, yy);
      for (int k = 0; k < 3; ++k) d[k] = pixel_ops::trunc_cap(o * s[k] + (1.0f - m) * d[k]);
      d[3] = 255;
    }
  }
}

vexil_capture::text::TextBitmap trim_text_bitmap(const vexil_capture::text::TextBitmap& bitmap) {
  namespace tr = vexil_capture::text;
  if (bitmap.width == 0 || bitmap.height == 0 ||
      !bgra::holds(bitmap.pixels.size(), bitmap.width, bitmap.height)) {
    return bitmap;
  }
  const tr::InkRect ink = tr::ink_rect(bitmap, 13);
  if (ink.width == bitmap.width && ink.height == bitmap.height) return bitmap;
  tr::TextBitmap out;
  out.width = ink.width;
  out.height = ink.height;
  out.pixels.resize(size_t{ink.width} * ink.height * 4);
  for (uint32_t y = 0; y < ink.height; ++y) {
    std::memcpy(out.pixels.data() + size_t{y} * ink.width * 4,
                bitmap.pixels.data() + (size_t{ink.y + y} * bitmap.width + ink.x) * 4,
                size_t{ink.width} * 4);
  }
  return out;
}

}  // namespace vexil_app::shot_annotate
