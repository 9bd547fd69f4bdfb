#include "vexil_ui/x11/pointer.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "vexil_capture/x11/displays.h"
#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

namespace {

using PointerReply = std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)>;

PointerReply query(xcb_connection_t* c, xcb_window_t root) {
  xcb_generic_error_t* err = nullptr;
  PointerReply reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), &err), &std::free);
  std::free(err);
  return reply;
}

// One connection for the pointer queries of every caller, kept for the life of the process.
class OwnConnection {
 public:
  static OwnConnection& get() {
    static OwnConnection own;
    return own;
  }
  std::optional<PointerState> pointer() {
    std::lock_guard lock(mutex_);
    if (conn_ == nullptr || xcb_connection_has_error(conn_) || root_ == 0) return std::nullopt;
    const PointerReply reply = query(conn_, root_);
    if (!reply) return std::nullopt;
    PointerState out;
    const auto at =
        vexil_capture::x11::pixels_to_points({double(reply->root_x), double(reply->root_y)});
    out.x = at.x;
    out.y = at.y;
    out.left = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    out.right = (reply->mask & XCB_BUTTON_MASK_3) != 0;
    out.middle = (reply->mask & XCB_BUTTON_MASK_2) != 0;
    return out;
  }

 private:
  OwnConnection() {
    conn_ = connect_to_display();
    if (conn_ == nullptr || xcb_connection_has_error(conn_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    if (it.rem > 0) root_ = it.data->root;
  }
  ~OwnConnection() {
    if (conn_ != nullptr) xcb_disconnect(conn_);
  }
  std::mutex mutex_;
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
};

}  // namespace

std::optional<PointerState> pointer_state() { return OwnConnection::get().pointer(); }

std::optional<bool> left_button_held() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  xcb_connection_t* c = app_connection();
  if (c == nullptr) return std::nullopt;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen == nullptr) return std::nullopt;
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr), &std::free);
  if (!reply) return std::nullopt;
  return (reply->mask & XCB_BUTTON_MASK_1) != 0;
}

}  // namespace vexil_ui::x11
