// The scaling operations of the screenshot module: the box filter that brings a capture to one
// pixel per point, and the triangle filter of previews and scaled exports.
#include <algorithm>
#include <cmath>
#include <vector>

#include "vexil_app/row_bands.h"
#include "vexil_app/screenshot/screenshot.h"

namespace vexil_app::screenshot {
namespace {

bool holds_pixels(std::span<const uint8_t> pixels, uint32_t width, uint32_t height) {
  return width > 0 && height > 0 && pixels.size() >= uint64_t{width} * height * 4;
}

BgraImage unchanged(std::span<const uint8_t> pixels, uint32_t width, uint32_t height) {
  return {std::vector<uint8_t>(pixels.begin(), pixels.end()), width, height};
}

// Filter taps of one output sample along an axis of the triangle filter.
struct Taps {
  uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> triangle_taps(uint32_t src_len, uint32_t dst_len) {
  const float ratio = static_cast<float>(src_len) / static_cast<float>(dst_len);
  const float support = std::max(ratio, 1.0f);
  std::vector<Taps> taps(dst_len);
  for (uint32_t i = 0; i < dst_len; ++i) {
    const float centre = (static_cast<float>(i) + 0.5f) * ratio;
    const int64_t lo = std::clamp<int64_t>(static_cast<int64_t>(std::floor(centre - support)), 0,
                                           int64_t{src_len} - 1);
    const int64_t hi = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(centre + support)),
                                           lo + 1, int64_t{src_len});
    Taps& t = taps[i];
    t.first = static_cast<uint32_t>(lo);
    float sum = 0;
    for (int64_t j = lo; j < hi; ++j) {
      const float d = std::fabs(static_cast<float>(j) + 0.5f - centre) / support;
      const float w = std::max(0.0f, 1.0f - d);
      t.weights.push_back(w);
      sum += w;
    }
    if (sum > 0) {
      for (float& w : t.weights) w /= sum;
    }
  }
  return taps;
}

// Rounds half away from zero into 0..255, as std::round would, without its library call: for
// v in [0, 255] the fraction v - trunc(v) is exact.
// Outputs from this many pixels are scaled in bands, on at most kMaxBands threads.
constexpr std::size_t kBandedPixels = 1'000'000;
constexpr uint32_t kMaxBands = 4;

uint8_t to_byte(float v) {
  v = std::clamp(v, 0.0f, 255.0f);
  const auto whole = static_cast<uint32_t>(v);
  return static_cast<uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

}  // namespace

BgraImage downscale_to_1x(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                          double factor) {
  if (!(factor > 1.01) || !std::isfinite(factor) || !holds_pixels(pixels, width, height)) {
    return unchanged(pixels, width, height);
  }
  const auto nw = static_cast<uint32_t>(std::max(std::round(width / factor), 1.0));
  const auto nh = static_cast<uint32_t>(std::max(std::round(height / factor), 1.0));
  // Block bounds along one axis: [floor(f × i), max(min(len, floor(f × (i + 1))), start + 1)).
  auto bounds = [factor](uint32_t i, uint32_t len) {
    const double start = std::min(std::floor(factor * i), static_cast<double>(len - 1));
    const double end =
        std::max(std::min(static_cast<double>(len), std::floor(factor * (i + 1.0))), start + 1);
    return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
  };

  BgraImage out{std::vector<uint8_t>(std::size_t{nw} * nh * 4), nw, nh};
  const std::size_t stride = std::size_t{width} * 4;
  for (uint32_t y = 0; y < nh; ++y) {
    const auto [r0, r1] = bounds(y, height);
    for (uint32_t x = 0; x < nw; ++x) {
      const auto [c0, c1] = bounds(x, width);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (uint32_t r = r0; r < r1; ++r) {
        const uint8_t* p = pixels.data() + stride * r + std::size_t{c0} * 4;
        for (uint32_t c = c0; c < c1; ++c, p += 4) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          sum[3] += p[3];
        }
      }
      const uint64_t count = uint64_t{r1 - r0} * (c1 - c0);
      uint8_t* o = &out.pixels[(std::size_t{y} * nw + x) * 4];
      for (int ch = 0; ch < 4; ++ch) o[ch] = static_cast<uint8_t>(sum[ch] / count);
    }
  }
  return out;
}

BgraImage scale_bgra(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                     float factor) {
  if (std::isnan(factor)) factor = 1.0f;
  factor = std::clamp(factor, 0.05f, 1.0f);
  if (width == 0 || height == 0 || factor >= 0.999f) return unchanged(pixels, width, height);
  const auto nw =
      static_cast<uint32_t>(std::max(std::round(factor * static_cast<float>(width)), 1.0f));
  const auto nh =
      static_cast<uint32_t>(std::max(std::round(factor * static_cast<float>(height)), 1.0f));
  if (nw == width && nh == height) return unchanged(pixels, width, height);
  if (!holds_pixels(pixels, width, height)) return unchanged(pixels, width, height);
  return resample_bgra(pixels, width, height, nw, nh);
}

BgraImage resample_bgra(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                        uint32_t nw, uint32_t nh) {
  if (!holds_pixels(pixels, width, height) || nw == 0 || nh == 0) return {};
  // Per output row: the vertical pass into one row of floats, then the horizontal pass into
  // bytes. One row at a time keeps the floats in cache; a whole intermediate image of a 4K shot
  // would be 70 MB to zero and fault in.
  const std::vector<Taps> rows = triangle_taps(height, nh);
  const std::vector<Taps> cols = triangle_taps(width, nw);
  const std::size_t stride = std::size_t{width} * 4;
  BgraImage out{std::vector<uint8_t>(std::size_t{nw} * nh * 4), nw, nh};
  const auto scale_rows = [&](uint32_t y0, uint32_t y1) {
    std::vector<float> mid(stride);
    for (uint32_t y = y0; y < y1; ++y) {
      const Taps& t = rows[y];
      std::fill(mid.begin(), mid.end(), 0.0f);
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const float w = t.weights[k];
        const uint8_t* src = pixels.data() + stride * (t.first + k);
        for (std::size_t i = 0; i < stride; ++i) mid[i] += w * src[i];
      }
      for (uint32_t x = 0; x < nw; ++x) {
        const Taps& c = cols[x];
        float acc[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < c.weights.size(); ++k) {
          const float* p = mid.data() + (std::size_t{c.first} + k) * 4;
          for (int ch = 0; ch < 4; ++ch) acc[ch] += c.weights[k] * p[ch];
        }
        uint8_t* o = &out.pixels[(std::size_t{y} * nw + x) * 4];
        for (int ch = 0; ch < 4; ++ch) o[ch] = to_byte(acc[ch]);
      }
    }
  };
  // Output rows do not depend on each other: a large picture is scaled in bands on a few threads
  // (a 4K shot to its 2048 display copy in a quarter of the time); a band that cannot get a
  // thread runs here. The bytes are the same either way.
  row_bands::run(nh, row_bands::bands_for(std::size_t{nw} * nh, kBandedPixels, kMaxBands),
                 [&](uint32_t, uint32_t y0, uint32_t y1) { scale_rows(y0, y1); });
  return out;
}

}  // namespace vexil_app::screenshot
