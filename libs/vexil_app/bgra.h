// Packed BGRA images (4 bytes a pixel, rows without padding): size arithmetic in 64 bits and the
// allocation of new canvases, which fails with an error instead of ending the process.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_app::bgra {

// Byte length of a width x height image, or nothing when it does not fit 64 bits.
std::optional<uint64_t> byte_len(uint32_t width, uint32_t height);

// True when the buffer holds at least width x height x 4 bytes.
bool holds(size_t buffer_len, uint32_t width, uint32_t height);

// v (0 or more, else 0) to the nearest integer, halves up, at most 255; exact and without a
// library call, for the inner loops of the composers.
inline uint8_t round_to_byte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  const int i = static_cast<int>(v);
  return static_cast<uint8_t>(i + (v - static_cast<float>(i) >= 0.5f));
}

// The bilinear sample of four neighbouring pixels, every channel (not premultiplied)
// (p00 (1 - fx) + p10 fx)(1 - fy) + (p01 (1 - fx) + p11 fx) fy rounded as round_to_byte does.
// SSE2 computes the four channels at once with the same float operations, so the result is
// the plain rule's to the bit.
inline uint32_t sample_bilinear(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01,
                                const uint8_t* p11, float fx, float fy) {
  const __m128i zero = _mm_setzero_si128();
  auto load = [&](const uint8_t* p) {
    int32_t v;
    __builtin_memcpy(&v, p, 4);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero));
  };
  const __m128 wx = _mm_set1_ps(fx), ix = _mm_set1_ps(1 - fx);
  const __m128 wy = _mm_set1_ps(fy), iy = _mm_set1_ps(1 - fy);
  const __m128 top = _mm_add_ps(_mm_mul_ps(load(p00), ix), _mm_mul_ps(load(p10), wx));
  const __m128 bottom = _mm_add_ps(_mm_mul_ps(load(p01), ix), _mm_mul_ps(load(p11), wx));
  const __m128 v = _mm_add_ps(_mm_mul_ps(top, iy), _mm_mul_ps(bottom, wy));
  // Whole part, plus one where the fraction is at least a half; the sum of non-negative terms
  // never goes below 0, and packing saturates at 255.
  __m128i i = _mm_cvttps_epi32(v);
  const __m128 frac = _mm_sub_ps(v, _mm_cvtepi32_ps(i));
  i = _mm_sub_epi32(i, _mm_castps_si128(_mm_cmpge_ps(frac, _mm_set1_ps(0.5f))));
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(i, zero), zero);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
}

// The plain rule of sample_bilinear, for tests.
inline uint32_t sample_bilinear_plain(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01,
                                      const uint8_t* p11, float fx, float fy) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const float top = p00[k] * (1 - fx) + p10[k] * fx;
    const float bottom = p01[k] * (1 - fx) + p11[k] * fx;
    out |= uint32_t{round_to_byte(top * (1 - fy) + bottom * fy)} << (8 * k);
  }
  return out;
}

// An image with its size. `pixels` normally holds width x height x 4 bytes; functions that
// accept images say what they do with a shorter buffer.
struct Image {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// A canvas that could not be allocated.
struct AllocError {
  uint64_t width = 0;
  uint64_t height = 0;
  std::string message() const;
};

// Largest canvas this program allocates, in bytes; larger requests fail without trying.
inline constexpr uint64_t kMaxCanvasBytes = uint64_t{1} << 36;

// A zero-filled (fully transparent) canvas.
vexil_core::Result<std::vector<uint8_t>, AllocError> allocate(uint32_t width, uint32_t height);

// A copy of `bytes`; the size is checked like a canvas of width x height.
vexil_core::Result<std::vector<uint8_t>, AllocError> copy(std::span<const uint8_t> bytes,
                                                          uint32_t width, uint32_t height);

}  // namespace vexil_app::bgra
