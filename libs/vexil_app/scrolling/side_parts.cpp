#include "vexil_app/scrolling/side_parts.h"

#include <array>
#include <cstring>
#include <new>
#include <unordered_map>

#include "vexil_app/bgra.h"

namespace vexil_app::scrolling {

namespace {

// The colour most pixels of the frame's row `y` show in the columns of `kept` outside `page`.
std::array<uint8_t, 4> ground_of(std::span<const uint8_t> frame, uint32_t width, uint32_t y,
                                 Columns page, Columns kept) {
  std::unordered_map<uint32_t, uint32_t> counts;
  for (uint32_t x = kept.lo; x < kept.hi; ++x) {
    if (x >= page.lo && x < page.hi) continue;
    uint32_t colour = 0;
    std::memcpy(&colour, frame.data() + (size_t{y} * width + x) * 4, 4);
    ++counts[colour];
  }
  uint32_t best = 0xFFFFFFFFu;
  uint32_t most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most || (n == most && colour < best)) {
      best = colour;
      most = n;
    }
  std::array<uint8_t, 4> out{};
  std::memcpy(out.data(), &best, 4);
  return out;
}

}  // namespace

Columns kept_columns(Columns page, uint32_t frame_width, uint32_t widest_left_out) {
  Columns kept = page;
  if (page.lo > widest_left_out) kept.lo = 0;
  if (frame_width > page.hi && frame_width - page.hi > widest_left_out) kept.hi = frame_width;
  return kept;
}

std::optional<SideRun> side_run(std::span<const uint8_t> page_rows, uint32_t rows,
                                std::span<const uint8_t> first, uint32_t frame_width,
                                uint32_t frame_height, Columns page, Columns kept) {
  const uint32_t pw = page.count();
  if (pw == 0 || rows == 0 || frame_height == 0 || kept.lo > page.lo || kept.hi < page.hi ||
      kept.hi > frame_width || !bgra::holds(page_rows.size(), pw, rows) ||
      !bgra::holds(first.size(), frame_width, frame_height))
    return std::nullopt;
  const auto first_row = [&](uint32_t y) { return first.data() + size_t{y} * frame_width * 4; };
  const auto image_row = [&](uint32_t y) { return page_rows.data() + size_t{y} * pw * 4; };
  // A band fixed at the bottom closes the image as it closed the first frame.
  uint32_t band = 0;
  if (rows > frame_height)
    while (band < frame_height / 3 &&
           std::memcmp(image_row(rows - 1 - band), first_row(frame_height - 1 - band) + page.lo * 4,
                       size_t{pw} * 4) == 0)
      ++band;
  // Plain rows alike at both ends (the page's blank margin) are no band of their own.
  bool plain = true;
  for (uint32_t y = rows - band; y < rows && plain; ++y)
    for (uint32_t x = 1; x < pw && plain; ++x)
      plain = std::memcmp(image_row(y), image_row(y) + size_t{x} * 4, 3) == 0;
  if (plain) band = 0;
  SideRun run;
  run.rows = rows;
  run.band = band;
  run.from_first = std::min(rows, frame_height) - (rows > frame_height ? band : 0);
  run.ground = ground_of(first, frame_width, frame_height - 1 - band, page, kept);
  return run;
}

const uint8_t* side_pixel(const SideRun& run, std::span<const uint8_t> first, uint32_t frame_width,
                          uint32_t frame_height, uint32_t x, uint32_t y) {
  const auto at = [&](uint32_t row) { return first.data() + (size_t{row} * frame_width + x) * 4; };
  if (y < run.from_first) return at(y);
  if (y >= run.rows - run.band) return at(frame_height - (run.rows - y));
  return run.ground.data();
}

std::vector<uint8_t> with_side_parts(std::span<const uint8_t> page_rows, uint32_t rows,
                                     std::span<const uint8_t> first, uint32_t frame_width,
                                     uint32_t frame_height, Columns page, Columns kept) {
  const auto run = side_run(page_rows, rows, first, frame_width, frame_height, page, kept);
  if (!run) return {};
  const uint32_t pw = page.count(), kw = kept.count();
  std::vector<uint8_t> out;
  try {
    out.resize(size_t{kw} * rows * 4);
  } catch (const std::bad_alloc&) {
    return {};
  }
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* to = out.data() + size_t{y} * kw * 4;
    if (y < run->from_first || y >= rows - run->band) {
      std::memcpy(to, side_pixel(*run, first, frame_width, frame_height, kept.lo, y),
                  size_t{kw} * 4);
    } else {
      for (uint32_t x = 0; x < kw; ++x) std::memcpy(to + size_t{x} * 4, run->ground.data(), 4);
    }
    std::memcpy(to + size_t{page.lo - kept.lo} * 4, page_rows.data() + size_t{y} * pw * 4,
                size_t{pw} * 4);
  }
  return out;
}

}  // namespace vexil_app::scrolling
