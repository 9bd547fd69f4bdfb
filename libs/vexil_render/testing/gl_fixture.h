// Helpers of the GL tests: Mesa's software renderer, pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "vexil_render/uniforms.h"

namespace vexil_render::testing {

// Selects llvmpipe before the first EGL call, so a test run directly draws as under ctest.
void use_software_gl();

class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { use_software_gl(); }
};

struct Rgba {
  int r, g, b, a;
};

// The pixel (x, y) of BGRA bytes `width` wide, as R, G, B, A.
Rgba pixel_at(std::span<const uint8_t> bgra, uint32_t width, uint32_t x, uint32_t y);

// Checks each channel within `tolerance` levels.
::testing::AssertionResult near_rgb(Rgba got, int r, int g, int b, int tolerance);

// A uniform block over `width` x `height` with the card covering `card` (no radius, no shadow),
// solid background `bg` and the whole source shown.
Uniforms plain_uniforms(uint32_t width, uint32_t height, Float4 card, Float4 bg);

// A screen of one BGRA colour.
std::vector<uint8_t> solid_screen(uint32_t width, uint32_t height, uint8_t b, uint8_t g, uint8_t r,
                                  uint8_t a = 255);

}  // namespace vexil_render::testing
