// The overlap searches the stitcher is built on (scrolling.h has the rules): exact searches on
// row hashes, the sampled search for frames drawn a little differently, and their checks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vexil_app/scrolling/scrolling.h"

namespace vexil_app::scrolling::overlap {

// Every overlap of one fixed band at the top (as first new rows) whose rows repeat the last
// frame's exactly, or, with `band` > 0, all but one band of at most `band` rows (a caret that
// blinked while the page moved). Only the rows above `bottom` rows at the bottom (a fixed band
// there) are compared. The bands at the top are tried from `top` rows on, then the percentages
// of the height above it; the first that gives any overlap is written to `trim_used`. An overlap
// inside one run of a repeated row is none.
std::vector<uint32_t> overlaps_by_rows(std::span<const uint64_t> last,
                                       std::span<const uint64_t> next, uint32_t band,
                                       uint32_t bottom = 0, uint32_t top = 0,
                                       uint32_t* trim_used = nullptr);

// One overlap among `found`: the only one, or the one that adds `expected_rows` (the page's rows
// end at `end`).
std::optional<uint32_t> one_overlap(const std::vector<uint32_t>& found, uint32_t end,
                                    uint32_t expected_rows);

// The rows that differ between two frames of one size (by their hashes) all lie in one band of
// at most `most` rows: a caret blinking, a spinner turning, not the page moving.
bool changed_in_one_short_band(std::span<const uint64_t> last, std::span<const uint64_t> next,
                               uint32_t most);

// Where the sampled search joined two frames: the new frame's rows [trim, trim + k) repeat the
// last frame's bottom k rows.
struct Join {
  uint32_t trim = 0, k = 0;
};
std::optional<Join> sampled_overlap(const SampledFrame& last, const SampledFrame& next);

// Every row of the candidate overlap over every column: no pixel off by more than a little
// (text drawn again with other rounding), but for one band of at most `band` rows.
bool overlap_holds(std::span<const uint8_t> last, std::span<const uint8_t> next, uint32_t width,
                   uint32_t height, uint32_t trim, uint32_t k, uint32_t band);

// Address space for the longest result, so that appending never moves the rows.
void reserve_result(std::vector<uint8_t>& rows, uint64_t bytes);

}  // namespace vexil_app::scrolling::overlap
