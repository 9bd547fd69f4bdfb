#include "vexil_capture/x11/window_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "vexil_capture/x11/connection.h"
#include "vexil_core/thread.h"

namespace vexil_capture::x11 {

WindowWatch::WindowWatch(std::string display_name) : display_name_(std::move(display_name)) {}

WindowWatch::~WindowWatch() {
  std::lock_guard lock(mu_);
  stop();
}

void WindowWatch::stop() {
  if (reader_.joinable()) {
    const uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
    // The reader takes mu_ for each batch of events: let it finish without it.
    mu_.unlock();
    reader_.join();
    mu_.lock();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
  wake_fd_ = -1;
  conn_.reset();
  places_.clear();
}

bool WindowWatch::watching() {
  if (conn_ && !conn_->broken()) return true;
  stop();
  auto conn = Connection::open(display_name_);
  if (!conn.ok()) return false;
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (wake_fd_ < 0) return false;
  conn_ = std::move(conn).value();
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(conn_->raw(), conn_->root(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(conn_->raw());
  changed_ = false;
  reader_ = std::thread([this] {
    vexil_core::name_current_thread("vexil-winwatch");
    pump();
  });
  return false;
}

void WindowWatch::pump() {
  xcb_connection_t* c = conn_->raw();
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) return;
    std::lock_guard lock(mu_);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      if (take(e)) changed_ = true;
      std::free(e);
    }
    if (xcb_connection_has_error(c) != 0) {
      changed_ = true;
      return;
    }
  }
}

bool WindowWatch::take(void* event) {
  const auto* e = static_cast<const xcb_generic_event_t*>(event);
  switch (e->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
      const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
      const Place place{c->x, c->y, c->width, c->height};
      auto [it, added] = places_.try_emplace(c->window, place);
      // The first event of a window says nothing of where it was: a change.
      const bool moved = added || !(it->second == place);
      it->second = place;
      return moved;
    }
    case XCB_DESTROY_NOTIFY:
      places_.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window);
      return true;
    case XCB_REPARENT_NOTIFY:
      return true;
    default:
      return false;
  }
}

bool WindowWatch::changed() {
  std::lock_guard lock(mu_);
  // A new connection saw nothing before it: whatever was read earlier may be out of date.
  if (!watching()) return true;
  // Events the server sent before this question but the reader has not woken for yet.
  while (xcb_generic_event_t* e = xcb_poll_for_event(conn_->raw())) {
    if (take(e)) changed_ = true;
    std::free(e);
  }
  const bool answer = changed_;
  changed_ = false;
  return answer;
}

}  // namespace vexil_capture::x11
