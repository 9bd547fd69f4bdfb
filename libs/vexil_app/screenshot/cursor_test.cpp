// The pointer drawn into a still: placed by its hot spot, blended by its premultiplied alpha,
// scaled with the display and cut at the still's edges.
#include "vexil_app/screenshot/cursor.h"

#include <gtest/gtest.h>

#include <array>

namespace vexil_app::screenshot {
namespace {

using Pixel = std::array<uint8_t, 4>;

// A w × h still of grey (100) pixels covering `rect`.
vexil_capture::StillImage grey(uint32_t w, uint32_t h, vexil_capture::Rect rect) {
  vexil_capture::StillImage s;
  s.width = w;
  s.height = h;
  s.rect = rect;
  s.pixels.assign(size_t{w} * h * 4, 100);
  for (size_t i = 3; i < s.pixels.size(); i += 4) s.pixels[i] = 255;
  return s;
}

Pixel at(const vexil_capture::StillImage& s, uint32_t x, uint32_t y) {
  const uint8_t* p = &s.pixels[(size_t{y} * s.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A 2 × 2 cursor: opaque red, transparent, half-covering white (premultiplied 128), opaque black.
vexil_capture::CursorImage cursor(vexil_capture::Point hot_spot_at, int32_t hot_x, int32_t hot_y) {
  vexil_capture::CursorImage c;
  c.width = c.height = 2;
  c.hot_x = hot_x;
  c.hot_y = hot_y;
  c.at = hot_spot_at;
  c.pixels = {0, 0, 255, 255, 0, 0, 0, 0, 128, 128, 128, 128, 0, 0, 0, 255};
  return c;
}

TEST(DrawCursor, BlendsTheImageWithItsHotSpotAtThePointer) {
  const Pixel red{0, 0, 255, 255}, clear{100, 100, 100, 255}, half{178, 178, 178, 255},
      black{0, 0, 0, 255};
  struct Case {
    const char* name;
    vexil_capture::Rect rect;  // the still's rectangle
    uint32_t w, h;             // its pixel size
    vexil_capture::CursorImage cursor;
    std::vector<std::pair<std::array<uint32_t, 2>, Pixel>> expected;
  };
  const Case cases[] = {
      {"hot spot at its corner",
       {0, 0, 10, 10},
       10,
       10,
       cursor({4, 5}, 0, 0),
       {{{4, 5}, red}, {{5, 5}, clear}, {{4, 6}, half}, {{5, 6}, black}, {{3, 5}, clear}}},
      {"hot spot inside it",
       {0, 0, 10, 10},
       10,
       10,
       cursor({4, 5}, 1, 1),
       {{{3, 4}, red}, {{4, 5}, black}, {{4, 4}, clear}}},
      {"an area away from the origin",
       {100, 200, 10, 10},
       10,
       10,
       cursor({102, 203}, 0, 0),
       {{{2, 3}, red}, {{3, 4}, black}}},
      {"two pixels a point",
       {0, 0, 5, 5},
       10,
       10,
       cursor({2, 2}, 0, 0),
       {{{4, 4}, red}, {{5, 5}, red}, {{6, 4}, clear}, {{7, 7}, black}, {{4, 7}, half}}},
      {"cut at the edge", {0, 0, 10, 10}, 10, 10, cursor({9, 9}, 0, 0), {{{9, 9}, red}}},
      {"outside", {0, 0, 10, 10}, 10, 10, cursor({30, 30}, 0, 0), {{{9, 9}, clear}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto still = grey(c.w, c.h, c.rect);
    draw_cursor(still, c.cursor);
    for (const auto& [xy, pixel] : c.expected)
      EXPECT_EQ(at(still, xy[0], xy[1]), pixel) << xy[0] << "," << xy[1];
  }
  // An image shorter than its size says draws nothing.
  auto still = grey(10, 10, {0, 0, 10, 10});
  auto broken = cursor({1, 1}, 0, 0);
  broken.pixels.resize(8);
  draw_cursor(still, broken);
  EXPECT_EQ(at(still, 1, 1), clear);
}

}  // namespace
}  // namespace vexil_app::screenshot
