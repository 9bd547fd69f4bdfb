#include "vexil_capture/testing/x11_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace vexil_capture::testing {

std::unique_ptr<X11Fixture> X11Fixture::open() {
  auto conn = x11::Connection::open();
  if (!conn.ok()) return nullptr;
  return std::unique_ptr<X11Fixture>(new X11Fixture(std::move(conn).value()));
}

X11Fixture::~X11Fixture() { destroy_all(); }

void X11Fixture::await_unmanaged(const std::vector<xcb_window_t>& gone) {
  // The next connection gets the same window ids: a manager that still held one of these would
  // take the new window for the old one.
  if (gone.empty() || !window_manager_running()) return;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < limit) {
    const std::vector<uint32_t> managed = conn_->u32_list(conn_->root(), "_NET_CLIENT_LIST");
    const bool held = std::any_of(gone.begin(), gone.end(), [&](xcb_window_t w) {
      return std::find(managed.begin(), managed.end(), w) != managed.end();
    });
    if (!held) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // It takes a window out of its list before it has let go of it (reparented it to the root and
  // put back its first geometry); those requests, landing late, would move the next connection's
  // window of the same id.
  sync_with_manager();
}

void X11Fixture::sync_with_manager() {
  if (!window_manager_running()) return;
  // A manager answers _NET_REQUEST_FRAME_EXTENTS by setting the extents on the window: when they
  // are there, it has handled every event before the request and sent what it did for them.
  xcb_connection_t* c = conn_->raw();
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, conn_->root(), -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t extents = conn_->atom("_NET_FRAME_EXTENTS");
  xcb_client_message_event_t ev = {};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = probe;
  ev.type = conn_->atom("_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(c, 0, conn_->root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!conn_->property(probe, extents, 4) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  xcb_destroy_window(c, probe);
  sync();
}

xcb_window_t X11Fixture::window(int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t rgb,
                                bool map_now) {
  xcb_connection_t* c = conn_->raw();
  const xcb_window_t id = xcb_generate_id(c);
  const uint32_t values[] = {rgb};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, conn_->root(), x, y, w, h, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
  // WM_NORMAL_HINTS: the user chose this place and size, and the inside stays where it is
  // (static gravity), so a window manager draws its frame around it instead of moving it.
  constexpr uint32_t kUSPosition = 1, kUSSize = 2, kPPosition = 4, kPSize = 8, kPWinGravity = 512;
  constexpr uint32_t kStaticGravity = 10;
  uint32_t hints[18] = {};
  hints[0] = kUSPosition | kUSSize | kPPosition | kPSize | kPWinGravity;
  hints[1] = uint32_t(int32_t(x));
  hints[2] = uint32_t(int32_t(y));
  hints[3] = w;
  hints[4] = h;
  hints[17] = kStaticGravity;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  created_.push_back(id);
  if (map_now) map(id);
  return id;
}

xcb_window_t X11Fixture::child(xcb_window_t parent, int16_t x, int16_t y, uint16_t w, uint16_t h,
                               uint32_t rgb) {
  xcb_connection_t* c = conn_->raw();
  const xcb_window_t id = xcb_generate_id(c);
  const uint32_t values[] = {rgb};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, x, y, w, h, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(c, id);
  return id;
}

xcb_window_t X11Fixture::quadrants(int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t tl,
                                   uint32_t tr, uint32_t bl, uint32_t br) {
  const xcb_window_t top = window(x, y, w, h, 0, /*map=*/false);
  const uint16_t hw = w / 2, hh = h / 2;
  child(top, 0, 0, hw, hh, tl);
  child(top, int16_t(hw), 0, uint16_t(w - hw), hh, tr);
  child(top, 0, int16_t(hh), hw, uint16_t(h - hh), bl);
  child(top, int16_t(hw), int16_t(hh), uint16_t(w - hw), uint16_t(h - hh), br);
  map(top);
  return top;
}

void X11Fixture::set_net_wm_name(xcb_window_t w, const std::string& utf8) {
  xcb_change_property(conn_->raw(), XCB_PROP_MODE_REPLACE, w, conn_->atom("_NET_WM_NAME"),
                      conn_->atom("UTF8_STRING"), 8, uint32_t(utf8.size()), utf8.data());
}

void X11Fixture::set_wm_name(xcb_window_t w, const std::string& latin1) {
  xcb_change_property(conn_->raw(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      uint32_t(latin1.size()), latin1.data());
}

void X11Fixture::set_pid(xcb_window_t w, uint32_t pid) {
  xcb_change_property(conn_->raw(), XCB_PROP_MODE_REPLACE, w, conn_->atom("_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
}

void X11Fixture::set_wm_class(xcb_window_t w, const std::string& instance,
                              const std::string& class_name) {
  std::string value = instance + '\0' + class_name + '\0';
  xcb_change_property(conn_->raw(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      uint32_t(value.size()), value.data());
}

void X11Fixture::set_u32_list(xcb_window_t w, const std::string& prop, const char* type,
                              const std::vector<uint32_t>& values) {
  xcb_change_property(conn_->raw(), XCB_PROP_MODE_REPLACE, w, conn_->atom(prop), conn_->atom(type),
                      32, uint32_t(values.size()), values.data());
}

void X11Fixture::delete_property(xcb_window_t w, const std::string& prop) {
  xcb_delete_property(conn_->raw(), w, conn_->atom(prop));
}

void X11Fixture::set_override_redirect(xcb_window_t w) {
  const uint32_t on = 1;
  xcb_change_window_attributes(conn_->raw(), w, XCB_CW_OVERRIDE_REDIRECT, &on);
}

void X11Fixture::map(xcb_window_t w) {
  xcb_connection_t* c = conn_->raw();
  xcb_map_window(c, w);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = attrs == nullptr || attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    if (viewable || std::chrono::steady_clock::now() > limit) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void X11Fixture::activate(xcb_window_t w) {
  xcb_connection_t* c = conn_->raw();
  if (!window_manager_running()) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    sync();
    return;
  }
  const xcb_atom_t active = conn_->atom("_NET_ACTIVE_WINDOW");
  auto is_active = [&] {
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, conn_->root(), active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool yes = r != nullptr && xcb_get_property_value_length(r) >= 4 &&
                     *static_cast<const xcb_window_t*>(xcb_get_property_value(r)) == w;
    std::free(r);
    return yes;
  };
  // The windows mapped just before are focused as the manager gets to them: first let it.
  sync_with_manager();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < limit) {
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = active;
    ev.data.data32[0] = 2;  // asked for by a pager: the manager does not second-guess it
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, conn_->root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    while (!is_active() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Active, and still so once the manager has handled whatever came after: done.
    sync_with_manager();
    if (is_active()) return;
  }
}

xcb_window_t X11Fixture::frame_of(xcb_window_t w) const {
  xcb_connection_t* c = conn_->raw();
  for (;;) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    const bool top =
        tree == nullptr || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root;
    const xcb_window_t parent = tree != nullptr ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
    std::free(tree);
    if (top) return w;
    w = parent;
  }
}

bool X11Fixture::stack_through_manager(const std::vector<xcb_window_t>& front_first) {
  for (auto it = front_first.rbegin(); it != front_first.rend(); ++it) activate(*it);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Bottom to top: the windows asked for are its last ones, frontmost last.
    const std::vector<uint32_t> list = conn_->u32_list(conn_->root(), "_NET_CLIENT_LIST_STACKING");
    const bool stacked =
        list.size() >= front_first.size() &&
        std::equal(front_first.rbegin(), front_first.rend(), list.end() - front_first.size());
    if (stacked) return true;
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void X11Fixture::unmap(xcb_window_t w) { xcb_unmap_window(conn_->raw(), w); }

void X11Fixture::destroy(xcb_window_t w) {
  xcb_destroy_window(conn_->raw(), w);
  created_.erase(std::remove(created_.begin(), created_.end(), w), created_.end());
}

void X11Fixture::destroy_all() {
  for (xcb_window_t w : created_) xcb_destroy_window(conn_->raw(), w);
  sync();
  await_unmanaged(created_);
  created_.clear();
}

void X11Fixture::sync() { conn_->sync(); }

bool X11Fixture::window_manager_running() const {
  // Test servers have one screen.
  xcb_connection_t* c = conn_->raw();
  auto* reply =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, conn_->atom("WM_S0")), nullptr);
  const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
  std::free(reply);
  return owned;
}

}  // namespace vexil_capture::testing
