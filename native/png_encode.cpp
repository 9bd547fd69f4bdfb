#include "native/png_encode.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "native/png_stripes.h"

namespace vexil_native::png {

namespace {

constexpr int PNG_COMPRESSION_LEVEL = 2;
constexpr int PNG_FILTERS = PNG_FILTER_UP;

struct PngSink {
  std::vector<uint8_t>* out;
  uint8_t* row;  // one straight-alpha row of width × 4 bytes; null for straight input
  std::atomic<uint32_t>* rows_done;
  char error[200];
};

[[noreturn]] void png_fail(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message ? message : "PNG encoder error");
  png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

void png_append(png_structp png, png_bytep data, png_size_t len) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + len);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void png_flush_nothing(png_structp) {}

// Premultiplied BGRA to straight BGRA: c * 255 / a, rounded, for 0 < a < 255.
void unpremultiply_row(const uint8_t* src, uint8_t* dst, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
    const unsigned a = src[3];
    if (a == 0 || a == 255) {
      std::memcpy(dst, src, 4);
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      dst[c] = static_cast<uint8_t>(std::min(255u, (src[c] * 255u + a / 2) / a));
    }
    dst[3] = static_cast<uint8_t>(a);
  }
}

// Only trivially destructible objects live in this frame: libpng leaves it with longjmp.
bool encode_rows(PngSink* sink, const uint8_t* bgra, uint32_t width, uint32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, png_fail, png_warn);
  if (!png) {
    std::snprintf(sink->error, sizeof sink->error, "cannot create the PNG encoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(sink->error, sizeof sink->error, "cannot create the PNG encoder");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, png_append, png_flush_nothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTERS);
  png_write_info(png, info);
  png_set_bgr(png);
  const size_t stride = size_t{width} * 4;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = bgra + stride * y;
    if (sink->row != nullptr) {
      unpremultiply_row(src, sink->row, width);
      src = sink->row;
    }
    png_write_row(png, const_cast<png_bytep>(src));
    if (sink->rows_done != nullptr) sink->rows_done->fetch_add(1, std::memory_order_relaxed);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool encode_bgra(const uint8_t* bgra, uint32_t width, uint32_t height, Alpha alpha,
                 std::vector<uint8_t>& out, std::string& error, std::atomic<uint32_t>* rows_done) {
  if (width == 0 || height == 0 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
    error = "PNG image size " + std::to_string(width) + "x" + std::to_string(height) +
            " is not supported";
    return false;
  }
  if (uint64_t{width} * height > kStripedPixels)
    return encode_striped(bgra, width, height, alpha, out, error, rows_done);
  std::vector<uint8_t> row;
  try {
    if (alpha == Alpha::Premultiplied) row.resize(size_t{width} * 4);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  PngSink sink{&out, row.empty() ? nullptr : row.data(), rows_done, {}};
  if (encode_rows(&sink, bgra, width, height)) return true;
  error = sink.error;
  return false;
}

}  // namespace vexil_native::png
