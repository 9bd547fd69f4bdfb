// A small BGRA canvas for pixel tests: every pixel starts at one grey value and one alpha; the
// default alpha of 7 lets a test tell drawn pixels (alpha 255) from untouched ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexil_app::testing {

struct TestCanvas {
  uint32_t w, h;
  std::vector<uint8_t> px;

  TestCanvas(uint32_t w_, uint32_t h_, uint8_t v = 0, uint8_t alpha = 7)
      : w(w_), h(h_), px(size_t{w_} * h_ * 4, v) {
    for (size_t i = 3; i < px.size(); i += 4) px[i] = alpha;
  }
  uint8_t* at(uint32_t x, uint32_t y) { return &px[(size_t{y} * w + x) * 4]; }
  const uint8_t* at(uint32_t x, uint32_t y) const { return &px[(size_t{y} * w + x) * 4]; }
  uint8_t& b(uint32_t x, uint32_t y) { return at(x, y)[0]; }
  uint8_t b(uint32_t x, uint32_t y) const { return at(x, y)[0]; }
  uint8_t a(uint32_t x, uint32_t y) const { return at(x, y)[3]; }
  bool touched(uint32_t x, uint32_t y) const { return a(x, y) == 255; }
  std::span<uint8_t> span() { return px; }
};

}  // namespace vexil_app::testing
