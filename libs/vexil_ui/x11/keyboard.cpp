#include "vexil_ui/x11/keyboard.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <memory>

#include "vexil_capture/x11/keymap.h"
#include "vexil_ui/x11/connection.h"

namespace vexil_ui::x11 {

namespace {

namespace keymap = vexil_capture::x11::keymap;

// The lock states a passive grab is taken under: Caps Lock and Num Lock (Mod2), each on and off.
constexpr uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

uint16_t mask_of(Modifiers held) {
  return uint16_t((held.shift ? XCB_MOD_MASK_SHIFT : 0) | (held.ctrl ? XCB_MOD_MASK_CONTROL : 0) |
                  (held.alt ? XCB_MOD_MASK_1 : 0) | (held.super ? XCB_MOD_MASK_4 : 0));
}

// The key-code table of the application's connection, read once.
const keymap::KeycodeTable* app_table() {
  static const auto table = []() -> std::optional<keymap::KeycodeTable> {
    xcb_connection_t* c = app_connection();
    if (c == nullptr) return std::nullopt;
    return keymap::read_keycode_table(c);
  }();
  return table ? &*table : nullptr;
}

// The press that starts a passive grab always comes to the grab window (the root), whatever the
// owner events say; only the keys after it follow the focus. A press while a window of ours has
// the focus is handed to that window as if the grab were not there; one for another program's
// window ends here. Where the focus was is followed through our windows' focus events, which come
// in order with the keys: the main thread may reach a press long after it (a frame being drawn),
// and by then the focus may have moved to one of our windows.
class RootKeys : public QAbstractNativeEventFilter {
 public:
  RootKeys(xcb_connection_t* c, xcb_window_t root) : root_(root) {
    // A starting point only: from here on the events say where the focus went.
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (reply != nullptr) focus_ = reply->focus;
    std::free(reply);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT) {
      follow_focus(*reinterpret_cast<xcb_focus_in_event_t*>(event), kind == XCB_FOCUS_IN);
      return false;
    }
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != root_) return false;
    for (QWindow* window : QGuiApplication::allWindows())
      if (window->handle() != nullptr && xcb_window_t(window->winId()) == focus_) {
        key->event = focus_;
        key->child = XCB_WINDOW_NONE;
        return false;
      }
    return true;
  }

 private:
  // Focus events of a grab (ours starting with the press among them) leave the focus where it is;
  // the virtual and pointer details are about windows around the focus, not the focus itself.
  void follow_focus(const xcb_focus_in_event_t& e, bool in) {
    if (e.mode == XCB_NOTIFY_MODE_GRAB || e.mode == XCB_NOTIFY_MODE_UNGRAB) return;
    if (e.detail != XCB_NOTIFY_DETAIL_ANCESTOR && e.detail != XCB_NOTIFY_DETAIL_INFERIOR &&
        e.detail != XCB_NOTIFY_DETAIL_NONLINEAR)
      return;
    if (in)
      focus_ = e.event;
    else if (focus_ == e.event)
      focus_ = XCB_WINDOW_NONE;
  }

  xcb_window_t root_;
  xcb_window_t focus_ = XCB_WINDOW_NONE;
};

struct Taken {
  RootKeyGrab key;
  uint16_t modifiers = 0;  // with the lock state
  xcb_void_cookie_t check{};
};

struct Held {
  std::unique_ptr<RootKeys> filter;
  std::vector<Taken> grabs;
};
Held& held() {
  static Held h;
  return h;
}

}  // namespace

std::optional<uint64_t> key_code_of(uint32_t x_keycode) {
  const keymap::KeycodeTable* table = app_table();
  if (table == nullptr || x_keycode > 255) return std::nullopt;
  return (*table)[x_keycode];
}

std::vector<uint8_t> x_keycodes_of(uint64_t code) {
  const keymap::KeycodeTable* table = app_table();
  if (table == nullptr) return {};
  return keymap::keycodes_for(*table, code);
}

void grab_root_keys(const std::vector<RootKeyGrab>& keys) {
  xcb_connection_t* c = app_connection();
  if (c == nullptr) return;
  Held& h = held();
  if (!h.grabs.empty() || h.filter) (void)release_root_keys();
  const xcb_window_t root = root_window(c);
  h.grabs.reserve(keys.size() * std::size(kLocks));
  h.filter = std::make_unique<RootKeys>(c, root);
  qApp->installNativeEventFilter(h.filter.get());
  for (const RootKeyGrab& key : keys)
    for (uint16_t lock : kLocks) {
      Taken t{key, uint16_t(mask_of(key.held) | lock), {}};
      t.check = xcb_grab_key_checked(c, 1, root, t.modifiers, key.keycode, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC);
      h.grabs.push_back(t);
    }
  xcb_flush(c);
}

RootKeysGivenBack release_root_keys() {
  RootKeysGivenBack out;
  xcb_connection_t* c = app_connection();
  if (c == nullptr) return out;
  Held& h = held();
  const xcb_window_t root = root_window(c);
  for (const Taken& t : h.grabs) xcb_ungrab_key(c, t.key.keycode, root, t.modifiers);
  xcb_flush(c);
  out.grabs = h.grabs.size();
  for (const Taken& t : h.grabs)
    if (xcb_generic_error_t* error = xcb_request_check(c, t.check)) {
      out.refused.push_back(t.key);
      std::free(error);
    }
  h.grabs.clear();
  if (h.filter) qApp->removeNativeEventFilter(h.filter.get());
  h.filter.reset();
  return out;
}

bool key_grabbed_elsewhere(uint64_t code, Modifiers held) {
  int screen_number = 0;
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(
      connect_to_display(&screen_number), xcb_disconnect);
  if (!c || xcb_connection_has_error(c.get())) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) return false;
  const xcb_window_t root = screens.data->root;
  const auto table = keymap::read_keycode_table(c.get());
  if (!table) return false;

  const uint16_t mods = mask_of(held);
  // Under a server grab, so our short grab never makes another client's grab request fail.
  xcb_grab_server(c.get());
  bool refused = false;
  for (uint8_t keycode : keymap::keycodes_for(*table, code)) {
    for (uint16_t lock : kLocks) {
      const xcb_void_cookie_t cookie =
          xcb_grab_key_checked(c.get(), 1, root, uint16_t(mods | lock), keycode,
                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(c.get(), cookie)) {
        refused |= error->error_code == 10;  // BadAccess: another client holds it
        std::free(error);
      } else {
        xcb_ungrab_key(c.get(), keycode, root, uint16_t(mods | lock));
      }
    }
  }
  xcb_ungrab_server(c.get());
  xcb_flush(c.get());
  return refused;
}

}  // namespace vexil_ui::x11
