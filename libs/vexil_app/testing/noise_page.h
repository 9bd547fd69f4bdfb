// Pages for the tests of scrolling captures: a deterministic noise texture that changes smoothly
// from pixel to pixel (value noise on an 8-pixel grid) so that a frame cut a few rows off lines
// up better than an unrelated one, yet no two rows of a page are alike.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vexil_app::testing {

// A width × height BGRA page, alpha 255; a different seed gives a different page.
std::vector<uint8_t> noise_page(uint32_t width, uint32_t height, uint64_t seed);

// Rows [first, first + count) of a `width`-wide image.
std::vector<uint8_t> rows_of(std::span<const uint8_t> image, uint32_t width, uint32_t first,
                             uint32_t count);

// Columns [first, first + count) of a `width`-wide, `height`-tall image.
std::vector<uint8_t> columns_of(std::span<const uint8_t> image, uint32_t width, uint32_t height,
                                uint32_t first, uint32_t count);

// `top` (width × top_rows) stacked above `bottom`.
std::vector<uint8_t> stacked(std::span<const uint8_t> top, std::span<const uint8_t> bottom);

}  // namespace vexil_app::testing
