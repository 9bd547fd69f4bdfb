#include "vexil_render/testing/gl_fixture.h"

#include <cstdlib>

namespace vexil_render::testing {

void use_software_gl() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }

Rgba pixel_at(std::span<const uint8_t> bgra, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (size_t{y} * width + x) * 4;
  return {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]};
}

::testing::AssertionResult near_rgb(Rgba got, int r, int g, int b, int tolerance) {
  if (std::abs(got.r - r) <= tolerance && std::abs(got.g - g) <= tolerance &&
      std::abs(got.b - b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want (" << r
         << ", " << g << ", " << b << ") within " << tolerance;
}

Uniforms plain_uniforms(uint32_t width, uint32_t height, Float4 card, Float4 bg) {
  Uniforms u;
  u.out_size = {static_cast<float>(width), static_cast<float>(height)};
  u.bg0 = bg;
  u.bg1 = bg;
  u.video_rect = card;
  u.crop_uv = {0, 0, 1, 1};
  u.extra = {0, 0, 14, 0};
  u.has_video = 1;
  return u;
}

std::vector<uint8_t> solid_screen(uint32_t width, uint32_t height, uint8_t b, uint8_t g, uint8_t r,
                                  uint8_t a) {
  std::vector<uint8_t> px(size_t{width} * height * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = a;
  }
  return px;
}

}  // namespace vexil_render::testing
