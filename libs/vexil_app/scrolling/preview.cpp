// Transposing stitched images and the preview thumbnails of a capture in progress.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "vexil_app/scrolling/scrolling.h"
#include "vexil_app/scrolling/side_parts.h"

namespace vexil_app::scrolling {

namespace {

// Pixel (row, col) of a `width`-wide image in `pixels`, or null when the buffer does not hold it.
const uint8_t* pixel_at(std::span<const uint8_t> pixels, uint64_t row, uint64_t col,
                        uint32_t width) {
  const uint64_t at = (row * width + col) * 4;
  return at + 4 <= pixels.size() ? pixels.data() + at : nullptr;
}

// A thumbnail of the w × h image whose pixel (x, y) is `source(x, y)`; at full size a non-empty
// `unchanged` is copied as it is.
template <class Source>
Thumbnail thumbnail_of(uint32_t w, uint32_t h, uint32_t max_w, uint32_t max_h, uint64_t generation,
                       Source source, std::span<const uint8_t> unchanged) {
  Thumbnail t;
  t.generation = generation;
  if (w == 0 || h == 0) return t;
  const double scale = std::min({double(max_w) / double(w), double(max_h) / double(h), 1.0});
  // Both sides stay within the source's, so the product stays within 32 bits each.
  const auto tw = static_cast<uint32_t>(std::max<double>(std::round(scale * w), 1));
  const auto th = static_cast<uint32_t>(std::max<double>(std::round(scale * h), 1));
  t.width = tw;
  t.height = th;
  try {
    if (tw == w && th == h && !unchanged.empty()) {
      t.pixels.assign(unchanged.begin(), unchanged.end());
      return t;
    }
    t.pixels.assign(static_cast<size_t>(uint64_t{tw} * th * 4), 0);
  } catch (const std::bad_alloc&) {
    return Thumbnail{{}, 0, 0, generation};
  }
  for (uint64_t y = 0; y < th; ++y) {
    const uint64_t sy = y * h / th;
    uint8_t* out = t.pixels.data() + y * tw * 4;
    for (uint64_t x = 0; x < tw; ++x) {
      if (const uint8_t* p = source(x * w / tw, sy)) std::memcpy(out + x * 4, p, 4);
    }
  }
  return t;
}

}  // namespace

std::vector<uint8_t> transpose_bgra(std::span<const uint8_t> pixels, uint32_t width,
                                    uint32_t height) {
  auto len = bgra::byte_len(width, height);
  if (!len || *len > SIZE_MAX) return {};
  std::vector<uint8_t> out;
  try {
    out.assign(static_cast<size_t>(*len), 0);
  } catch (const std::bad_alloc&) {
    return {};
  } catch (const std::length_error&) {
    return {};
  }
  // In square tiles, so that both images are walked through the cache rather than across it.
  constexpr uint32_t kTile = 32;
  for (uint32_t y0 = 0; y0 < height; y0 += kTile) {
    for (uint32_t x0 = 0; x0 < width; x0 += kTile) {
      const uint32_t y1 = std::min(height, y0 + kTile), x1 = std::min(width, x0 + kTile);
      for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
          if (const uint8_t* p = pixel_at(pixels, y, x, width))
            std::memcpy(out.data() + (uint64_t{x} * height + y) * 4, p, 4);
        }
      }
    }
  }
  return out;
}

Thumbnail preview_thumbnail(std::span<const uint8_t> pixels, uint32_t w, uint32_t h, uint32_t max_w,
                            uint32_t max_h, uint64_t generation) {
  return thumbnail_of(
      w, h, max_w, max_h, generation,
      [&](uint64_t x, uint64_t y) { return pixel_at(pixels, y, x, w); }, pixels);
}

void publish_preview(const Stitcher& stitcher, ScrollPreview* slot) {
  if (!slot) return;
  const std::span<const uint8_t> rows = stitcher.result_rows();
  const uint32_t width = stitcher.width(), total = stitcher.total_height();
  // The thumbnail shows what the run would save now: the parts kept beside the page as well.
  const Columns page = stitcher.columns();
  const Columns kept = kept_columns(page, stitcher.frame_width(), kSidePartColumns);
  const std::span<const uint8_t> first = stitcher.first_frame();
  std::optional<SideRun> side;
  if (kept != page)
    side = side_run(rows, total, first, stitcher.frame_width(), stitcher.height(), page, kept);
  const uint32_t across = side ? kept.count() : width;
  // Pixel (col, row) of the stitched image with the kept parts beside it.
  const auto saved = [&](uint64_t col, uint64_t row) -> const uint8_t* {
    if (!side) return pixel_at(rows, row, col, width);
    const uint64_t x = col + kept.lo;
    if (x >= page.lo && x < page.hi) return pixel_at(rows, row, x - page.lo, width);
    return side_pixel(*side, first, stitcher.frame_width(), stitcher.height(), uint32_t(x),
                      uint32_t(row));
  };
  Thumbnail t;
  if (!stitcher.transposed() && !side) {
    t = preview_thumbnail(rows, width, total, 200, UINT32_MAX, 0);
  } else if (!stitcher.transposed()) {
    t = thumbnail_of(across, total, 200, UINT32_MAX, 0, saved, std::span<const uint8_t>{});
  } else {
    // The image is the result transposed back (total × across); its pixel (x, y) is the
    // result's pixel at row x, column y, read in place instead of transposing the whole result.
    t = thumbnail_of(
        total, across, 400, 160, 0, [&](uint64_t x, uint64_t y) { return saved(y, x); },
        std::span<const uint8_t>{});
  }
  std::lock_guard lock(slot->mu);
  t.generation = slot->thumbnail ? slot->thumbnail->generation + 1 : 1;
  slot->thumbnail = std::move(t);
}

}  // namespace vexil_app::scrolling
