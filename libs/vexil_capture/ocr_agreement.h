// How well a reading agrees with the picture it was read from, to choose between readings of one
// area that differ (Chinese read with the Simplified and with the Traditional model, a page read
// at its own size and shrunk): each line's text is drawn in the system's sans-serif and compared
// with the pixels of its box. The engines' confidences cannot choose: a model reads the other
// script's glyphs as its own, and a line of ideographs misread as Latin letters, with confidence.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vexil_capture/ocr.h"

namespace vexil_capture::ocr_agreement {

// True when `text` holds a CJK ideograph.
bool has_han(std::string_view text);

// The picture's ink (its distance from the colour of its edge) that the layout's lines explain,
// each line weighted by how closely its text, drawn, matches the ink of its box: 0 to 1, higher
// for a reading that misses less of the picture and reads what it covers more truly. `bgra` as
// for recognize_layout.
double agreement(const OcrLayout& layout, std::span<const uint8_t> bgra, uint32_t width,
                 uint32_t height);

}  // namespace vexil_capture::ocr_agreement
