// A screen-like BGRA picture for benchmarks: flat panels, lines of glyph noise and a photo-like
// gradient area, so that codecs meet what screenshots hold.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> screen_like(uint32_t w, uint32_t h, uint32_t seed) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      const bool sidebar = x < w / 6;
      const bool photo = x > w / 2 && y > h / 2;
      uint8_t v = sidebar ? 236 : 250;
      if (photo) {
        p[0] = static_cast<uint8_t>(x * 255 / w);
        p[1] = static_cast<uint8_t>(y * 255 / h);
        p[2] = static_cast<uint8_t>((x + y) & 0xff);
      } else {
        // Text rows: 10 px of glyph noise every 24 px.
        if (y % 24 < 10 && x % 300 < 260) {
          state = state * 1664525u + 1013904223u;
          if ((state >> 28) < 5) v = 40;
        }
        p[0] = p[1] = p[2] = v;
      }
      p[3] = 255;
    }
  }
  return px;
}
