#include "vexil_app/shot_annotate/region_filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexil_app/shot_annotate/pixel_ops.h"

namespace vexil_app::shot_annotate {

using pixel_ops::Canvas;
using pixel_ops::Region;

namespace {

Region region_of(const Canvas& c, const PixelBox& b) {
  return pixel_ops::filter_region(c, b.x, b.y, b.width, b.height);
}

uint32_t mosaic_cell(uint32_t c) { return c < 3 ? 2 : c; }

void fill_rect(const Canvas& c, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1,
               const std::array<uint8_t, 3>& bgr) {
  for (uint32_t y = y0; y < y1; ++y) {
    uint8_t* p = c.at(x0, y);
    for (uint32_t x = x0; x < x1; ++x, p += 4) {
      p[0] = bgr[0];
      p[1] = bgr[1];
      p[2] = bgr[2];
    }
  }
}

std::array<uint8_t, 3> average(const Canvas& c, uint32_t x0, uint32_t x1, uint32_t y0,
                               uint32_t y1) {
  if (x0 >= x1 || y0 >= y1) return {0, 0, 0};
  uint64_t sb = 0, sg = 0, sr = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    const uint8_t* p = c.at(x0, y);
    for (uint32_t x = x0; x < x1; ++x, p += 4) {
      sb += p[0];
      sg += p[1];
      sr += p[2];
    }
  }
  uint64_t n = uint64_t{x1 - x0} * (y1 - y0);
  return {static_cast<uint8_t>(sb / n), static_cast<uint8_t>(sg / n), static_cast<uint8_t>(sr / n)};
}

// Calls fn(row, col, x0, x1, y0, y1) for every cell of side e laid from the region's corner.
template <class Fn>
void for_each_cell(const Region& g, uint32_t e, Fn fn) {
  uint32_t row = 0;
  for (uint64_t y = g.y0; y < g.y1; y += e, ++row) {
    uint32_t ye = static_cast<uint32_t>(std::min<uint64_t>(y + e, g.y1));
    uint32_t col = 0;
    for (uint64_t x = g.x0; x < g.x1; x += e, ++col) {
      uint32_t xe = static_cast<uint32_t>(std::min<uint64_t>(x + e, g.x1));
      fn(row, col, static_cast<uint32_t>(x), xe, static_cast<uint32_t>(y), ye);
    }
  }
}

}  // namespace

uint32_t cell_hash(uint32_t row, uint32_t col) {
  uint32_t a = row * 0x9E3779B1u + col * 0x85EBCA77u;
  uint32_t b = (a ^ (a >> 13)) * 0xC2B2AE3Du;
  return b ^ (b >> 16);
}

std::array<uint8_t, 3> region_average(std::span<const uint8_t> pixels, uint32_t width,
                                      uint32_t height, uint32_t x0, uint32_t x1, uint32_t y0,
                                      uint32_t y1) {
  Canvas c = pixel_ops::make_canvas(
      std::span<uint8_t>(const_cast<uint8_t*>(pixels.data()), pixels.size()), width, height);
  return average(c, x0, std::min(x1, width), y0, std::min(y1, pixel_ops::full_rows(c)));
}

void mosaic_classic(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                    const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty()) return;
  for_each_cell(g, mosaic_cell(cell),
                [&](uint32_t, uint32_t, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
                  fill_rect(c, x0, x1, y0, y1, average(c, x0, x1, y0, y1));
                });
}

void mosaic_stripes(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                    const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty()) return;
  uint32_t e = mosaic_cell(cell);
  for (uint64_t y = g.y0; y < g.y1; y += e) {
    uint32_t y0 = static_cast<uint32_t>(y);
    uint32_t y1 = static_cast<uint32_t>(std::min<uint64_t>(y + e, g.y1));
    fill_rect(c, g.x0, g.x1, y0, y1, average(c, g.x0, g.x1, y0, y1));
  }
}

void mosaic_frost(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                  const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty()) return;
  for_each_cell(g, mosaic_cell(cell),
                [&](uint32_t i, uint32_t j, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
                  auto m = average(c, x0, x1, y0, y1);
                  int v = static_cast<int>(cell_hash(i, j) % 73) - 36;
                  std::array<uint8_t, 3> f;
                  for (int k = 0; k < 3; ++k)
                    f[k] = static_cast<uint8_t>(std::clamp(m[k] + v, 0, 255));
                  fill_rect(c, x0, x1, y0, y1, f);
                });
}

void mosaic_brick(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                  const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty()) return;
  const int64_t e = mosaic_cell(cell);
  uint64_t row = 0;
  for (uint64_t y = g.y0; y < g.y1; y += e, ++row) {
    uint32_t y0 = static_cast<uint32_t>(y);
    uint32_t y1 = static_cast<uint32_t>(std::min<uint64_t>(y + e, g.y1));
    // Odd rows start half a cell to the left of the region, so their first cell is cut.
    int64_t start = int64_t{g.x0} - (row % 2 == 1 ? e / 2 : 0);
    for (int64_t left = start; left < int64_t{g.x1}; left += e) {
      uint32_t x0 = static_cast<uint32_t>(std::max<int64_t>(left, g.x0));
      uint32_t x1 = static_cast<uint32_t>(std::min<int64_t>(left + e, g.x1));
      if (x0 < x1) fill_rect(c, x0, x1, y0, y1, average(c, x0, x1, y0, y1));
    }
  }
}

void mosaic_dots(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
                 const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty()) return;
  uint32_t e = cell < 5 ? 4 : cell;
  float q = std::max(0.36f * static_cast<float>(e), 0.5f);
  const uint32_t rows = pixel_ops::full_rows(c);
  for_each_cell(g, e, [&](uint32_t, uint32_t, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    auto m = average(c, x0, x1, y0, y1);
    pixel_ops::Rgb3 col{float(m[2]), float(m[1]), float(m[0])};
    // Nothing of the picture stays between the dots: the cell is first filled with its mean
    // lightened halfway to white, the dot in the mean drawn over that.
    std::array<uint8_t, 3> backdrop;
    for (int k = 0; k < 3; ++k) backdrop[k] = static_cast<uint8_t>(m[k] + (255 - m[k]) / 2);
    fill_rect(c, x0, x1, y0, y1, backdrop);
    float cx = (float(x0) + float(x1)) / 2.0f, cy = (float(y0) + float(y1)) / 2.0f;
    auto ys = pixel_ops::clip_range(cy - (q + 1.0f), cy + q + 1.0f, rows);
    auto xs = pixel_ops::clip_range(cx - (q + 1.0f), cx + q + 1.0f, width);
    for (uint32_t y = ys.begin; y < ys.end; ++y) {
      for (uint32_t x = xs.begin; x < xs.end; ++x) {
        float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
        float a = pixel_ops::clamp01(q - std::sqrt(dx * dx + dy * dy) + 0.5f);
        if (a > 0.0f) pixel_ops::blend_normal(c.at(x, y), col, a);
      }
    }
  });
}

void wash_rows(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t cell,
               const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty()) return;
  for (uint32_t y = g.y0; y < g.y1; ++y)
    fill_rect(c, g.x0, g.x1, y, y + 1, average(c, g.x0, g.x1, y, y + 1));
  for_each_cell(g, mosaic_cell(cell),
                [&](uint32_t i, uint32_t j, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
                  const int v = static_cast<int>(cell_hash(i, j) % 25) - 12;
                  for (uint32_t y = y0; y < y1; ++y) {
                    uint8_t* p = c.at(x0, y);
                    for (uint32_t x = x0; x < x1; ++x, p += 4)
                      for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<uint8_t>(std::clamp(p[k] + v, 0, 255));
                  }
                });
}

void shuffle_tiles(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t tile,
                   const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty() || tile == 0) return;
  const uint64_t t = tile;
  const uint32_t nx = std::max<uint32_t>(g.w() / tile, 1);
  const uint32_t ny = std::max<uint32_t>(g.h() / tile, 1);
  auto tile_w = [&](uint32_t col) { return std::min<uint64_t>(t, g.w() - t * col); };
  auto tile_h = [&](uint32_t row) { return std::min<uint64_t>(t, g.h() - t * row); };
  for (uint32_t i = 0; i < ny; ++i) {
    for (uint32_t j = 0; j < nx; ++j) {
      uint32_t h = cell_hash(i, j);
      uint32_t pj = h % nx, pi = (h / nx) % ny;
      if (pi == i && pj == j) continue;
      uint64_t cw = std::min(tile_w(j), tile_w(pj));
      uint64_t ch = std::min(tile_h(i), tile_h(pi));
      if (cw == 0 || ch == 0) continue;
      for (uint64_t y = 0; y < ch; ++y) {
        uint8_t* a =
            c.at(static_cast<uint32_t>(g.x0 + t * j), static_cast<uint32_t>(g.y0 + t * i + y));
        uint8_t* b =
            c.at(static_cast<uint32_t>(g.x0 + t * pj), static_cast<uint32_t>(g.y0 + t * pi + y));
        std::swap_ranges(a, a + cw * 4, b);
      }
    }
  }
}

}  // namespace vexil_app::shot_annotate
