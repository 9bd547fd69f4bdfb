#include "vexil_app/text_band.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace vexil_app::text_band {
namespace {

constexpr int kInkContrast = 28;              // luminance distance from the background that is ink
constexpr int kEdgeContrast = 39;             // local luminance spread above which a pixel is ink
constexpr std::int64_t kProbeHalfWidth = 22;  // columns either side of the point
constexpr std::int64_t kBackgroundRadius = 48;

struct Image {
  std::span<const std::uint8_t> px;
  std::int64_t w;
  std::int64_t h;

  bool valid() const {
    return w > 0 && h > 0 &&
           px.size() / 4 / static_cast<std::uint64_t>(w) >= static_cast<std::uint64_t>(h);
  }
  int lum(std::int64_t x, std::int64_t y) const {
    const std::uint8_t* p = px.data() + (y * w + x) * 4;
    return (11 * p[0] + 59 * p[1] + 30 * p[2]) / 100;
  }
  bool is_ink(std::int64_t x, std::int64_t y, int bg) const {
    const int l = lum(x, y);
    if (std::abs(l - bg) >= kInkContrast) return true;
    int lo = l;
    int hi = l;
    for (std::int64_t yy = std::max<std::int64_t>(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy) {
      for (std::int64_t xx = std::max<std::int64_t>(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx) {
        const int n = lum(xx, yy);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
      }
    }
    return hi - lo > kEdgeContrast;
  }
  // Ink in an inclusive rectangle, clipped; bounds in either order.
  std::uint64_t ink(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1,
                    int bg) const {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    std::uint64_t n = 0;
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) n += is_ink(x, y, bg) ? 1 : 0;
    }
    return n;
  }
  bool column_has_ink(std::int64_t x, std::int64_t y0, std::int64_t y1, int bg) const {
    return ink(x, x, y0, y1, bg) > 1;
  }
};

// Median luminance of a sparse sample (every fourth pixel of every fourth row) around the point.
int background_luminance(const Image& img, std::int64_t x, std::int64_t y) {
  std::array<std::uint32_t, 256> histogram{};
  std::uint32_t samples = 0;
  const std::int64_t x0 = std::max<std::int64_t>(x - kBackgroundRadius, 0);
  const std::int64_t x1 = std::min(x + kBackgroundRadius, img.w - 1);
  const std::int64_t y0 = std::max<std::int64_t>(y - kBackgroundRadius, 0);
  const std::int64_t y1 = std::min(y + kBackgroundRadius, img.h - 1);
  for (std::int64_t yy = y0; yy <= y1; yy += 4) {
    for (std::int64_t xx = x0; xx <= x1; xx += 4) {
      ++histogram[static_cast<std::size_t>(img.lum(xx, yy))];
      ++samples;
    }
  }
  if (samples == 0) return 200;
  std::uint32_t running = 0;
  for (int l = 0; l < 256; ++l) {
    running += histogram[static_cast<std::size_t>(l)];
    if (running > samples / 2) return l;
  }
  return 255;
}

std::int64_t edge_walk(const Image& img, std::int64_t start, int step, std::int64_t limit,
                       const GapTolerances& gaps, std::int64_t row0, std::int64_t row1, int bg,
                       std::int64_t h) {
  if (row0 > row1) std::swap(row0, row1);
  step = step < 0 ? -1 : 1;
  const auto past_limit = [&](std::int64_t c) { return step < 0 ? c < limit : c > limit; };
  const std::int64_t band_rows = row1 - row0 + 1;
  const std::int64_t glyph_width = std::max<std::int64_t>(80 * h / 100, 6);
  const std::int64_t flat_rows = std::max<std::int64_t>(42 * h / 100, 4);
  const std::int64_t sparse_width = std::max<std::int64_t>(120 * h / 100, 10);

  std::int64_t last = start;
  std::int64_t gap = 0;
  bool after_glyph = false;
  std::int64_t c = start;
  while (true) {
    c += step;
    if (past_limit(c)) return last;
    if (!img.column_has_ink(c, row0, row1, bg)) {
      ++gap;
      if (gap > (after_glyph ? gaps.end_after_glyph : gaps.end)) return last;
      continue;
    }
    // A run: ink columns with at most two empty columns in a row between them.
    const std::int64_t first = c;
    std::int64_t run_end = c;
    int empties = 0;
    for (std::int64_t cc = c + step; !past_limit(cc); cc += step) {
      if (img.column_has_ink(cc, row0, row1, bg)) {
        run_end = cc;
        empties = 0;
      } else if (++empties > 2) {
        break;
      }
    }
    const std::int64_t x0 = std::min(first, run_end);
    const std::int64_t x1 = std::max(first, run_end);
    const std::int64_t d = x1 - x0;
    bool accept = false;
    bool glyph_like = false;
    if (d + 1 <= glyph_width) {
      accept = glyph_like = true;
    } else {
      std::int64_t top = -1;
      std::int64_t bottom = -1;
      for (std::int64_t r = std::max<std::int64_t>(row0, 0); r <= std::min(row1, img.h - 1); ++r) {
        if (img.ink(x0, x1, r, r, bg) == 0) continue;
        if (top < 0) top = r;
        bottom = r;
      }
      if (top >= 0 && bottom - top + 1 <= flat_rows) {
        accept = glyph_like = true;
      } else if (d < sparse_width && img.ink(x0, x1, row0, row1, bg) * 100 <
                                         static_cast<std::uint64_t>(18 * (d + 1) * band_rows)) {
        accept = glyph_like = true;
      } else if (gap <= gaps.join || after_glyph) {
        accept = true;
      }
    }
    if (!accept) return last;
    after_glyph = glyph_like;
    last = run_end;
    gap = 0;
    c = run_end;
  }
}

}  // namespace

std::uint64_t ink_in_rect(std::span<const std::uint8_t> bgra, std::uint32_t width,
                          std::uint32_t height, std::int64_t x0, std::int64_t x1, std::int64_t y0,
                          std::int64_t y1, int bg) {
  const Image img{bgra, width, height};
  if (!img.valid()) return 0;
  return img.ink(x0, x1, y0, y1, bg);
}

std::optional<Band> detect_text_band(std::span<const std::uint8_t> bgra, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t x, std::uint32_t y) {
  if (width <= 7 || height <= 7 || x >= width || y >= height) return std::nullopt;
  const Image img{bgra, width, height};
  if (!img.valid()) return std::nullopt;
  const std::int64_t px = x;
  const std::int64_t py = y;
  const int bg = background_luminance(img, px, py);

  const auto row_ink = [&](std::int64_t row) {
    return img.ink(px - kProbeHalfWidth, px + kProbeHalfWidth, row, row, bg);
  };
  if (row_ink(py) <= 1) return std::nullopt;

  const std::int64_t limit = std::clamp<std::int64_t>(img.h / 3, 28, 140);
  std::int64_t top = py;
  for (std::int64_t n = 1; n <= limit && py - n >= 0 && row_ink(py - n) >= 2; ++n) top = py - n;
  std::int64_t bottom = py;
  for (std::int64_t n = 1; n <= limit && py + n < img.h && row_ink(py + n) >= 2; ++n) {
    bottom = py + n;
  }
  const std::int64_t h = bottom - top + 1;
  if (h <= 6 || h > limit) return std::nullopt;

  const std::int64_t v = std::max<std::int64_t>(h / 5, 3);
  const std::int64_t band_top = std::max<std::int64_t>(top - v, 0);
  const std::int64_t band_bottom = std::min(img.h - 1, bottom + v);
  if (!img.column_has_ink(px, band_top, band_bottom, bg)) return std::nullopt;

  const GapTolerances gaps{std::max<std::int64_t>(45 * h / 100, 6),
                           std::max<std::int64_t>(160 * h / 100, 14),
                           std::max<std::int64_t>(260 * h / 100, 2 * h)};
  std::int64_t left = edge_walk(img, px, -1, 0, gaps, band_top, band_bottom, bg, h);
  std::int64_t right = edge_walk(img, px, 1, img.w - 1, gaps, band_top, band_bottom, bg, h);
  const std::int64_t pad = std::max<std::int64_t>(18 * h / 100, 2);
  left = std::max<std::int64_t>(left - pad, 0);
  right = std::min(img.w - 1, right + pad);
  if (right - left < 3) return std::nullopt;
  return Band{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(band_top),
              static_cast<std::uint32_t>(right - left + 1),
              static_cast<std::uint32_t>(band_bottom - band_top + 1)};
}

std::optional<Band> union_same_line(const Band& a, const Band& b) {
  const std::uint64_t a_bottom = std::uint64_t{a.y} + a.height;
  const std::uint64_t b_bottom = std::uint64_t{b.y} + b.height;
  const std::uint64_t top = std::max(a.y, b.y);
  const std::uint64_t bottom = std::min(a_bottom, b_bottom);
  const std::uint64_t overlap = bottom > top ? bottom - top : 0;
  if (overlap * 2 < std::min(a.height, b.height)) return std::nullopt;
  const std::uint32_t x = std::min(a.x, b.x);
  const std::uint32_t y = std::min(a.y, b.y);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t right =
      std::min(std::max(std::uint64_t{a.x} + a.width, std::uint64_t{b.x} + b.width), kMax);
  const std::uint64_t low = std::min(std::max(a_bottom, b_bottom), kMax);
  return Band{x, y, static_cast<std::uint32_t>(std::max<std::uint64_t>(right - x, 1)),
              static_cast<std::uint32_t>(std::max<std::uint64_t>(low - y, 1))};
}

FracRect glim_span_to_band(const Band& band, std::uint32_t width, std::uint32_t height, float a,
                           float b) {
  const float w = static_cast<float>(std::max<std::uint32_t>(width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(height, 1));
  const float l = static_cast<float>(band.x) / w;
  const float r = l + static_cast<float>(std::max<std::uint32_t>(band.width, 1)) / w;
  const float top = static_cast<float>(band.y) / h;
  const float bottom = top + static_cast<float>(std::max<std::uint32_t>(band.height, 1)) / h;
  // A NaN position counts as the band's left edge.
  if (!(a == a)) a = l;
  if (!(b == b)) b = l;
  const float lo = std::clamp(std::min(a, b), l, r);
  const float hi = std::clamp(std::max(a, b), l, r);
  const float min_width = 0.36f * static_cast<float>(band.height) / w;
  if (hi - lo >= min_width) return FracRect{lo, top, hi, bottom};
  float mid = (a + b) / 2;
  mid = mid == mid ? std::clamp(mid, l, r) : l;  // opposite infinities
  float left = mid - min_width / 2;
  float right = mid + min_width / 2;
  if (left < l) {
    right = std::min(r, right + (l - left));
    left = l;
  }
  if (right > r) {
    left = std::max(l, left - (right - r));
    right = r;
  }
  return FracRect{left, top, right, bottom};
}

}  // namespace vexil_app::text_band
