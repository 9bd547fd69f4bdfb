// PNG bytes from both encoders (libpng for ordinary pictures, the banded one above
// kStripedPixels) read back through libpng: the same pixels, straight alpha from premultiplied
// input, and every row counted.
#include "native/png_encode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "native/png_stripes.h"

namespace vexil_native::png {
namespace {

// Screen-like BGRA: flat bands, text-like noise, a gradient, and partly transparent pixels
// (premultiplied when `premultiplied`).
std::vector<uint8_t> encoder_input(uint32_t w, uint32_t h, bool premultiplied) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      const bool ink = ((x * 7 + y * 13) % 29) < 6 && (y % 40) > 12;
      p[0] = ink ? 30 : uint8_t(200 + (y / 64) % 40);
      p[1] = uint8_t((x * 255) / std::max<uint32_t>(w - 1, 1));
      p[2] = uint8_t((x ^ y) & 0xFF);
      p[3] = (x % 97 == 0) ? 0 : (y % 53 == 0) ? uint8_t(40 + x % 200) : 255;
      if (premultiplied && p[3] < 255)
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * p[3] + 127) / 255);
    }
  return px;
}

// The straight RGBA the file should hold.
std::vector<uint8_t> expected_rgba(const std::vector<uint8_t>& bgra, bool premultiplied) {
  std::vector<uint8_t> out(bgra.size());
  for (size_t i = 0; i < bgra.size(); i += 4) {
    const unsigned a = bgra[i + 3];
    for (int c = 0; c < 3; ++c) {
      unsigned v = bgra[i + 2 - c];
      if (premultiplied && a != 0 && a != 255) v = std::min(255u, (v * 255u + a / 2) / a);
      out[i + c] = uint8_t(v);
    }
    out[i + 3] = uint8_t(a);
  }
  return out;
}

struct ReadBack {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
};

ReadBack read_png_bytes(const std::vector<uint8_t>& file) {
  ReadBack back;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    back.error = image.message;
    return back;
  }
  image.format = PNG_FORMAT_RGBA;
  back.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, back.rgba.data(), 0, nullptr)) {
    back.error = image.message;
    return back;
  }
  back.width = image.width;
  back.height = image.height;
  return back;
}

TEST(PngEncode, BothEncodersKeepEveryPixel) {
  struct Case {
    const char* name;
    uint32_t width, height;
    Alpha alpha;
  };
  const Case cases[] = {
      {"small, libpng", 300, 200, Alpha::Straight},
      {"small premultiplied, libpng", 257, 131, Alpha::Premultiplied},
      {"bands, last band of 2 rows", 2100, 2050, Alpha::Straight},
      {"bands, premultiplied", 2300, kStripeRows * 16, Alpha::Premultiplied},
      {"one band per thread and fewer", 40000, 120, Alpha::Straight},
      {"narrow and tall", 9, 480000, Alpha::Premultiplied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool pre = c.alpha == Alpha::Premultiplied;
    const auto input = encoder_input(c.width, c.height, pre);
    std::vector<uint8_t> file;
    std::string error;
    std::atomic<uint32_t> rows{0};
    ASSERT_TRUE(encode_bgra(input.data(), c.width, c.height, c.alpha, file, error, &rows)) << error;
    EXPECT_EQ(rows.load(), c.height);
    const ReadBack back = read_png_bytes(file);
    ASSERT_TRUE(back.error.empty()) << back.error;
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_TRUE(back.rgba == expected_rgba(input, pre));
  }
}

// The banded file is the same on every run (its bands do not follow the threads), and it is
// about as small as libpng's at the same settings.
TEST(PngEncode, BandedFileIsStableAndCompact) {
  const uint32_t w = 2000, h = 2000;
  const auto input = encoder_input(w, h, false);
  std::vector<uint8_t> first, second, reference;
  std::string error;
  ASSERT_TRUE(encode_striped(input.data(), w, h, Alpha::Straight, first, error, nullptr));
  ASSERT_TRUE(encode_striped(input.data(), w, h, Alpha::Straight, second, error, nullptr));
  EXPECT_TRUE(first == second);
  // Below the band threshold the same pixels go through libpng.
  ASSERT_LE(uint64_t{w} * h, kStripedPixels);
  ASSERT_TRUE(encode_bgra(input.data(), w, h, Alpha::Straight, reference, error));
  EXPECT_LT(double(first.size()), double(reference.size()) * 1.05);
  EXPECT_TRUE(read_png_bytes(first).rgba == read_png_bytes(reference).rgba);
}

}  // namespace
}  // namespace vexil_native::png
