#include "vexil_capture/x11/app_windows.h"

#include <xcb/xcb.h>

#include <chrono>
#include <thread>

#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/window_list.h"

namespace vexil_capture::x11 {

namespace {

constexpr uint32_t kIconicState = 3;  // ICCCM WM_STATE / WM_CHANGE_STATE
constexpr auto kSettleLimit = std::chrono::seconds(1);

// A message to the window manager about `window`, sent to the root as ICCCM and EWMH ask.
void send_to_manager(const Connection& conn, xcb_window_t window, std::string_view type,
                     uint32_t d0, uint32_t d1 = 0) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = conn.atom(type);
  ev.data.data32[0] = d0;
  ev.data.data32[1] = d1;
  xcb_send_event(conn.raw(), 0, conn.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

// Whether each window is iconic; a window that is gone counts as `gone_as`.
std::vector<bool> iconic_states(const Connection& conn, std::span<const uint32_t> ids,
                                bool gone_as) {
  const xcb_atom_t wm_state = conn.atom("WM_STATE");
  const auto props = conn.properties(ids, std::span(&wm_state, 1), 8);
  std::vector<bool> out;
  out.reserve(ids.size());
  for (const auto& p : props) {
    if (!p) {
      out.push_back(gone_as);
      continue;
    }
    out.push_back(p->first_u32() == kIconicState);
  }
  return out;
}

// Polls until every window's iconic state is `iconic` (or the window is gone), for a second at
// most: the window manager handles the requests on its own time.
void settle(const Connection& conn, std::span<const uint32_t> ids, bool iconic) {
  const auto until = std::chrono::steady_clock::now() + kSettleLimit;
  while (std::chrono::steady_clock::now() < until && !conn.broken()) {
    bool done = true;
    for (bool state : iconic_states(conn, ids, iconic)) done = done && state == iconic;
    if (done) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class X11AppWindows final : public AppWindows {
 public:
  explicit X11AppWindows(std::string display) : display_(std::move(display)) {}

  bool has_window_manager() override {
    auto conn = open();
    return conn && ewmh_window_manager(*conn).has_value();
  }

  std::vector<AppWindow> windows() override {
    auto conn = open();
    if (!conn || !ewmh_window_manager(*conn)) return {};
    const auto clients = list_client_windows(*conn);
    std::vector<uint32_t> ids;
    for (const auto& w : clients) ids.push_back(w.id);
    const auto iconic = iconic_states(*conn, ids, false);
    std::vector<AppWindow> out;
    out.reserve(clients.size());
    for (size_t i = 0; i < clients.size(); ++i) {
      const ClientWindow& w = clients[i];
      if (w.layer == kLayerPopUp) continue;  // not managed: menus, tooltips, notifications
      out.push_back(AppWindow{w.id, w.pid, w.wm_class.class_name,
                              w.layer == kLayerNormal && !w.desktop, w.viewable, iconic[i]});
    }
    return out;
  }

  void iconify(std::span<const uint32_t> ids) override {
    auto conn = open();
    if (!conn || ids.empty()) return;
    for (uint32_t id : ids) send_to_manager(*conn, id, "WM_CHANGE_STATE", kIconicState);
    conn->sync();
    settle(*conn, ids, true);
  }

  void restore(std::span<const uint32_t> ids) override {
    auto conn = open();
    if (!conn || ids.empty()) return;
    const auto focused = active_window(*conn);
    // Mapping an iconic window asks its manager to show it again (ICCCM 4.1.4).
    for (uint32_t id : ids) xcb_map_window(conn->raw(), id);
    conn->sync();
    settle(*conn, ids, false);
    // Showing a window may move the focus to it; the user's window keeps it.
    if (focused && ewmh_window_manager(*conn)) {
      send_to_manager(*conn, *focused, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME);
      conn->sync();
    }
  }

 private:
  std::unique_ptr<Connection> open() const {
    auto conn = Connection::open(display_);
    if (!conn.ok()) return nullptr;
    return std::move(conn).value();
  }

  std::string display_;
};

}  // namespace

std::unique_ptr<AppWindows> x11_app_windows(std::string display_name) {
  return std::make_unique<X11AppWindows>(std::move(display_name));
}

}  // namespace vexil_capture::x11

namespace vexil_capture {

std::unique_ptr<AppWindows> platform_app_windows() { return x11::x11_app_windows(); }

}  // namespace vexil_capture
