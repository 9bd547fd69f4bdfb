// Window-list entries for the window picker's tests.
#pragma once

#include <cstdint>

#include "vexil_capture/sources.h"

namespace vexil_ui::testing {

// A listed window `id` with frame (x, y, w, h), at `order` front to back, owned by pid 100 + id.
inline vexil_capture::sources::WindowSource listed_window(uint64_t id, double x, double y,
                                                          uint32_t w, uint32_t h, uint32_t order) {
  vexil_capture::sources::WindowSource s;
  s.id = id;
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  s.order = order;
  s.pid = 100 + static_cast<int32_t>(id);
  return s;
}

}  // namespace vexil_ui::testing
