// Shared pixel helpers of the annotation rasteriser: bounds-checked access to a BGRA buffer,
// clipping of float ranges to pixel ranges, the straight-colour blends and exact truncating
// division of channel sums. Internal to the rasteriser's sources and their tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexil_app/overlay/finite.h"

namespace vexil_app::shot_annotate::pixel_ops {

// A BGRA buffer with its nominal size. Only pixels whose four bytes lie inside the buffer are
// reachable: `rows` counts the rows holding at least one such pixel, and a short buffer leaves
// the last of them with `last_cols` columns.
struct Canvas {
  uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;  // nominal height
  uint32_t rows = 0;    // rows that can be touched (at most `height`)
  uint32_t last_cols = 0;

  uint32_t cols(uint32_t row) const { return row + 1 == rows ? last_cols : width; }
  uint8_t* at(uint32_t col, uint32_t row) const { return data + (size_t{row} * width + col) * 4; }
};

Canvas make_canvas(std::span<uint8_t> pixels, uint32_t width, uint32_t height);

// Only whole rows of a short buffer, for filters that work on rectangles.
inline uint32_t full_rows(const Canvas& c) {
  return c.rows > 0 && c.last_cols < c.width ? c.rows - 1 : c.rows;
}

// Half-open pixel range [begin, end).
struct Range {
  uint32_t begin = 0;
  uint32_t end = 0;
  bool empty() const { return begin >= end; }
};

// [floor(lo), ceil(hi)) clipped to [0, limit); empty for NaN bounds.
Range clip_range(double lo, double hi, uint32_t limit);

// The pixels a filter rewrites for a box (x, y, w, h): columns from the integer part of x (at
// least 0) to ceil(x + w) (at most the width), rows likewise within the whole rows of the buffer.
struct Region {
  uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  uint32_t w() const { return x1 - x0; }
  uint32_t h() const { return y1 - y0; }
};

inline Region filter_region(const Canvas& c, float x, float y, float w, float h) {
  Range xs = clip_range(x, double{x} + w, c.width);
  Range ys = clip_range(y, double{y} + h, full_rows(c));
  return {xs.begin, xs.end, ys.begin, ys.end};
}

// Saturating conversion of a float to an unsigned count (NaN and negatives give 0).
inline uint32_t sat_u32(double v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// Clamped to lo..hi; NaN ends at the lower bound.
inline float clamp_low(float v, float lo, float hi) {
  return overlay::finite::clamp_or(v, lo, hi, lo);
}

// Clamp to [0, 1]; NaN gives 0.
inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// A blended channel value: truncated toward zero, capped at 255.
inline uint8_t trunc_cap(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

struct Rgb3 {
  float r = 0, g = 0, b = 0;
};

// d' = a c + (1 - a) d on blue, green and red; alpha becomes 255.
inline void blend_normal(uint8_t* p, const Rgb3& c, float a) {
  float ia = 1.0f - a;
  p[0] = trunc_cap(a * c.b + ia * p[0]);
  p[1] = trunc_cap(a * c.g + ia * p[1]);
  p[2] = trunc_cap(a * c.r + ia * p[2]);
  p[3] = 255;
}

// d' = (1 - a) d + a (c / 255) d on blue, green and red; alpha becomes 255.
inline void blend_multiply(uint8_t* p, const Rgb3& c, float a) {
  float ia = 1.0f - a;
  float d0 = p[0], d1 = p[1], d2 = p[2];
  p[0] = trunc_cap(ia * d0 + a * (c.b / 255.0f) * d0);
  p[1] = trunc_cap(ia * d1 + a * (c.g / 255.0f) * d1);
  p[2] = trunc_cap(ia * d2 + a * (c.r / 255.0f) * d2);
  p[3] = 255;
}

inline void blend(uint8_t* p, const Rgb3& c, float a, bool multiply) {
  if (multiply)
    blend_multiply(p, c, a);
  else
    blend_normal(p, c, a);
}

// blend() with one strength over n consecutive pixels, four at a time where SSE2 is there; the
// arithmetic per channel is the same as blend()'s.
void blend_span(uint8_t* p, size_t n, const Rgb3& c, float a, bool multiply);

// Truncating division x / d of channel sums (x <= 255 d), exact: below kFloatDivMax the quotient
// comes from one float multiply, whose error stays under the gap between (x + 0.5) / d and the
// nearest integer; larger divisors divide in integers.
inline constexpr uint32_t kFloatDivMax = 4096;

struct TruncDiv {
  uint32_t d = 1;
  float inv = 1.0f;
  explicit TruncDiv(uint32_t divisor) : d(divisor), inv(1.0f / static_cast<float>(divisor)) {}
  uint32_t operator()(uint32_t x) const {
    if (d <= kFloatDivMax) return static_cast<uint32_t>((static_cast<float>(x) + 0.5f) * inv);
    return x / d;
  }
};

}  // namespace vexil_app::shot_annotate::pixel_ops
