#include "vexil_app/shot_annotate/pixel_ops.h"

namespace vexil_app::shot_annotate::pixel_ops {

Canvas make_canvas(std::span<uint8_t> pixels, uint32_t width, uint32_t height) {
  Canvas c;
  c.data = pixels.data();
  c.width = width;
  c.height = height;
  if (width == 0 || height == 0) return c;
  uint64_t stride = uint64_t{width} * 4;
  uint64_t whole = pixels.size() / stride;
  uint64_t tail_cols = (pixels.size() - whole * stride) / 4;
  if (whole >= height) {
    c.rows = height;
    c.last_cols = width;
  } else if (tail_cols > 0) {
    c.rows = static_cast<uint32_t>(whole) + 1;
    c.last_cols = static_cast<uint32_t>(tail_cols);
  } else {
    c.rows = static_cast<uint32_t>(whole);
    c.last_cols = width;
  }
  return c;
}

Range clip_range(double lo, double hi, uint32_t limit) {
  if (std::isnan(lo) || std::isnan(hi)) return {};
  double l = std::floor(lo), h = std::ceil(hi);
  Range r;
  r.begin = l <= 0 ? 0 : (l >= limit ? limit : static_cast<uint32_t>(l));
  r.end = h <= 0 ? 0 : (h >= limit ? limit : static_cast<uint32_t>(h));
  if (r.end < r.begin) r.end = r.begin;
  return r;
}

}  // namespace vexil_app::shot_annotate::pixel_ops
