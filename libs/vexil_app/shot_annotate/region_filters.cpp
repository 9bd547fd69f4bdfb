#include "vexil_app/shot_annotate/region_filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexil_app/shot_annotate/pixel_ops.h"

namespace vexil_app::shot_annotate {

using pixel_ops::Canvas;
using pixel_ops::TruncDiv;

namespace {

struct Region {
  uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  uint32_t w() const { return x1 - x0; }
  uint32_t h() const { return y1 - y0; }
};

Region region_of(const Canvas& c, const PixelBox& b) {
  auto xs = pixel_ops::clip_range(b.x, double{b.x} + b.w, c.width);
  auto ys = pixel_ops::clip_range(b.y, double{b.y} + b.h, pixel_ops::full_rows(c));
  return {xs.begin, xs.end, ys.begin, ys.end};
}

uint32_t mosaic_cell(uint32_t c) { return c < 3 ? 2 : c; }

// One pass of the box blur along a line of n pixels `step` bytes apart, through prefix sums in
// `sums` (4 lanes a position; the alpha lane is summed but never written back).
void blur_line(uint8_t* line, size_t step, uint32_t n, uint32_t r, std::vector<uint32_t>& sums) {
  sums.resize((size_t{n} + 1) * 4);
  uint32_t* s = sums.data();
  s[0] = s[1] = s[2] = s[3] = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t* p = line + size_t{k} * step;
    for (int c = 0; c < 4; ++c) s[(k + 1) * 4 + c] = s[k * 4 + c] + p[c];
  }
  auto put = [&](uint32_t i, uint32_t lo, uint32_t hi, const TruncDiv& div) {
    uint8_t* p = line + size_t{i} * step;
    for (int c = 0; c < 3; ++c)
      p[c] = static_cast<uint8_t>(div(s[size_t{hi} * 4 + c] - s[size_t{lo} * 4 + c]));
  };
  auto put_edge = [&](uint32_t i) {
    uint32_t lo = i > r ? i - r : 0;
    uint32_t hi = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{i} + r + 1, n));
    put(i, lo, hi, TruncDiv(hi - lo));
  };
  // Windows of full width 2r + 1 lie between the two edges where the window shrinks.
  const uint32_t a = std::min(r, n);
  const uint32_t b = std::max(n > r ? n - r : 0, a);
  for (uint32_t i = 0; i < a; ++i) put_edge(i);
  if (a < b) {
    TruncDiv div(2 * r + 1);
    for (uint32_t i = a; i < b; ++i) put(i, i - r, i + r + 1, div);
  }
  for (uint32_t i = b; i < n; ++i) put_edge(i);
}

// A vertical pass over a strip of columns at once, so that every row is read contiguously.
void blur_columns(const Canvas& c, const Region& g, uint32_t r, std::vector<uint32_t>& sums) {
  constexpr uint32_t kStrip = 64;
  const uint32_t n = g.h();
  const size_t stride = size_t{c.width} * 4;
  for (uint32_t xs = g.x0; xs < g.x1; xs += kStrip) {
    const uint32_t sw = std::min(kStrip, g.x1 - xs);
    const size_t lanes = size_t{sw} * 4;
    sums.resize((size_t{n} + 1) * lanes);
    uint32_t* s = sums.data();
    std::fill(s, s + lanes, 0u);
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t* p = c.at(xs, g.y0 + k);
      const uint32_t* prev = s + size_t{k} * lanes;
      uint32_t* cur = s + size_t{k + 1} * lanes;
      for (size_t j = 0; j < lanes; ++j) cur[j] = prev[j] + p[j];
    }
    uint8_t* top = c.at(xs, g.y0);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t lo = i > r ? i - r : 0;
      uint32_t hi = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{i} + r + 1, n));
      TruncDiv div(hi - lo);
      const uint32_t* a = s + size_t{lo} * lanes;
      const uint32_t* b = s + size_t{hi} * lanes;
      uint8_t* p = top + size_t{i} * stride;
      for (uint32_t j = 0; j < sw; ++j) {
        p[j * 4 + 0] = static_cast<uint8_t>(div(b[j * 4 + 0] - a[j * 4 + 0]));
        p[j * 4 + 1] = static_cast<uint8_t>(div(b[j * 4 + 1] - a[j * 4 + 1]));
        p[j * 4 + 2] = static_cast<uint8_t>(div(b[j * 4 + 2] - a[j * 4 + 2]));
      }
    }
  }
}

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

void box_blur_region(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t radius,
                     const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = region_of(c, box);
  if (g.empty() || radius == 0) return;
  std::vector<uint32_t> sums;
  for (int round = 0; round < 2; ++round) {
    for (uint32_t y = g.y0; y < g.y1; ++y) blur_line(c.at(g.x0, y), 4, g.w(), radius, sums);
    blur_columns(c, g, radius, sums);
  }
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
                  for (int k = 0; k < 3; ++k) f[k] = static_cast<uint8_t>(std::clamp(m[k] + v, 0, 255));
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
        uint8_t* a = c.at(static_cast<uint32_t>(g.x0 + t * j), static_cast<uint32_t>(g.y0 + t * i + y));
        uint8_t* b = c.at(static_cast<uint32_t>(g.x0 + t * pj), static_cast<uint32_t>(g.y0 + t * pi + y));
        std::swap_ranges(a, a + cw * 4, b);
      }
    }
  }
}

}  // namespace vexil_app::shot_annotate
