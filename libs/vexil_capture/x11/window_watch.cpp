#include "vexil_capture/x11/window_watch.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

WindowWatch::WindowWatch(std::string display_name) : display_name_(std::move(display_name)) {}

WindowWatch::~WindowWatch() = default;

bool WindowWatch::watching() {
  if (conn_ && !conn_->broken()) return true;
  conn_.reset();
  places_.clear();
  auto conn = Connection::open(display_name_);
  if (!conn.ok()) return false;
  conn_ = std::move(conn).value();
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(conn_->raw(), conn_->root(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(conn_->raw());
  return false;
}

bool WindowWatch::changed() {
  std::lock_guard lock(mu_);
  // A new connection saw nothing before it: whatever was read earlier may be out of date.
  if (!watching()) return true;
  bool changed = false;
  while (xcb_generic_event_t* e = xcb_poll_for_event(conn_->raw())) {
    switch (e->response_type & 0x7f) {
      case XCB_CONFIGURE_NOTIFY: {
        const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        const Place place{c->x, c->y, c->width, c->height};
        auto [it, added] = places_.try_emplace(c->window, place);
        // The first event of a window says nothing of where it was: a change.
        if (added || !(it->second == place)) changed = true;
        it->second = place;
        break;
      }
      case XCB_DESTROY_NOTIFY:
        places_.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window);
        changed = true;
        break;
      case XCB_REPARENT_NOTIFY:
        changed = true;
        break;
      default:
        break;
    }
    std::free(e);
  }
  return changed;
}

}  // namespace vexil_capture::x11
