#include "vexil_app/screenshot/cursor.h"

#include <algorithm>
#include <cmath>

namespace vexil_app::screenshot {

void draw_cursor(vexil_capture::StillImage& still, const vexil_capture::CursorImage& cursor) {
  if (still.width == 0 || still.height == 0 || still.rect.width <= 0 || cursor.width == 0 ||
      cursor.height == 0)
    return;
  if (still.pixels.size() < size_t{still.width} * still.height * 4 ||
      cursor.pixels.size() < size_t{cursor.width} * cursor.height * 4)
    return;
  const double scale = still.width / still.rect.width;
  // The image's top-left corner and size in still pixels.
  const double left = (cursor.at.x - cursor.hot_x - still.rect.x) * scale;
  const double top = (cursor.at.y - cursor.hot_y - still.rect.y) * scale;
  const auto w = static_cast<int64_t>(std::lround(cursor.width * scale));
  const auto h = static_cast<int64_t>(std::lround(cursor.height * scale));
  const auto x0 = static_cast<int64_t>(std::lround(left));
  const auto y0 = static_cast<int64_t>(std::lround(top));
  for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y0 + h, still.height); ++y) {
    const auto sy =
        std::min<int64_t>((y - y0) * cursor.height / std::max<int64_t>(h, 1), cursor.height - 1);
    for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x0 + w, still.width); ++x) {
      const auto sx =
          std::min<int64_t>((x - x0) * cursor.width / std::max<int64_t>(w, 1), cursor.width - 1);
      const uint8_t* src = &cursor.pixels[(size_t(sy) * cursor.width + size_t(sx)) * 4];
      uint8_t* dst = &still.pixels[(size_t(y) * still.width + size_t(x)) * 4];
      const unsigned keep = 255u - src[3];
      // Premultiplied over: the source's colour plus what its coverage leaves of the screen.
      for (int i = 0; i < 3; ++i)
        dst[i] = static_cast<uint8_t>(std::min(255u, src[i] + (dst[i] * keep + 127) / 255));
    }
  }
}

}  // namespace vexil_app::screenshot
