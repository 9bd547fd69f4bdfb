#include "vexil_ui/x11/connection.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_capture/x11/connection.h"

namespace vexil_ui::x11 {

xcb_connection_t* app_connection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_connection_t* main_thread_connection() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
  return app_connection();
}

xcb_connection_t* connect_to_display(int* screen_number) {
  // Never a null name, with which xcb reads $DISPLAY; an empty one gives a connection in error.
  return xcb_connect(vexil_capture::x11::default_display().c_str(), screen_number);
}

uint32_t root_window(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  return it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

namespace {

// An atom never changes while its connection lives, and each lookup is a round trip.
struct AtomCache {
  std::mutex guard;
  std::map<std::pair<xcb_connection_t*, std::string>, xcb_atom_t> known;

  std::optional<xcb_atom_t> find(xcb_connection_t* c, const char* name) {
    std::lock_guard lock(guard);
    auto it = known.find(std::make_pair(c, std::string(name)));
    return it != known.end() ? std::optional(it->second) : std::nullopt;
  }
  // Waits for the answer of `cookie`; only an answer is kept.
  xcb_atom_t keep(xcb_connection_t* c, const char* name, xcb_intern_atom_cookie_t cookie) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    if (!reply) return XCB_ATOM_NONE;
    std::lock_guard lock(guard);
    known.emplace(std::make_pair(c, std::string(name)), reply->atom);
    return reply->atom;
  }
};

AtomCache& atom_cache() {
  static AtomCache cache;
  return cache;
}

xcb_intern_atom_cookie_t ask_atom(xcb_connection_t* c, const char* name) {
  return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

}  // namespace

uint32_t atom(xcb_connection_t* c, const char* name) {
  if (auto known = atom_cache().find(c, name)) return *known;
  return atom_cache().keep(c, name, ask_atom(c, name));
}

void intern_atoms(xcb_connection_t* c, std::initializer_list<const char*> names) {
  std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
  for (const char* name : names)
    if (!atom_cache().find(c, name)) asked.emplace_back(name, ask_atom(c, name));
  for (const auto& [name, cookie] : asked) atom_cache().keep(c, name, cookie);
}

bool window_manager_running(xcb_connection_t* c) {
  xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  auto cookie = xcb_get_property(c, 0, root_window(c), check, XCB_ATOM_WINDOW, 0, 1);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, cookie, nullptr), &std::free);
  return reply && xcb_get_property_value_length(reply.get()) >= 4;
}

void send_to_manager(xcb_connection_t* c, uint32_t window, uint32_t type,
                     const std::array<uint32_t, 5>& data) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = type;
  for (size_t i = 0; i < data.size(); ++i) ev.data.data32[i] = data[i];
  xcb_send_event(c, 0, root_window(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
}

}  // namespace vexil_ui::x11
