#include "vexil_ui/testing/tray_host.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vexil_ui::testing {

namespace {

uint32_t intern(xcb_connection_t* c, const std::string& name) {
  auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  uint32_t atom = reply ? reply->atom : 0;
  std::free(reply);
  return atom;
}

}  // namespace

TrayHost::TrayHost() {
  int screen_index = 0;
  conn_ = xcb_connect(nullptr, &screen_index);
  if (!conn_ || xcb_connection_has_error(conn_)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
  window_ = xcb_generate_id(conn_);
  const uint32_t values[] = {0x202830, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 96, 48, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  // A panel, as a desktop's tray sits in one: a window manager leaves it unframed at the top left
  // and above the windows it manages.
  const uint32_t dock = intern(conn_, "_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, intern(conn_, "_NET_WM_WINDOW_TYPE"),
                      XCB_ATOM_ATOM, 32, 1, &dock);
  uint32_t hints[18] = {};
  hints[0] = 1 | 2;  // USPosition | USSize
  hints[3] = 96;
  hints[4] = 48;
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  xcb_map_window(conn_, window_);
  const uint32_t selection = intern(conn_, "_NET_SYSTEM_TRAY_S" + std::to_string(screen_index));
  opcode_atom_ = intern(conn_, "_NET_SYSTEM_TRAY_OPCODE");
  xembed_atom_ = intern(conn_, "_XEMBED");
  xcb_set_selection_owner(conn_, window_, selection, XCB_CURRENT_TIME);

  // Clients watch the root window for a new tray manager.
  xcb_client_message_event_t manager{};
  manager.response_type = XCB_CLIENT_MESSAGE;
  manager.format = 32;
  manager.window = screen->root;
  manager.type = intern(conn_, "MANAGER");
  manager.data.data32[0] = XCB_CURRENT_TIME;
  manager.data.data32[1] = selection;
  manager.data.data32[2] = window_;
  xcb_send_event(conn_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&manager));
  xcb_flush(conn_);
  ok_ = true;
}

TrayHost::~TrayHost() {
  if (conn_) xcb_disconnect(conn_);
}

std::vector<uint32_t> TrayHost::pump(int ms) {
  if (!ok_) return docked_;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    xcb_flush(conn_);
    pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
    ::poll(&p, 1, 20);
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn_)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* msg = reinterpret_cast<xcb_client_message_event_t*>(event);
        // SYSTEM_TRAY_REQUEST_DOCK: opcode 0, the icon window in the third value.
        if (msg->type == opcode_atom_ && msg->data.data32[1] == 0) {
          const uint32_t icon = msg->data.data32[2];
          // A client may ask again for a window already docked.
          if (std::find(docked_.begin(), docked_.end(), icon) != docked_.end()) {
            std::free(event);
            continue;
          }
          docked_.push_back(icon);
          xcb_reparent_window(conn_, icon, window_,
                              static_cast<int16_t>(8 + 40 * (docked_.size() - 1)), 8);
          const uint32_t size[] = {32, 32};
          xcb_configure_window(conn_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                               size);
          xcb_map_window(conn_, icon);
          xcb_client_message_event_t notify{};
          notify.response_type = XCB_CLIENT_MESSAGE;
          notify.format = 32;
          notify.window = icon;
          notify.type = xembed_atom_;
          notify.data.data32[0] = XCB_CURRENT_TIME;
          notify.data.data32[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
          notify.data.data32[3] = window_;
          xcb_send_event(conn_, 0, icon, XCB_EVENT_MASK_NO_EVENT,
                         reinterpret_cast<const char*>(&notify));
        }
      }
      std::free(event);
    }
  }
  return docked_;
}

bool TrayHost::exists(uint32_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr);
  const bool found = reply != nullptr;
  std::free(reply);
  return found;
}

}  // namespace vexil_ui::testing
