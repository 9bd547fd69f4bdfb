#include "vexil_capture/x11/top_redirection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/composite.h>

#include <algorithm>
#include <cstdlib>

#include "vexil_capture/x11/composite.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_core/thread.h"

namespace vexil_capture::x11 {

std::unique_ptr<TopLevelRedirection> TopLevelRedirection::start(
    const std::string& display_name, const std::vector<xcb_window_t>& exempt) {
  auto opened = Connection::open(display_name);
  if (!opened.ok() || !has_composite_0_2(*opened.value())) return nullptr;
  std::unique_ptr<TopLevelRedirection> self(new TopLevelRedirection(std::move(opened).value()));
  self->wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (self->wake_fd_ < 0) return nullptr;
  xcb_connection_t* c = self->conn_->raw();
  // Watched before the tree is read: a window created in between is in one or the other.
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, self->conn_->root(), XCB_CW_EVENT_MASK, &mask);
  for (xcb_window_t w : exempt) ++self->exempt_[w];
  self->redirect_all_but_exempt();
  self->reader_ = std::thread([raw = self.get()] {
    vexil_core::name_current_thread("vexil-redirect");
    raw->pump();
  });
  return self;
}

TopLevelRedirection::TopLevelRedirection(std::unique_ptr<Connection> conn)
    : conn_(std::move(conn)) {}

TopLevelRedirection::~TopLevelRedirection() {
  if (reader_.joinable()) {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    const uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
    reader_.join();
  }
  if (wake_fd_ >= 0) ::close(wake_fd_);
  // Closing the connection ends every redirection it made.
  conn_.reset();
}

bool TopLevelRedirection::broken() const { return conn_->broken(); }

void TopLevelRedirection::exempt(xcb_window_t window) {
  {
    std::lock_guard lock(mu_);
    if (++exempt_[window] > 1) return;
    exemptions_changed_ = true;
  }
  const uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

void TopLevelRedirection::end_exemption(xcb_window_t window) {
  std::lock_guard lock(mu_);
  const auto it = exempt_.find(window);
  if (it == exempt_.end() || --it->second > 0) return;
  // The window goes as its exemption ends (a pin closing): its frame is not redirected again.
  exempt_.erase(it);
  top_of_exempt_.erase(window);
}

bool TopLevelRedirection::exempt_top(xcb_window_t top) const {
  if (exempt_.count(top) > 0) return true;
  return std::any_of(top_of_exempt_.begin(), top_of_exempt_.end(),
                     [top](const auto& entry) { return entry.second == top; });
}

void TopLevelRedirection::redirect_all_but_exempt() {
  xcb_connection_t* c = conn_->raw();
  std::lock_guard lock(mu_);
  for (const auto& [window, count] : exempt_) {
    const xcb_window_t top = top_of(window);
    if (top != XCB_WINDOW_NONE) top_of_exempt_[window] = top;
  }
  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, conn_->root()), nullptr));
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) redirect(children[i]);
  }
  conn_->sync();
}

void TopLevelRedirection::pump() {
  xcb_connection_t* c = conn_->raw();
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      if (exemptions_changed_) apply_exemptions();
      // Events read into the queue by the round trips above, or earlier, are taken before the
      // wait: the socket may hold none of them.
      while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        take(e);
        std::free(e);
      }
      xcb_flush(c);
      if (xcb_connection_has_error(c) != 0) return;
    }
    if (::poll(fds, 2, -1) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) {
      uint64_t count = 0;
      (void)!::read(wake_fd_, &count, sizeof count);
    }
  }
}

void TopLevelRedirection::apply_exemptions() {
  exemptions_changed_ = false;
  for (const auto& [window, count] : exempt_) {
    if (top_of_exempt_.count(window) > 0) continue;
    const xcb_window_t top = top_of(window);
    if (top == XCB_WINDOW_NONE) continue;  // gone, or not made yet: its creation tells
    top_of_exempt_[window] = top;
    unredirect(top);
  }
}

void TopLevelRedirection::take(const void* event) {
  const auto* e = static_cast<const xcb_generic_event_t*>(event);
  const xcb_window_t root = conn_->root();
  switch (e->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
      const auto* ev = reinterpret_cast<const xcb_create_notify_event_t*>(e);
      if (ev->parent == root) redirect(ev->window);
      return;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto* ev = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
      if (ev->event != root) return;
      if (ev->parent == root) {
        // Back on the root (its manager let it go): a top-level window of its own again.
        if (exempt_.count(ev->window) > 0) top_of_exempt_[ev->window] = ev->window;
        redirect(ev->window);
        return;
      }
      // Framed: the frame stands for it on the root. A window of ours takes its frame with it.
      unredirect(ev->window);
      if (exempt_.count(ev->window) > 0) {
        const xcb_window_t top = top_of(ev->window);
        top_of_exempt_[ev->window] = top;
        if (top != XCB_WINDOW_NONE) unredirect(top);
      }
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* ev = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
      if (ev->event == root) redirected_.erase(ev->window);
      return;
    }
    default:
      return;  // errors of requests on windows gone meanwhile among them
  }
}

void TopLevelRedirection::redirect(xcb_window_t top) {
  if (exempt_top(top) || !redirected_.insert(top).second) return;
  xcb_composite_redirect_window(conn_->raw(), top, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
}

void TopLevelRedirection::unredirect(xcb_window_t top) {
  if (redirected_.erase(top) == 0) return;
  xcb_composite_unredirect_window(conn_->raw(), top, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
}

xcb_window_t TopLevelRedirection::top_of(xcb_window_t window) const {
  xcb_connection_t* c = conn_->raw();
  const xcb_window_t root = conn_->root();
  for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    if (tree->parent == root) return window;
    window = tree->parent;
  }
  return XCB_WINDOW_NONE;
}

}  // namespace vexil_capture::x11
