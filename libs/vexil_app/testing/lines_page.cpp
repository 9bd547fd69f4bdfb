#include "vexil_app/testing/lines_page.h"

#include <cstdio>

#include "vexil_capture/testing/test_image.h"

namespace vexil_app::testing {

std::string numbered_line(uint32_t n) {
  char number[16];
  std::snprintf(number, sizeof number, "%04u", n);
  return std::string(number) + " same words on every line";
}

LinesPage numbered_lines_page(uint32_t count, uint32_t width, uint32_t pitch, uint32_t px) {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < count; ++i) lines.push_back(numbered_line(i + 1));
  return lines_page(lines, width, pitch, px);
}

LinesPage lines_page(const std::vector<std::string>& lines, uint32_t width, uint32_t pitch,
                     uint32_t px) {
  const auto count = static_cast<uint32_t>(lines.size());
  const uint32_t height = (count + 2) * pitch;
  auto canvas = vexil_capture::testing::Canvas::filled(width, height, {255, 255, 255, 255});
  for (uint32_t i = 0; i < count; ++i) {
    const auto baseline = static_cast<int>((i + 2) * pitch - (pitch - px) / 2 - px / 5);
    vexil_capture::testing::draw_text(canvas, lines[i], 4, baseline, static_cast<int>(px));
  }
  return {std::move(canvas.bgra), width, height};
}

}  // namespace vexil_app::testing
