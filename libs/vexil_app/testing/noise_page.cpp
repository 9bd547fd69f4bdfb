#include "vexil_app/testing/noise_page.h"

#include <algorithm>

namespace vexil_app::testing {

namespace {

constexpr uint32_t kCell = 8;

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// The value of one channel at a grid point.
uint32_t lattice(uint64_t seed, uint64_t gx, uint64_t gy, uint64_t channel) {
  return static_cast<uint32_t>(mix(seed * 0x100000001b3ull ^ mix(gx ^ mix(gy ^ (channel << 40)))) &
                               0xff);
}

}  // namespace

std::vector<uint8_t> noise_page(uint32_t width, uint32_t height, uint64_t seed) {
  std::vector<uint8_t> out(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t gy = y / kCell, fy = y % kCell;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t gx = x / kCell, fx = x % kCell;
      uint8_t* p = out.data() + (size_t{y} * width + x) * 4;
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t v00 = lattice(seed, gx, gy, c), v10 = lattice(seed, gx + 1, gy, c);
        const uint32_t v01 = lattice(seed, gx, gy + 1, c), v11 = lattice(seed, gx + 1, gy + 1, c);
        const uint32_t top = v00 * (kCell - fx) + v10 * fx, bottom = v01 * (kCell - fx) + v11 * fx;
        p[c] = static_cast<uint8_t>((top * (kCell - fy) + bottom * fy) / (kCell * kCell));
      }
      p[3] = 255;
    }
  }
  return out;
}

std::vector<uint8_t> rows_of(std::span<const uint8_t> image, uint32_t width, uint32_t first,
                             uint32_t count) {
  const size_t row = size_t{width} * 4;
  return {image.begin() + ptrdiff_t(first * row), image.begin() + ptrdiff_t((first + count) * row)};
}

std::vector<uint8_t> columns_of(std::span<const uint8_t> image, uint32_t width, uint32_t height,
                                uint32_t first, uint32_t count) {
  std::vector<uint8_t> out;
  out.reserve(size_t{count} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    auto from = image.begin() + ptrdiff_t((size_t{y} * width + first) * 4);
    out.insert(out.end(), from, from + ptrdiff_t(count) * 4);
  }
  return out;
}

std::vector<uint8_t> stacked(std::span<const uint8_t> top, std::span<const uint8_t> bottom) {
  std::vector<uint8_t> out(top.begin(), top.end());
  out.insert(out.end(), bottom.begin(), bottom.end());
  return out;
}

}  // namespace vexil_app::testing
