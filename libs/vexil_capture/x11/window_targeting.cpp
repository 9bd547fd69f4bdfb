// Window targeting on X11: activation through _NET_ACTIVE_WINDOW (raise and input focus without a
// window manager), XTest pointer input, and empty XFixes input shapes on the own overlays.
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <thread>

#include "vexil_capture/accessibility.h"
#include "vexil_capture/content.h"
#include "vexil_capture/own_windows.h"
#include "vexil_capture/sources.h"
#include "vexil_capture/sys.h"
#include "vexil_capture/targeting.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/window_list.h"

namespace vexil_capture::sources {

std::atomic<int32_t>& scroll_target_pid() {
  static std::atomic<int32_t> pid{0};
  return pid;
}

std::atomic<int32_t>& ignore_mouse_depth() {
  static std::atomic<int32_t> depth{0};
  return depth;
}

namespace {

using namespace std::chrono_literals;
using x11::Connection;

int32_t own_pid() { return static_cast<int32_t>(getpid()); }

void pause(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

std::unique_ptr<Connection> open_connection() {
  auto conn = Connection::open();
  if (!conn) return nullptr;
  return std::move(conn).value();
}

// Raises and focuses one client window: through the window manager when one runs, else by
// stacking its top level above the others and giving it the input focus.
void activate_window(const Connection& conn, xcb_window_t window) {
  xcb_connection_t* c = conn.raw();
  if (x11::ewmh_window_manager(conn)) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = conn.atom("_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2;  // a request on the user's behalf (as a pager makes it)
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, conn.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
  } else {
    xcb_window_t top = x11::top_level_of(conn, window).value_or(window);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, top, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  }
  conn.sync();
}

bool is_ignoring_overlay_title(std::string_view title) {
  const auto kind = own_windows::kind_of_role(title);
  return kind && own_windows::ignores_pointer_when_picking(*kind);
}

std::mutex g_ignore_mu;

// Applies the state ignore_mouse_depth asks for now. Under one lock, so a burst that ends while
// another starts can never leave the overlays in the wrong state.
void apply_ignore_depth() {
  std::lock_guard lock(g_ignore_mu);
  set_own_windows_ignore_mouse(ignore_mouse_depth().load() > 0);
}

void fake_button(const Connection& conn, uint8_t type, uint8_t button) {
  xcb_test_fake_input(conn.raw(), type, button, XCB_CURRENT_TIME, conn.root(), 0, 0, 0);
  xcb_flush(conn.raw());
}

// A button event sent to one window (for a window that another covers at the point).
void send_button(const Connection& conn, xcb_window_t window, uint8_t type, double x, double y) {
  xcb_connection_t* c = conn.raw();
  auto local =
      x11::reply(xcb_translate_coordinates_reply, c,
                 xcb_translate_coordinates(c, conn.root(), window, int16_t(x), int16_t(y)));
  xcb_button_press_event_t ev{};
  ev.response_type = type;
  ev.detail = 1;
  ev.time = XCB_CURRENT_TIME;
  ev.root = conn.root();
  ev.event = window;
  ev.root_x = static_cast<int16_t>(x);
  ev.root_y = static_cast<int16_t>(y);
  ev.event_x = local ? local->dst_x : 0;
  ev.event_y = local ? local->dst_y : 0;
  ev.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
  ev.same_screen = 1;
  const uint32_t mask =
      type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE;
  xcb_send_event(c, 1, window, mask, reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

}  // namespace

IgnoreMouseScope::IgnoreMouseScope() {
  ignore_mouse_depth().fetch_add(1);
  apply_ignore_depth();
}

IgnoreMouseScope::~IgnoreMouseScope() {
  ignore_mouse_depth().fetch_sub(1);
  apply_ignore_depth();
}

void set_own_windows_ignore_mouse(bool ignore) {
  auto conn = open_connection();
  if (!conn || !conn->has_extension(&xcb_xfixes_id)) return;
  xcb_connection_t* c = conn->raw();
  // XFixes answers region requests only after the client said which version it speaks.
  x11::reply(xcb_xfixes_query_version_reply, c, xcb_xfixes_query_version(c, 5, 0));
  xcb_xfixes_region_t empty = XCB_NONE;
  if (ignore) {
    empty = xcb_generate_id(c);
    xcb_xfixes_create_region(c, empty, 0, nullptr);
  }
  const int32_t me = own_pid();
  for (const auto& w : x11::list_client_windows(*conn)) {
    if (w.pid != me || !is_ignoring_overlay_title(sources::own_rule_name(w.title, w.role)))
      continue;
    // No region means the default input shape again.
    xcb_xfixes_set_window_shape_region(c, w.id, XCB_SHAPE_SK_INPUT, 0, 0, empty);
  }
  if (ignore) xcb_xfixes_destroy_region(c, empty);
  conn->sync();
}

bool input_injection_available() {
  auto conn = open_connection();
  return conn && conn->has_extension(&xcb_test_id);
}

void warp_pointer(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  auto conn = open_connection();
  if (!conn) return;
  auto coordinate = [](double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v), long{INT16_MIN}, long{INT16_MAX}));
  };
  xcb_warp_pointer(conn->raw(), XCB_NONE, conn->root(), 0, 0, 0, 0, coordinate(x), coordinate(y));
  conn->sync();
}

WheelStep post_scroll_wheel_at(double x, double y, uint64_t window, int32_t amount, uint32_t repeat,
                               bool negative, bool horizontal) {
  if (!std::isfinite(x) || !std::isfinite(y)) return WheelStep::OffPage;
  const WheelClicks clicks = wheel_clicks(amount, negative, horizontal);
  const uint32_t n = std::max<uint32_t>(repeat, 1);
  auto conn = open_connection();
  if (!conn) return WheelStep::OffPage;
  // Before the grab: the overlays are told on a connection of their own.
  IgnoreMouseScope ignore;
  xcb_connection_t* c = conn->raw();
  std::optional<xcb_window_t> top;
  if (window != 0) {
    top = x11::top_level_of(*conn, static_cast<xcb_window_t>(window));
    if (!top) return WheelStep::OffPage;
  }
  auto coordinate = [](double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v), long{INT16_MIN}, long{INT16_MAX}));
  };
  const int16_t px = coordinate(x), py = coordinate(y);
  // No other client moves the pointer between the check and the clicks, and the user's own
  // pointer comes back before anything else is done: it is theirs between steps.
  xcb_grab_server(c);
  auto user = x11::reply(xcb_query_pointer_reply, c, xcb_query_pointer(c, conn->root()));
  constexpr uint16_t kButtons =
      XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
  // A button held is a click or a drag under way: moving the pointer would carry it elsewhere,
  // and a wheel click would go to the window that holds the pointer.
  if (!user || (user->mask & kButtons) != 0) {
    xcb_ungrab_server(c);
    conn->sync();
    return user ? WheelStep::ButtonHeld : WheelStep::OffPage;
  }
  xcb_warp_pointer(c, XCB_NONE, conn->root(), 0, 0, 0, 0, px, py);
  auto at = x11::reply(xcb_query_pointer_reply, c, xcb_query_pointer(c, conn->root()));
  const bool on_page = at && std::abs(at->root_x - px) <= 1 && std::abs(at->root_y - py) <= 1 &&
                       (!top || at->child == *top);
  if (on_page) {
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t line = 0; line < clicks.lines; ++line) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, clicks.button, XCB_CURRENT_TIME, conn->root(), 0,
                            0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, clicks.button, XCB_CURRENT_TIME, conn->root(), 0,
                            0, 0);
      }
    }
  }
  xcb_warp_pointer(c, XCB_NONE, conn->root(), 0, 0, 0, 0, user->root_x, user->root_y);
  xcb_ungrab_server(c);
  conn->sync();
  return on_page ? WheelStep::Scrolled : WheelStep::OffPage;
}

void activate_pid(int32_t pid) {
  if (pid <= 0 || pid == own_pid()) return;
  if (sys::frontmost_app_pid() == pid) return;
  auto conn = open_connection();
  if (!conn) return;
  for (const auto& w : x11::list_client_windows(*conn)) {
    if (w.pid == pid && w.viewable && !w.desktop && w.layer == x11::kLayerNormal) {
      activate_window(*conn, w.id);
      return;
    }
  }
}

std::optional<ScrollTarget> focus_scroll_target(double x, double y, bool click,
                                                std::optional<ScrollTarget> target) {
  ContentProvider& provider = default_backend().provider;
  const int32_t me = own_pid();
  std::optional<ScrollTarget> chosen = target;
  bool window_known = chosen.has_value();
  if (!chosen) {
    if (auto remembered = remembered_scroll_zorder())
      chosen = scroll_target_at(*remembered, x, y, me);
    if (!chosen) chosen = scroll_target_at(on_screen_windows(provider), x, y, me);
    window_known = chosen.has_value();
    if (!chosen) {
      auto pid = frontmost_window_at(provider, x, y);
      if (pid && *pid >= 1) chosen = ScrollTarget{0, *pid, Rect{}};
    }
  }

  const int32_t pid = chosen ? chosen->pid : 0;
  bool document = false;
  if (pid >= 1) {
    scroll_target_pid().store(pid);
    document = is_document_scroll_family(bundle_id_for_pid(provider, pid).value_or(""));
  }

  auto conn = open_connection();
  if (window_known && chosen) {
    activate_pid(chosen->pid);
    // A window without _NET_WM_PID (Tk, Xt, ...) is raised by its own id.
    if (conn && chosen->window != 0)
      activate_window(*conn, static_cast<xcb_window_t>(chosen->window));
  }
  if (!click || !conn) return chosen;

  if (window_known) pause(40ms);
  {
    IgnoreMouseScope ignore;
    pause(40ms);
    const bool known = pid >= 1;
    const bool direct = known && !document && frontmost_window_at(provider, x, y) == pid;
    xcb_test_fake_input(conn->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, conn->root(),
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    xcb_flush(conn->raw());
    if (known && !document) {
      const auto window = static_cast<xcb_window_t>(chosen->window);
      auto button = [&](uint8_t type) {
        if (direct)
          fake_button(*conn, type, 1);
        else if (window != XCB_WINDOW_NONE)
          send_button(*conn, window, type, x, y);
      };
      button(XCB_BUTTON_PRESS);
      pause(30ms);
      button(XCB_BUTTON_RELEASE);
      pause(30ms);
    } else if (!known) {
      pause(60ms);
    }
    pause(80ms);
    conn->sync();
  }
  return chosen;
}

}  // namespace vexil_capture::sources
