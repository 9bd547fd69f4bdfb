#include "vexil_capture/x11/compositor_watch.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kKept{3};  // longer than `RepaintLimits::recent`

struct Drawn {
  ScreenRect rect;
  Clock::time_point at;
};

// One connection for the program's life, with a Damage object on the root once a manager was
// seen. The lock covers all of it.
struct Watch {
  std::unique_ptr<Connection> conn;
  xcb_damage_damage_t damage = XCB_NONE;
  uint8_t event = 0;
  bool running = false;  // a manager draws and the watch is in place
  std::vector<Drawn> drawn;
};

std::mutex g_mu;
Watch g_watch;

bool compositor_draws(const Connection& conn) {
  const xcb_atom_t selection = conn.atom("_NET_WM_CM_S0");
  if (selection == XCB_ATOM_NONE) return false;
  xcb_connection_t* c = conn.raw();
  auto owner = reply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, selection));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

// Reads the drawing reported so far into `w.drawn`.
void take_events(Watch& w) {
  xcb_connection_t* c = w.conn->raw();
  while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
    if ((ev->response_type & 0x7f) == w.event) {
      const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
      w.drawn.push_back(
          {{d->geometry.x + d->area.x, d->geometry.y + d->area.y, d->area.width, d->area.height},
           Clock::now()});
    }
    std::free(ev);
  }
  // A grab looks back only as far as our windows went lately (a long capture that keeps them off
  // the screen would otherwise keep all the drawing of its run).
  const auto now = Clock::now();
  std::erase_if(w.drawn, [&](const Drawn& d) { return now - d.at > kKept; });
}

}  // namespace

bool watch_compositor_drawing() {
  std::lock_guard lock(g_mu);
  Watch& w = g_watch;
  w.running = false;
  w.drawn.clear();
  if (w.conn && w.conn->broken()) w = Watch{};
  if (!w.conn) {
    auto opened = Connection::open({});
    if (!opened.ok()) return false;
    w.conn = std::move(opened.value());
  }
  xcb_connection_t* c = w.conn->raw();
  if (!compositor_draws(*w.conn)) return false;
  if (!w.conn->has_extension(&xcb_damage_id)) return false;
  if (w.damage == XCB_NONE) {
    reply(xcb_damage_query_version_reply, c, xcb_damage_query_version(c, 1, 1));
    w.damage = xcb_generate_id(c);
    xcb_damage_create(c, w.damage, w.conn->root(), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    w.event = static_cast<uint8_t>(xcb_get_extension_data(c, &xcb_damage_id)->first_event +
                                   XCB_DAMAGE_NOTIFY);
  }
  // The round trip puts the watch in place; what was drawn up to it is not the manager's work on
  // what comes next.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  take_events(w);
  w.drawn.clear();
  w.running = true;
  return true;
}

void stop_compositor_watch() {
  std::lock_guard lock(g_mu);
  Watch& w = g_watch;
  w.running = false;
  w.drawn.clear();
  if (!w.conn || w.damage == XCB_NONE) return;
  xcb_damage_destroy(w.conn->raw(), w.damage);
  w.damage = XCB_NONE;
  std::free(xcb_get_input_focus_reply(w.conn->raw(), xcb_get_input_focus(w.conn->raw()), nullptr));
  take_events(w);
  w.drawn.clear();
}

bool compositor_watch_running() {
  std::lock_guard lock(g_mu);
  return g_watch.running;
}

std::optional<Clock::time_point> compositor_drew_over(std::span<const ScreenRect> rects) {
  std::lock_guard lock(g_mu);
  Watch& w = g_watch;
  if (!w.running || !w.conn) return std::nullopt;
  take_events(w);
  std::optional<Clock::time_point> last;
  for (const Drawn& d : w.drawn)
    for (const ScreenRect& r : rects)
      if (d.rect.intersects(r) && (!last || d.at > *last)) last = d.at;
  return last;
}

}  // namespace vexil_capture::x11
