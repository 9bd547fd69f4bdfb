#include "vexil_ui/windows/screenshots/editor/picture/fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"

namespace vexil_ui::windows::screenshots::editor::picture {

namespace {

uint32_t scaled_side(uint32_t side, float scale) {
  // std::round rounds halves away from zero.
  return std::max<uint32_t>(1, static_cast<uint32_t>(std::round(float(side) * scale)));
}

// A too-short buffer: each destination pixel takes its nearest source pixel while that lies
// wholly inside the buffer.
vexil_app::bgra::Image nearest(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                               FitSize to) {
  vexil_app::bgra::Image out{std::vector<uint8_t>(std::size_t{to.width} * to.height * 4), to.width,
                             to.height};
  for (uint32_t y = 0; y < to.height; ++y) {
    const uint64_t sy = uint64_t{y} * height / to.height;
    for (uint32_t x = 0; x < to.width; ++x) {
      const uint64_t sx = uint64_t{x} * width / to.width;
      const uint64_t at = (sy * width + sx) * 4;
      if (at + 4 > pixels.size()) continue;
      std::copy_n(pixels.data() + at, 4, &out.pixels[(std::size_t{y} * to.width + x) * 4]);
    }
  }
  return out;
}

}  // namespace

FitSize fitted_size(uint32_t width, uint32_t height, uint32_t max_width, uint32_t max_height) {
  if (width == 0 || height == 0) return {width, height};
  const uint32_t widest = std::max<uint32_t>(max_width, 1);
  const uint32_t tallest = std::max<uint32_t>(max_height, 1);
  if (height <= tallest && width <= widest) return {width, height};
  const float scale = std::min(float(widest) / float(width), float(tallest) / float(height));
  return {scaled_side(width, scale), scaled_side(height, scale)};
}

vexil_app::bgra::Image fit_bgra_within(std::span<const uint8_t> pixels, uint32_t width,
                                       uint32_t height, uint32_t max_width, uint32_t max_height) {
  const FitSize to = fitted_size(width, height, max_width, max_height);
  if (to.width == width && to.height == height)
    return {std::vector<uint8_t>(pixels.begin(), pixels.end()), width, height};
  if (pixels.size() < uint64_t{width} * height * 4) return nearest(pixels, width, height, to);
  auto scaled = vexil_app::screenshot::resample_bgra(pixels, width, height, to.width, to.height);
  return {std::move(scaled.pixels), scaled.width, scaled.height};
}

}  // namespace vexil_ui::windows::screenshots::editor::picture
