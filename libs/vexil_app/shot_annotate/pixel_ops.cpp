#include "vexil_app/shot_annotate/pixel_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void blend_span(uint8_t* p, size_t n, const Rgb3& c, float a, bool multiply) {
  size_t i = 0;
#if defined(__SSE2__)
  const float ia = 1.0f - a;
  // Per channel (blue, green, red, alpha): normal adds a c; multiply scales d by a (c / 255).
  const __m128 va = _mm_set1_ps(ia);
  const __m128 add = _mm_setr_ps(a * c.b, a * c.g, a * c.r, 0.0f);
  const __m128 mul = _mm_setr_ps(a * (c.b / 255.0f), a * (c.g / 255.0f), a * (c.r / 255.0f), 0.0f);
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  auto one = [&](__m128i px16) {
    __m128 d = _mm_cvtepi32_ps(px16);
    __m128 r = multiply ? _mm_add_ps(_mm_mul_ps(va, d), _mm_mul_ps(mul, d))
                        : _mm_add_ps(add, _mm_mul_ps(va, d));
    return _mm_cvttps_epi32(r);
  };
  for (; i + 4 <= n; i += 4) {
    uint8_t* q = p + i * 4;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
    const __m128i r0 = one(_mm_unpacklo_epi16(lo, zero)), r1 = one(_mm_unpackhi_epi16(lo, zero));
    const __m128i r2 = one(_mm_unpacklo_epi16(hi, zero)), r3 = one(_mm_unpackhi_epi16(hi, zero));
    __m128i out = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
    out = _mm_or_si128(out, opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), out);
  }
#endif
  for (; i < n; ++i) blend(p + i * 4, c, a, multiply);
}

}  // namespace vexil_app::shot_annotate::pixel_ops
