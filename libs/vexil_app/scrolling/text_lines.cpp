#include "vexil_app/scrolling/text_lines.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vexil_app::scrolling {

namespace {

// Shades closer than this to a row's own are its ground (anti-aliasing and faint textures).
constexpr int kInkContrast = 48;
// Thinner runs are rules and borders, not text.
constexpr uint32_t kMinLineRows = 3;

int luma(const uint8_t* px) { return (px[0] * 29 + px[1] * 150 + px[2] * 77) >> 8; }

bool row_has_ink(const uint8_t* row, uint32_t width) {
  // The row's most common shade, in buckets of 8.
  std::array<uint32_t, 32> buckets{};
  for (uint32_t x = 0; x < width; ++x) ++buckets[size_t(luma(row + size_t{x} * 4)) >> 3];
  const auto most = std::max_element(buckets.begin(), buckets.end()) - buckets.begin();
  const int ground = int(most) * 8 + 4;
  for (uint32_t x = 0; x < width; ++x)
    if (std::abs(luma(row + size_t{x} * 4) - ground) > kInkContrast) return true;
  return false;
}

}  // namespace

uint32_t count_text_lines(std::span<const uint8_t> bgra, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || bgra.size() / 4 / width < height) return 0;
  uint32_t lines = 0, run = 0;
  for (uint32_t y = 0; y < height; ++y) {
    if (row_has_ink(bgra.data() + size_t{y} * width * 4, width)) {
      ++run;
      continue;
    }
    if (run >= kMinLineRows) ++lines;
    run = 0;
  }
  // A run still open at the last row is left out: the shot may end inside that line.
  return lines;
}

}  // namespace vexil_app::scrolling
