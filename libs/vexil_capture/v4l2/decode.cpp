#include "vexil_capture/v4l2/decode.h"

#include <turbojpeg.h>

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil_capture::v4l2 {

namespace {

// A BGRA buffer of width × height pixels; none when the size is zero, too large, or memory
// runs out.
std::optional<BgraFrame> allocate(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide) {
    return std::nullopt;
  }
  BgraFrame f;
  f.width = width;
  f.height = height;
  try {
    f.bgra.resize(uint64_t(width) * height * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return f;
}

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One pixel by the integer BT.601 limited-range rule.
inline void yuv_pixel(int y, int u, int v, uint8_t* d) {
  const int c = y - 16, dd = u - 128, e = v - 128;
  d[0] = clamp_byte((298 * c + 516 * dd + 128) >> 8);
  d[1] = clamp_byte((298 * c - 100 * dd - 208 * e + 128) >> 8);
  d[2] = clamp_byte((298 * c + 409 * e + 128) >> 8);
  d[3] = 0xff;
}

#if defined(__SSE2__)
// Eight pixels: `y` holds their Y values as 16-bit lanes, `uv` the four U, V pairs they share
// (U0 V0 U1 V1 ...) as 16-bit lanes. Writes 32 bytes of BGRA. The arithmetic is the scalar
// rule's: 32-bit sums, an arithmetic shift, then saturation to 0..255 (the clamp).
inline void yuv8_to_bgra(__m128i y, __m128i uv, uint8_t* dst) {
  const __m128i c = _mm_sub_epi16(y, _mm_set1_epi16(16));
  const __m128i k298 = _mm_set1_epi16(298);
  const __m128i lo = _mm_mullo_epi16(c, k298);
  const __m128i hi = _mm_mulhi_epi16(c, k298);
  const __m128i round = _mm_set1_epi32(128);
  const __m128i y0 = _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round);  // pixels 0-3
  const __m128i y1 = _mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round);  // pixels 4-7

  const __m128i de = _mm_sub_epi16(uv, _mm_set1_epi16(128));
  const __m128i r_uv = _mm_madd_epi16(de, _mm_set1_epi32((409 << 16) | 0));
  const __m128i g_uv =
      _mm_madd_epi16(de, _mm_set1_epi32(int32_t(uint32_t(-208) << 16) | (uint32_t(-100) & 0xffff)));
  const __m128i b_uv = _mm_madd_epi16(de, _mm_set1_epi32(516));

  auto channel = [&](__m128i pair_terms) {
    const __m128i t0 = _mm_unpacklo_epi32(pair_terms, pair_terms);  // pairs 0, 0, 1, 1
    const __m128i t1 = _mm_unpackhi_epi32(pair_terms, pair_terms);  // pairs 2, 2, 3, 3
    const __m128i v0 = _mm_srai_epi32(_mm_add_epi32(y0, t0), 8);
    const __m128i v1 = _mm_srai_epi32(_mm_add_epi32(y1, t1), 8);
    return _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_setzero_si128());
  };
  const __m128i b = channel(b_uv);
  const __m128i g = channel(g_uv);
  const __m128i r = channel(r_uv);
  const __m128i bg = _mm_unpacklo_epi8(b, g);
  const __m128i ra = _mm_unpacklo_epi8(r, _mm_set1_epi8(char(0xff)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg, ra));
}
#endif

void grey_to_bgra(const uint8_t* s, uint64_t pixels, uint8_t* d) {
  for (uint64_t i = 0; i < pixels; ++i, d += 4) {
    d[0] = d[1] = d[2] = s[i];
    d[3] = 0xff;
  }
}

// RGB (bgr false) or BGR (bgr true) triples to BGRA.
void triples_to_bgra(const uint8_t* s, uint64_t pixels, bool bgr, uint8_t* d) {
  for (uint64_t i = 0; i < pixels; ++i, s += 3, d += 4) {
    d[0] = bgr ? s[0] : s[2];
    d[1] = s[1];
    d[2] = bgr ? s[2] : s[0];
    d[3] = 0xff;
  }
}

}  // namespace

bool yuyv_to_bgra(std::span<const uint8_t> data, uint32_t width, uint32_t height, uint8_t* dst) {
  const uint64_t pixels = uint64_t(width) * height;
  if (data.size() % 4 != 0 || data.size() / 2 < pixels) return false;
  const uint8_t* s = data.data();
  uint64_t i = 0;
#if defined(__SSE2__)
  const __m128i low_bytes = _mm_set1_epi16(0x00ff);
  for (; i + 8 <= pixels; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 2));
    yuv8_to_bgra(_mm_and_si128(v, low_bytes), _mm_srli_epi16(v, 8), dst + i * 4);
  }
#endif
  for (; i < pixels; ++i) {
    const uint8_t* pair = s + (i / 2) * 4;
    yuv_pixel(pair[(i % 2) * 2], pair[1], pair[3], dst + i * 4);
  }
  return true;
}

bool nv12_to_bgra(std::span<const uint8_t> data, uint32_t width, uint32_t height, uint8_t* dst) {
  if (width % 2 != 0 || height % 2 != 0) return false;
  const uint64_t luma = uint64_t(width) * height;
  if (data.size() != luma * 3 / 2) return false;
  const uint8_t* ys = data.data();
  const uint8_t* uvs = ys + luma;
  for (uint32_t row = 0; row < height; ++row) {
    const uint8_t* y = ys + uint64_t(row) * width;
    const uint8_t* uv = uvs + uint64_t(row / 2) * width;
    uint8_t* d = dst + uint64_t(row) * width * 4;
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 8 <= width; x += 8) {
      const __m128i yv =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero);
      const __m128i uvv =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv + x)), zero);
      yuv8_to_bgra(yv, uvv, d + uint64_t(x) * 4);
    }
#endif
    for (; x < width; ++x) {
      yuv_pixel(y[x], uv[x & ~1u], uv[(x & ~1u) + 1], d + uint64_t(x) * 4);
    }
  }
  return true;
}

FrameDecoder::FrameDecoder() = default;

FrameDecoder::~FrameDecoder() {
  if (jpeg_) tjDestroy(static_cast<tjhandle>(jpeg_));
}

std::optional<BgraFrame> FrameDecoder::decode(FrameFormat format, uint32_t width, uint32_t height,
                                              std::span<const uint8_t> data) {
  if (format == FrameFormat::Mjpeg) return decode_jpeg(data);
  const uint64_t pixels = uint64_t(width) * height;
  switch (format) {
    case FrameFormat::Yuyv:
      if (data.size() % 4 != 0 || data.size() / 2 < pixels) return std::nullopt;
      break;
    case FrameFormat::Nv12:
      if (width % 2 || height % 2 || data.size() != pixels * 3 / 2) return std::nullopt;
      break;
    case FrameFormat::Grey:
      if (data.size() < pixels) return std::nullopt;
      break;
    case FrameFormat::Rgb24:
    case FrameFormat::Bgr24:
      if (data.size() / 3 < pixels) return std::nullopt;
      break;
    case FrameFormat::Mjpeg:
      break;
  }
  auto frame = allocate(width, height);
  if (!frame) return std::nullopt;
  uint8_t* d = frame->bgra.data();
  switch (format) {
    case FrameFormat::Yuyv:
      yuyv_to_bgra(data, width, height, d);
      break;
    case FrameFormat::Nv12:
      nv12_to_bgra(data, width, height, d);
      break;
    case FrameFormat::Grey:
      grey_to_bgra(data.data(), pixels, d);
      break;
    case FrameFormat::Rgb24:
    case FrameFormat::Bgr24:
      triples_to_bgra(data.data(), pixels, format == FrameFormat::Bgr24, d);
      break;
    case FrameFormat::Mjpeg:
      break;
  }
  return frame;
}

std::optional<BgraFrame> FrameDecoder::decode_jpeg(std::span<const uint8_t> data) {
  if (data.empty() || data.size() > 0x7fffffffu) return std::nullopt;
  if (!jpeg_) jpeg_ = tjInitDecompress();
  if (!jpeg_) return std::nullopt;
  auto* tj = static_cast<tjhandle>(jpeg_);
  auto* bytes = const_cast<unsigned char*>(data.data());
  const auto size = static_cast<unsigned long>(data.size());
  // The size comes from the frame's own header; frames without Huffman tables (as many cameras
  // send them) decode with the standard tables.
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, bytes, size, &w, &h, &subsampling, &colorspace) != 0) {
    return std::nullopt;
  }
  if (w <= 0 || h <= 0) return std::nullopt;
  auto frame = allocate(uint32_t(w), uint32_t(h));
  if (!frame) return std::nullopt;
  // A warning (a truncated or damaged frame) stops the decoding: the frame is dropped.
  if (tjDecompress2(tj, bytes, size, frame->bgra.data(), w, 0, h, TJPF_BGRA,
                    TJFLAG_STOPONWARNING) != 0) {
    return std::nullopt;
  }
  return frame;
}

}  // namespace vexil_capture::v4l2
