#include "vexil_app/shot_transform.h"

#include <cstring>
#include <utility>

namespace vexil_app::shot_transform {

namespace {

bool quarter_turn(uint16_t r) { return r == 90 || r == 180 || r == 270; }

}  // namespace

bool ShotTransform::is_identity() const { return !quarter_turn(rotate) && !flip_h && !flip_v; }

vexil_core::Result<bgra::Image, bgra::AllocError> ShotTransform::apply_bgra(
    std::vector<uint8_t> pixels, uint32_t width, uint32_t height) const {
  if (is_identity()) {
    return bgra::Image{std::move(pixels), width > 0 ? width : 1, height > 0 ? height : 1};
  }
  const uint16_t turn = quarter_turn(rotate) ? rotate : 0;
  if (width == 0 || height == 0) return bgra::Image{{}, width, height};
  if (!bgra::holds(pixels.size(), width, height)) {
    return bgra::Image{std::move(pixels), width, height};
  }
  const bool swap = turn == 90 || turn == 270;
  const uint32_t out_w = swap ? height : width;
  const uint32_t out_h = swap ? width : height;
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> out, bgra::allocate(out_w, out_h));

  // One pass: each source pixel goes straight to where the flips and the turn put it.
  const uint8_t* src = pixels.data();
  uint8_t* dst = out.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t fy = flip_v ? height - 1 - y : y;
    const uint8_t* row = src + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t fx = flip_h ? width - 1 - x : x;
      uint32_t tx = fx, ty = fy;
      switch (turn) {
        case 90:
          tx = height - 1 - fy;
          ty = fx;
          break;
        case 180:
          tx = width - 1 - fx;
          ty = height - 1 - fy;
          break;
        case 270:
          tx = fy;
          ty = width - 1 - fx;
          break;
        default:
          break;
      }
      std::memcpy(dst + (size_t{ty} * out_w + tx) * 4, row + size_t{x} * 4, 4);
    }
  }
  return bgra::Image{std::move(out), out_w, out_h};
}

}  // namespace vexil_app::shot_transform
