// The box blur of region_filters.h. Both passes slide a window sum along the line instead of
// building prefix sums, which gives the same integer sums: the horizontal pass works on a copy
// of the row's original pixels, the vertical pass keeps a ring of the last radius + 1 original
// rows and runs over strips of columns that stay in cache. All four channels are summed so the
// arithmetic runs on whole pixels (four at a time with SSE2); alpha is written back as it was.
#include "vexil_app/shot_annotate/box_blur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vexil_app/shot_annotate/pixel_ops.h"
#include "vexil_app/shot_annotate/region_filters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil_app::shot_annotate {

using pixel_ops::Canvas;
using pixel_ops::kFloatDivMax;
using pixel_ops::Region;
using pixel_ops::TruncDiv;

namespace {

// Writes the blue, green and red quotients of `sum` into p, keeping p's alpha.
inline void put_pixel(uint8_t* p, const uint32_t* sum, const TruncDiv& div) {
  p[0] = static_cast<uint8_t>(div(sum[0]));
  p[1] = static_cast<uint8_t>(div(sum[1]));
  p[2] = static_cast<uint8_t>(div(sum[2]));
}

inline uint32_t window_hi(uint32_t i, uint32_t r, uint32_t n) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{i} + r + 1, n));
}

#if defined(__SSE2__)
// Four pixels' quotients (sums s0..s3 over windows of d = 1 / inv pixels) written into dst,
// keeping its alpha bytes.
inline void emit4(uint8_t* dst, __m128i s0, __m128i s1, __m128i s2, __m128i s3, __m128 inv) {
  const __m128 half = _mm_set1_ps(0.5f);
  auto q = [&](__m128i s) {
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(s), half), inv));
  };
  __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q(s0), q(s1)), _mm_packs_epi32(q(s2), q(s3)));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  bytes = _mm_or_si128(_mm_andnot_si128(alpha, bytes), _mm_and_si128(old, alpha));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes);
}

// The four pixels at p as four vectors of 32-bit channels.
inline void widen4(const uint8_t* p, __m128i out[4]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
  out[0] = _mm_unpacklo_epi16(lo, zero);
  out[1] = _mm_unpackhi_epi16(lo, zero);
  out[2] = _mm_unpacklo_epi16(hi, zero);
  out[3] = _mm_unpackhi_epi16(hi, zero);
}
#endif

// One row's horizontal pass: p the row (n pixels), o a copy of its original pixels.
void blur_row(uint8_t* p, const uint8_t* o, uint32_t n, uint32_t r) {
  uint32_t sum[4] = {0, 0, 0, 0};
  for (uint32_t k = 0; k < window_hi(0, r, n); ++k)
    for (int c = 0; c < 4; ++c) sum[c] += o[size_t{k} * 4 + c];

  // Writes pixel i, then slides: pixel i + r + 1 enters, pixel i - r leaves.
  auto step = [&](uint32_t i) {
    uint32_t lo = i > r ? i - r : 0, hi = window_hi(i, r, n);
    put_pixel(p + size_t{i} * 4, sum, TruncDiv(hi - lo));
    if (uint64_t{i} + r + 1 < n)
      for (int c = 0; c < 4; ++c) sum[c] += o[(size_t{i} + r + 1) * 4 + c];
    if (i >= r)
      for (int c = 0; c < 4; ++c) sum[c] -= o[(size_t{i} - r) * 4 + c];
  };
  // Pixels [r, n - r - 1) have full windows and slide within the row.
  const uint32_t a = std::min(r, n);
  const uint32_t b = std::max(n > r + 1 ? n - r - 1 : 0, a);
  uint32_t i = 0;
  for (; i < a; ++i) step(i);
#if defined(__SSE2__)
  if (uint64_t{r} * 2 + 1 <= kFloatDivMax && b - i >= 4) {
    const __m128 inv = _mm_set1_ps(1.0f / static_cast<float>(2 * r + 1));
    __m128i s = _mm_setr_epi32(int(sum[0]), int(sum[1]), int(sum[2]), int(sum[3]));
    __m128i in[4], out[4];
    for (; b - i >= 4; i += 4) {
      widen4(o + (size_t{i} + r + 1) * 4, in);
      widen4(o + (size_t{i} - r) * 4, out);
      // The four window sums from s and running totals of the changes, so that only one add
      // per four pixels carries over to the next batch.
      __m128i d0 = _mm_sub_epi32(in[0], out[0]), d1 = _mm_sub_epi32(in[1], out[1]);
      __m128i d2 = _mm_sub_epi32(in[2], out[2]), d3 = _mm_sub_epi32(in[3], out[3]);
      __m128i d01 = _mm_add_epi32(d0, d1), d012 = _mm_add_epi32(d01, d2);
      emit4(p + size_t{i} * 4, s, _mm_add_epi32(s, d0), _mm_add_epi32(s, d01),
            _mm_add_epi32(s, d012), inv);
      s = _mm_add_epi32(s, _mm_add_epi32(d012, d3));
    }
    // Lane by lane: a store through memory here makes the compiler keep `s` in memory.
    sum[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(s));
    sum[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s, 1)));
    sum[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s, 2)));
    sum[3] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s, 3)));
  }
#endif
  for (; i < n; ++i) step(i);
}

// The quotients of one row of a strip: sums of `px` pixels over windows of d rows.
void emit_row(uint8_t* dst, const uint32_t* sums, uint32_t px, uint32_t d) {
  const TruncDiv div(d);
  uint32_t j = 0;
#if defined(__SSE2__)
  if (d <= kFloatDivMax) {
    const __m128 inv = _mm_set1_ps(1.0f / static_cast<float>(d));
    auto at = [&](uint32_t k) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + size_t{k} * 4));
    };
    for (; j + 4 <= px; j += 4)
      emit4(dst + size_t{j} * 4, at(j), at(j + 1), at(j + 2), at(j + 3), inv);
  }
#endif
  for (; j < px; ++j) put_pixel(dst + size_t{j} * 4, sums + size_t{j} * 4, div);
}

// sums += widen(add) - widen(sub) over `px` pixels; either row may be absent.
void slide_sums(uint32_t* sums, const uint8_t* add, const uint8_t* sub, uint32_t px) {
  const size_t lanes = size_t{px} * 4;
  if (add && sub) {
    for (size_t k = 0; k < lanes; ++k) sums[k] += uint32_t{add[k]} - uint32_t{sub[k]};
  } else if (add) {
    for (size_t k = 0; k < lanes; ++k) sums[k] += add[k];
  } else if (sub) {
    for (size_t k = 0; k < lanes; ++k) sums[k] -= sub[k];
  }
}

// emit_row then slide_sums with both rows present, in one sweep; false (nothing done) where
// the fast path does not apply.
bool emit_and_slide(uint8_t* dst, uint32_t* sums, const uint8_t* add, const uint8_t* sub,
                    uint32_t px, uint32_t d) {
#if defined(__SSE2__)
  if (d > kFloatDivMax || px % 4 != 0) return false;
  const __m128 inv = _mm_set1_ps(1.0f / static_cast<float>(d));
  for (uint32_t j = 0; j < px; j += 4) {
    __m128i* sv = reinterpret_cast<__m128i*>(sums + size_t{j} * 4);
    __m128i s[4], in[4], out[4];
    for (int k = 0; k < 4; ++k) s[k] = _mm_loadu_si128(sv + k);
    emit4(dst + size_t{j} * 4, s[0], s[1], s[2], s[3], inv);
    widen4(add + size_t{j} * 4, in);
    widen4(sub + size_t{j} * 4, out);
    for (int k = 0; k < 4; ++k)
      _mm_storeu_si128(sv + k, _mm_add_epi32(s[k], _mm_sub_epi32(in[k], out[k])));
  }
  return true;
#else
  (void)dst, (void)sums, (void)add, (void)sub, (void)px, (void)d;
  return false;
#endif
}

}  // namespace

namespace box_blur {

// Horizontal pass over the region.
void horizontal_pass(const Canvas& c, const Region& g, uint32_t r) {
  const uint32_t n = g.w();
  std::vector<uint8_t> orig(size_t{n} * 4);
  for (uint32_t y = g.y0; y < g.y1; ++y) {
    uint8_t* p = c.at(g.x0, y);
    std::memcpy(orig.data(), p, orig.size());
    blur_row(p, orig.data(), n, r);
  }
}

// Vertical pass over the region, one strip of columns at a time.
void vertical_pass(const Canvas& c, const Region& g, uint32_t r) {
  constexpr uint32_t kStrip = 256;
  const uint32_t n = g.h();
  const size_t stride = size_t{c.width} * 4;
  // Original rows still needed after they were overwritten: rows i - r .. i.
  const bool needs_ring = r < n;
  const size_t ring_rows = needs_ring ? size_t{r} + 1 : 0;
  const uint32_t strip_max = std::min(kStrip, g.w());
  std::vector<uint32_t> sums(size_t{strip_max} * 4);
  std::vector<uint8_t> ring(ring_rows * strip_max * 4);

  for (uint32_t xs = g.x0; xs < g.x1; xs += kStrip) {
    const uint32_t px = std::min(kStrip, g.x1 - xs);
    const size_t bytes = size_t{px} * 4;
    uint8_t* top = c.at(xs, g.y0);
    auto row = [&](uint32_t i) { return top + size_t{i} * stride; };
    std::fill(sums.begin(), sums.end(), 0u);
    for (uint32_t k = 0; k < window_hi(0, r, n); ++k) slide_sums(sums.data(), row(k), nullptr, px);

    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* dst = row(i);
      if (needs_ring) std::memcpy(ring.data() + (i % ring_rows) * bytes, dst, bytes);
      const uint32_t lo = i > r ? i - r : 0;
      const uint32_t d = window_hi(i, r, n) - lo;
      const uint8_t* add = uint64_t{i} + r + 1 < n ? row(i + r + 1) : nullptr;
      const uint8_t* sub = i >= r ? ring.data() + ((i - r) % ring_rows) * bytes : nullptr;
      if (add && sub && emit_and_slide(dst, sums.data(), add, sub, px, d)) continue;
      emit_row(dst, sums.data(), px, d);
      slide_sums(sums.data(), add, sub, px);
    }
  }
}

}  // namespace box_blur

void box_blur_region(std::span<uint8_t> pixels, uint32_t width, uint32_t height, uint32_t radius,
                     const PixelBox& box) {
  Canvas c = pixel_ops::make_canvas(pixels, width, height);
  Region g = pixel_ops::filter_region(c, box.x, box.y, box.width, box.height);
  if (g.empty() || radius == 0) return;
  for (int round = 0; round < 2; ++round) {
    box_blur::horizontal_pass(c, g, radius);
    box_blur::vertical_pass(c, g, radius);
  }
}

}  // namespace vexil_app::shot_annotate
