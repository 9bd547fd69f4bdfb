#include "vexil_ui/x11/desktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/window_list.h"
#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

std::string display_name() { return vexil_capture::x11::default_display(); }

bool display_answers() {
  xcb_connection_t* c = connect_to_display();
  const bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return ok;
}

bool app_connection_alive() {
  xcb_connection_t* c = app_connection();
  return c != nullptr && xcb_connection_has_error(c) == 0;
}

std::vector<uint64_t> client_windows_front_to_back() {
  std::vector<uint64_t> out;
  auto conn = vexil_capture::x11::Connection::open();
  if (!conn.ok()) return out;
  for (const auto& client : vexil_capture::x11::list_client_windows(**conn))
    out.push_back(client.id);
  return out;
}

std::optional<uint32_t> window_pid(uint64_t window) {
  xcb_connection_t* c = connect_to_display();
  std::optional<uint32_t> pid;
  if (xcb_connection_has_error(c) == 0) {
    static const char kName[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* prop = xcb_get_property_reply(
          c, xcb_get_property(c, 0, xcb_window_t(window), atom->atom, XCB_ATOM_CARDINAL, 0, 1),
          nullptr);
      if (prop != nullptr && prop->format == 32 && xcb_get_property_value_length(prop) >= 4)
        pid = *static_cast<const uint32_t*>(xcb_get_property_value(prop));
      std::free(prop);
    }
    std::free(atom);
  }
  xcb_disconnect(c);
  return pid;
}

namespace {

using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

PropertyReply property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                       uint32_t words) {
  return PropertyReply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, words), nullptr),
      &std::free);
}

}  // namespace

std::string window_manager_name() {
  xcb_connection_t* c = main_thread_connection();
  if (c == nullptr) return {};
  const xcb_window_t root = root_window(c);
  auto check = property(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
  if (!check || check->format != 32 || xcb_get_property_value_length(check.get()) < 4) return {};
  const auto manager = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
  auto name = property(c, manager, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 64);
  if (!name || name->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                     size_t(xcb_get_property_value_length(name.get())));
}

bool window_manager_tiles() {
  // Managers that lay their windows out in tiles by default.
  static constexpr std::array<std::string_view, 11> kTiling = {
      "i3",      "bspwm", "awesome",   "dwm",     "herbstluftwm", "qtile",
      "xmonad",  "spectrwm", "leftwm", "notion",  "ratpoison"};
  std::string name = window_manager_name();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  return std::find(kTiling.begin(), kTiling.end(), name) != kTiling.end();
}

}  // namespace vexil_ui::x11
