// Parts beside a scrolled page that do not scroll with it (a side list, a panel) kept once in the
// long image: beside the page's first screen as the first frame showed them, beside a band fixed
// at the bottom as well, and their ground colour in between, so that neither a sash nor a list's
// blank rest runs down the image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexil_app/scrolling/fixed_parts.h"

namespace vexil_app::scrolling {

// Columns set aside beside the page past this many are more than a scroll bar (a side list, a
// panel): they are kept beside the page.
inline constexpr uint32_t kSidePartColumns = 32;

// The frame columns the image keeps: the page's, and a part on either side of it wider than
// `widest_left_out` (narrower ones, a scroll bar or a border, stay out).
Columns kept_columns(Columns page, uint32_t frame_width, uint32_t widest_left_out);

// How the kept parts run down an image of `rows` page rows: beside its first `from_first` rows
// the first frame's own, beside its last `band` rows the first frame's bottom, and `ground`
// between.
struct SideRun {
  uint32_t rows = 0;
  uint32_t from_first = 0;
  uint32_t band = 0;
  std::array<uint8_t, 4> ground{};
};
// The run of the parts beside `page_rows` as `with_side_parts` lays them; none where it gives
// nothing.
std::optional<SideRun> side_run(std::span<const uint8_t> page_rows, uint32_t rows,
                                std::span<const uint8_t> first, uint32_t frame_width,
                                uint32_t frame_height, Columns page, Columns kept);
// The pixel beside image row `y` at frame column `x` (a column of a kept part): the first
// frame's, or the ground's.
const uint8_t* side_pixel(const SideRun& run, std::span<const uint8_t> first, uint32_t frame_width,
                          uint32_t frame_height, uint32_t x, uint32_t y);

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
