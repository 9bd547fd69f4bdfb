// Parts beside a scrolled page that do not scroll with it (a side list, a panel) kept once in the
// long image: beside the page's first screen as the first frame showed them, beside a band fixed
// at the bottom as well, and their ground colour in between, so that neither a sash nor a list's
// blank rest runs down the image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vexil_app/scrolling/fixed_parts.h"

namespace vexil_app::scrolling {

// The frame columns the image keeps: the page's, and a part on either side of it wider than
// `widest_left_out` (narrower ones, a scroll bar or a border, stay out).
Columns kept_columns(Columns page, uint32_t frame_width, uint32_t widest_left_out);

// The page's rows (`page.count()` wide, `rows` tall) widened to the columns `kept` of the first
// frame (frame_width × frame_height, in which `page` and `kept` lie): beside the image's first
// rows the first frame's own, beside the rows at its end that repeat the first frame's bottom
// (a band fixed there, more than plain rows) the first frame's bottom, and between them the colour
// most of the parts' last row above that band shows. Empty when a buffer does not hold its size,
// the columns do not nest, or the memory cannot be had.
std::vector<uint8_t> with_side_parts(std::span<const uint8_t> page_rows, uint32_t rows,
                                     std::span<const uint8_t> first, uint32_t frame_width,
                                     uint32_t frame_height, Columns page, Columns kept);

}  // namespace vexil_app::scrolling
