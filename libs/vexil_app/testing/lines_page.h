// A page of numbered lines that look alike for the tests of scrolling captures: black text on
// white, every line the same words after its own number, so that lines differ only in a few
// digits (the case a sparse comparison of rows mistakes for a match).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexil_app::testing {

struct LinesPage {
  std::vector<uint8_t> pixels;  // BGRA, alpha 255
  uint32_t width = 0;
  uint32_t height = 0;
};

// `count` lines `pitch` pixels apart, text `px` pixels high, numbered from 1 with four digits
// ("0001 ..."), on a `width`-wide page with `pitch` blank rows above the first line.
LinesPage numbered_lines_page(uint32_t count, uint32_t width, uint32_t pitch, uint32_t px);

// The same for any lines of text, drawn in order.
LinesPage lines_page(const std::vector<std::string>& lines, uint32_t width, uint32_t pitch,
                     uint32_t px);

// The text of line `n` as numbered_lines_page draws it.
std::string numbered_line(uint32_t n);

}  // namespace vexil_app::testing
