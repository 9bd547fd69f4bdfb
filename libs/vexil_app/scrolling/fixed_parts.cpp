#include "vexil_app/scrolling/fixed_parts.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "vexil_app/bgra.h"
#include "vexil_app/scrolling/scrolling.h"

namespace vexil_app::scrolling {

namespace {

// Columns are first compared in strips of this many, then one by one at a strip that differs.
constexpr uint32_t kStripColumns = 8;
// A page between the bands shorter than this gives no distance to trust.
constexpr uint32_t kFewestPageRows = 16;
// A strip that repeats at more distances than this (a pattern) has no say in the distance.
constexpr size_t kMostDistancesOfAVote = 4;

// Row hashes of each strip of columns, strip after strip.
struct Strips {
  uint32_t count = 0, height = 0;
  std::vector<uint64_t> hashes;
  std::span<const uint64_t> rows(uint32_t s) const {
    return {hashes.data() + size_t{s} * height, height};
  }
};

Strips strips_of(std::span<const uint8_t> frame, uint32_t width, uint32_t height) {
  Strips out;
  out.count = (width + kStripColumns - 1) / kStripColumns;
  out.height = height;
  out.hashes.resize(size_t{out.count} * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = frame.data() + size_t{y} * width * 4;
    for (uint32_t s = 0; s < out.count; ++s) {
      const uint32_t x = s * kStripColumns;
      out.hashes[size_t{s} * height + y] =
          pixels_hash(row + size_t{x} * 4, std::min(kStripColumns, width - x));
    }
  }
  return out;
}

// Rows [top, end) of `next` repeat the rows of `last` `d` further down, as far as `last` goes.
bool repeats_at(std::span<const uint64_t> last, std::span<const uint64_t> next, uint32_t top,
                uint32_t end, uint32_t d) {
  for (uint32_t y = top; y + d < end; ++y)
    if (next[y] != last[y + d]) return false;
  return true;
}

// The same for one column of the frames, pixel by pixel.
bool column_repeats_at(std::span<const uint8_t> last, std::span<const uint8_t> next, uint32_t width,
                       uint32_t x, uint32_t top, uint32_t end, uint32_t d) {
  for (uint32_t y = top; y + d < end; ++y)
    if (std::memcmp(next.data() + (size_t{y} * width + x) * 4,
                    last.data() + (size_t{y + d} * width + x) * 4, 3) != 0)
      return false;
  return true;
}

// The distance most strips with something on them repeat at; none when two tie.
std::optional<uint32_t> voted_distance(const Strips& last, const Strips& next, uint32_t top,
                                       uint32_t end) {
  const uint32_t rows = end - top;
  const uint32_t fewest_overlap = std::max<uint32_t>(8, rows / 10);
  if (rows <= fewest_overlap) return std::nullopt;
  std::vector<uint32_t> votes(rows, 0);
  std::vector<uint32_t> found;
  for (uint32_t s = 0; s < next.count; ++s) {
    const auto n = next.rows(s), l = last.rows(s);
    // Rows before `change` are all alike: an overlap within them agrees at any distance.
    uint32_t change = top;
    while (change < end && n[change] == n[top]) ++change;
    found.clear();
    for (uint32_t d = 1; d + fewest_overlap <= rows && change + d < end; ++d)
      if (repeats_at(l, n, top, end, d)) {
        found.push_back(d);
        if (found.size() > kMostDistancesOfAVote) break;
      }
    if (found.size() > kMostDistancesOfAVote) continue;
    for (uint32_t d : found) ++votes[d];
  }
  const auto best = std::max_element(votes.begin(), votes.end());
  if (*best == 0 || std::count(votes.begin(), votes.end(), *best) > 1) return std::nullopt;
  return static_cast<uint32_t>(best - votes.begin());
}

// Most rows of column x between `top` and `end` are the same in both frames, in place: the column
// does not scroll (a scroll bar's trough with its thumb moved a little, a panel). A column of the
// page changes in place wherever it shows something.
bool mostly_in_place(std::span<const uint8_t> last, std::span<const uint8_t> next, uint32_t width,
                     uint32_t x, uint32_t top, uint32_t end) {
  uint32_t same = 0;
  for (uint32_t y = top; y < end; ++y) {
    const size_t at = (size_t{y} * width + x) * 4;
    same += std::memcmp(last.data() + at, next.data() + at, 3) == 0;
  }
  return same * 2 >= end - top;
}

// The colour of the pixel at (x, y), BGR packed.
uint32_t colour_at(std::span<const uint8_t> frame, uint32_t width, uint32_t x, uint32_t y) {
  const uint8_t* p = frame.data() + (size_t{y} * width + x) * 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

// Whether every pixel of column x between `top` and `end` is one colour, and which.
std::optional<uint32_t> plain_column(std::span<const uint8_t> frame, uint32_t width, uint32_t x,
                                     uint32_t top, uint32_t end) {
  const uint32_t first = colour_at(frame, width, x, top);
  for (uint32_t y = top + 1; y < end; ++y)
    if (colour_at(frame, width, x, y) != first) return std::nullopt;
  return first;
}

// The colour most pixels of columns [x0, x1) between `top` and `end` have: on a strip of the page
// that shows something, its ground.
uint32_t ground_colour(std::span<const uint8_t> frame, uint32_t width, uint32_t x0, uint32_t x1,
                       uint32_t top, uint32_t end) {
  std::unordered_map<uint32_t, uint32_t> counts;
  for (uint32_t y = top; y < end; ++y)
    for (uint32_t x = x0; x < x1; ++x) ++counts[colour_at(frame, width, x, y)];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

}  // namespace

uint32_t same_rows_at_top(std::span<const uint64_t> last, std::span<const uint64_t> next,
                          uint32_t most) {
  uint32_t n = 0;
  while (n < most && n < last.size() && n < next.size() && last[n] == next[n]) ++n;
  return n;
}

uint32_t same_rows_at_bottom(std::span<const uint64_t> last, std::span<const uint64_t> next,
                             uint32_t most) {
  if (last.size() != next.size()) return 0;
  uint32_t n = 0;
  while (n < most && n < last.size() && last[last.size() - 1 - n] == next[next.size() - 1 - n]) ++n;
  return n;
}

std::optional<Columns> scrolling_columns(std::span<const uint8_t> last,
                                         std::span<const uint8_t> next, uint32_t width,
                                         uint32_t height, Columns within, uint32_t top,
                                         uint32_t bottom) {
  if (!bgra::holds(last.size(), width, height) || !bgra::holds(next.size(), width, height) ||
      within.hi > width || within.lo >= within.hi ||
      uint64_t{top} + bottom + kFewestPageRows > height)
    return std::nullopt;
  const uint32_t end = height - bottom;
  // Strips over the whole width; only those inside `within` count.
  const Strips a = strips_of(last, width, height), b = strips_of(next, width, height);
  const auto d = voted_distance(a, b, top, end);
  if (!d) return std::nullopt;
  const uint32_t first_strip = within.lo / kStripColumns;
  const uint32_t end_strip = (within.hi + kStripColumns - 1) / kStripColumns;
  std::vector<bool> agrees(b.count, false);
  std::optional<uint32_t> first, last_agreeing;
  uint32_t showing = 0, voters = 0;
  for (uint32_t s = first_strip; s < end_strip; ++s) {
    agrees[s] = repeats_at(a.rows(s), b.rows(s), top, end, *d);
    // A strip that shows something and repeats at the distance is the page.
    uint32_t change = top;
    while (change < end && b.rows(s)[change] == b.rows(s)[top]) ++change;
    if (change + *d >= end) continue;
    ++showing;
    if (!agrees[s]) continue;
    ++voters;
    if (!first) first = s;
    last_agreeing = s;
  }
  // Most strips that show something must move together: a few that agree by chance are no page.
  if (!first || voters * 2 <= showing) return std::nullopt;
  for (uint32_t s = *first; s <= *last_agreeing; ++s)
    if (!agrees[s]) return std::nullopt;  // a column in the middle of the page did not scroll
  // Columns on one plain colour show no motion: beside the page they are its own margin only
  // on its ground colour. A sash, a panel's plain rest or a trough stand still and stay out.
  const uint32_t ground = ground_colour(next, width, *first * kStripColumns,
                                        std::min(width, (*first + 1) * kStripColumns), top, end);
  const auto page_column = [&](uint32_t x) {
    if (!column_repeats_at(last, next, width, x, top, end, *d)) return false;
    const auto plain = plain_column(next, width, x, top, end);
    return !plain || *plain == ground;
  };
  const auto page_strip = [&](uint32_t s) {
    for (uint32_t x = s * kStripColumns; x < std::min(width, (s + 1) * kStripColumns); ++x)
      if (!page_column(x)) return false;
    return true;
  };
  uint32_t lo_strip = *first, hi_strip = *last_agreeing + 1;
  while (lo_strip > first_strip && agrees[lo_strip - 1] && page_strip(lo_strip - 1)) --lo_strip;
  while (hi_strip < end_strip && agrees[hi_strip] && page_strip(hi_strip)) ++hi_strip;
  Columns page{std::max(within.lo, lo_strip * kStripColumns),
               std::min(within.hi, hi_strip * kStripColumns)};
  // The page's edge strips may hold a few columns that are not page (a pane's border), and the
  // strips beside them that differ may still begin (end) with page columns.
  for (uint32_t n = 1; n < kStripColumns && page.count() > 1 && !page_column(page.lo); ++n)
    ++page.lo;
  for (uint32_t n = 1; n < kStripColumns && page.count() > 1 && !page_column(page.hi - 1); ++n)
    --page.hi;
  while (page.lo > within.lo && page_column(page.lo - 1)) --page.lo;
  while (page.hi < within.hi && page_column(page.hi)) ++page.hi;
  if (uint64_t{page.count()} * 3 < within.count() || page.count() < kStripColumns)
    return std::nullopt;
  // What is set aside must stand still: a column that changed in place is page that did not join.
  for (uint32_t x = within.lo; x < within.hi; ++x)
    if ((x < page.lo || x >= page.hi) && !mostly_in_place(last, next, width, x, top, end))
      return std::nullopt;
  return page;
}

}  // namespace vexil_app::scrolling
