#include "vexil_ui/testing/scrolling_bar.h"

#include <xcb/xcb.h>

#include <cstdint>

#include "vexil_capture/x11/connection.h"

namespace vexil_ui::testing {

std::optional<std::pair<int, int>> scrolling_bar_button(const vexil_capture::x11::Connection& c,
                                                        int x, int y, int width, int height) {
  constexpr int kSearchW = 360, kSearchH = 48;
  const int bx = x + width / 2 - kSearchW / 2, by = y + height + 8;
  auto img =
      vexil_capture::x11::reply(xcb_get_image_reply, c.raw(),
                                xcb_get_image(c.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, c.root(),
                                              int16_t(bx), int16_t(by), kSearchW, kSearchH, ~0u));
  if (!img) return std::nullopt;
  const uint8_t* p = xcb_get_image_data(img.get());
  int n = 0;
  long sx = 0, sy = 0;
  for (int j = 0; j < kSearchH; ++j)
    for (int i = 0; i < kSearchW; ++i) {
      const uint8_t* q = p + (size_t(j) * kSearchW + i) * 4;
      if (q[0] == 0xFF && q[1] == 0x8C && q[2] == 0x9B) ++n, sx += i, sy += j;
    }
  if (n < 50) return std::nullopt;
  return std::pair{bx + int(sx / n), by + int(sy / n)};
}

}  // namespace vexil_ui::testing
