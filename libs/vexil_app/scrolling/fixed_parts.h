// The parts of a scrolled window that do not scroll with its page: bands at the top and the
// bottom (a toolbar, a status line, the desktop under a selection that reaches past the window)
// and columns at either side (a scroll bar whose thumb moves, a side panel, a window's edge).
// The stitcher judges an overlap on what scrolls and keeps the fixed parts out of its joins.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vexil_app::scrolling {

// A range of frame columns, [lo, hi).
struct Columns {
  uint32_t lo = 0, hi = 0;
  uint32_t count() const { return hi - lo; }
  bool operator==(const Columns&) const = default;
};

// How many rows at the top (at the bottom) two frames' row hashes show alike, at the same place:
// at most `most`.
uint32_t same_rows_at_top(std::span<const uint64_t> last, std::span<const uint64_t> next,
                          uint32_t most);
uint32_t same_rows_at_bottom(std::span<const uint64_t> last, std::span<const uint64_t> next,
                             uint32_t most);

// The columns of `next` whose rows between the bands (`top` rows at the top, `bottom` at the
// bottom) repeat rows of `last` moved up by one distance, the distance most columns with
// something on them agree on: the page. Columns at either side that do not repeat them (a
// scroll bar, a side panel) are left out. None when no distance is agreed on, when a column
// between the page's first and last disagrees, or when the page would be narrower than a third
// of `within`.
std::optional<Columns> scrolling_columns(std::span<const uint8_t> last,
                                         std::span<const uint8_t> next, uint32_t width,
                                         uint32_t height, Columns within, uint32_t top,
                                         uint32_t bottom);

}  // namespace vexil_app::scrolling
