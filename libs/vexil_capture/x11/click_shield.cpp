// The click shield of an automatic scrolling run: an override-redirect input-only window over the
// area. Its input region leaves out the one pixel the wheel is posted at, so the page still
// takes the run's wheel clicks there; everywhere else the user's clicks and wheel end on the
// shield, which passes nothing on (not even to the root, where a window manager may open a menu).
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "vexil_capture/targeting.h"
#include "vexil_capture/x11/connection.h"

namespace vexil_capture::sources {

namespace {

int16_t shield_coordinate(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::clamp(std::lround(v), long{INT16_MIN}, long{INT16_MAX}));
}

uint16_t shield_length(double v) {
  if (!std::isfinite(v)) return 1;
  return static_cast<uint16_t>(std::clamp(std::lround(v), 1L, long{UINT16_MAX}));
}

class InputOnlyShield final : public ClickShield {
 public:
  InputOnlyShield(std::unique_ptr<x11::Connection> conn, xcb_window_t window)
      : conn_(std::move(conn)), window_(window) {}
  ~InputOnlyShield() override {
    xcb_destroy_window(conn_->raw(), window_);
    conn_->sync();
  }
  void keep_on_top() override {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(conn_->raw(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(conn_->raw());
  }

 private:
  std::unique_ptr<x11::Connection> conn_;
  xcb_window_t window_;
};

}  // namespace

std::unique_ptr<ClickShield> shield_area(const Rect& area, double open_x, double open_y) {
  auto opened = x11::Connection::open();
  if (!opened || !(*opened)->has_extension(&xcb_shape_id)) return std::make_unique<ClickShield>();
  std::unique_ptr<x11::Connection> conn = std::move(opened).value();
  xcb_connection_t* c = conn->raw();
  const int16_t x = shield_coordinate(area.x), y = shield_coordinate(area.y);
  const uint16_t w = shield_length(area.width), h = shield_length(area.height);
  const xcb_window_t window = xcb_generate_id(c);
  constexpr uint32_t kMask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_DONT_PROPAGATE;
  const std::array<uint32_t, 2> values{
      1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
             XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_MOTION};
  xcb_create_window(c, 0, window, conn->root(), x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, kMask, values.data());
  // Everything but the pixel the wheel goes to, in the window's own coordinates.
  const int16_t ox = std::clamp<int16_t>(static_cast<int16_t>(shield_coordinate(open_x) - x), 0,
                                         static_cast<int16_t>(w - 1));
  const int16_t oy = std::clamp<int16_t>(static_cast<int16_t>(shield_coordinate(open_y) - y), 0,
                                         static_cast<int16_t>(h - 1));
  const auto sw = static_cast<int16_t>(w), sh = static_cast<int16_t>(h);
  const std::array<xcb_rectangle_t, 4> around{{
      {0, 0, w, static_cast<uint16_t>(oy)},
      {0, oy, static_cast<uint16_t>(ox), 1},
      {static_cast<int16_t>(ox + 1), oy, static_cast<uint16_t>(sw - ox - 1), 1},
      {0, static_cast<int16_t>(oy + 1), w, static_cast<uint16_t>(sh - oy - 1)},
  }};
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window,
                       0, 0, uint32_t(around.size()), around.data());
  xcb_map_window(c, window);
  conn->sync();
  return std::make_unique<InputOnlyShield>(std::move(conn), window);
}

}  // namespace vexil_capture::sources
