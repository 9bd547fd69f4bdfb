#include "vexil_ui/windows/shared/pickers/key_grabs.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"

namespace vexil_ui::windows::picker_monitors {

namespace {

struct Grab {
  uint8_t keycode = 0;
  uint16_t modifiers = 0;
};

// The press that starts a passive grab always comes to the grab window (the root), whatever the
// owner events say; only the keys after it follow the focus. A press while a window of ours has
// the focus is handed to that window as if the grab were not there; one for another program's
// window ends here (the global watch saw it already).
class RootKeys : public QAbstractNativeEventFilter {
 public:
  RootKeys(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != root_) return false;
    // Asked of the server: Qt learns of a focus change some time after it.
    auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    for (QWindow* window : QGuiApplication::allWindows())
      if (window->handle() != nullptr && xcb_window_t(window->winId()) == focus) {
        key->event = focus;
        key->child = XCB_WINDOW_NONE;
        return false;
      }
    return true;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
};

struct Held {
  std::optional<KeyGrab> wanted;
  std::unique_ptr<RootKeys> filter;
  std::vector<Grab> grabs;
  // Answered when the grabs are given back: checking at once would wait on a server that is
  // busy drawing the picker's first frame.
  std::vector<xcb_void_cookie_t> checks;
};
Held& held() {
  static Held h;
  return h;
}

xcb_connection_t* app_connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t root_of(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A passive grab matches its modifiers exactly, so each key is grabbed with Caps Lock and Num
// Lock (Mod2) on and off. Escape is taken one modifier at a time rather than with any modifier:
// another program's grab of, say, Ctrl+Escape then refuses only that combination.
std::vector<Grab> grabs_for(KeyGrab keys) {
  constexpr uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                 XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
  std::vector<Grab> out;
  auto add = [&](std::string_view name, std::initializer_list<uint16_t> held_mods) {
    for (uint8_t code : app_keycodes(name))
      for (uint16_t mods : held_mods)
        for (uint16_t lock : kLocks) out.push_back({code, uint16_t(mods | lock)});
  };
  add("escape", {0, XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_1, XCB_MOD_MASK_4,
                 XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4});
  if (keys == KeyGrab::EscapeOnly) return out;
  // The chain takes these plain or with Shift.
  for (const char& letter : kPickerLetters)
    add(std::string_view(&letter, 1), {0, XCB_MOD_MASK_SHIFT});
  for (std::string_view name : kPickerNavNames) add(name, {0, XCB_MOD_MASK_SHIFT});
  return out;
}

void release_all(xcb_connection_t* c) {
  Held& h = held();
  if (c == nullptr) return;
  const xcb_window_t root = root_of(c);
  for (const Grab& g : h.grabs) xcb_ungrab_key(c, g.keycode, root, g.modifiers);
  xcb_flush(c);
  int refused = 0, escape_refused = 0;
  const std::vector<uint8_t> escape = app_keycodes("escape");
  for (size_t i = 0; i < h.checks.size(); ++i)
    if (xcb_generic_error_t* error = xcb_request_check(c, h.checks[i])) {
      ++refused;
      if (std::find(escape.begin(), escape.end(), h.grabs[i].keycode) != escape.end() &&
          (h.grabs[i].modifiers & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)) == 0)
        ++escape_refused;
      std::free(error);
    }
  if (refused > 0)
    shell::dlog::log_line("picker keys: another program holds " + std::to_string(refused) + " of " +
                          std::to_string(h.grabs.size()) + " key grabs" +
                          (escape_refused > 0 ? ", plain Escape among them" : ""));
  h.grabs.clear();
  h.checks.clear();
  if (h.filter) qApp->removeNativeEventFilter(h.filter.get());
  h.filter.reset();
}

void take(KeyGrab keys) {
  xcb_connection_t* c = app_connection();
  if (c == nullptr) return;
  release_all(c);
  Held& h = held();
  h.grabs = grabs_for(keys);
  const xcb_window_t root = root_of(c);
  h.checks.reserve(h.grabs.size());
  h.filter = std::make_unique<RootKeys>(c, root);
  qApp->installNativeEventFilter(h.filter.get());
  // Owner events: while the grab lasts, keys for our own windows are reported to them as ever.
  // Asynchronous modes: the keyboard is never frozen.
  for (const Grab& g : h.grabs)
    h.checks.push_back(xcb_grab_key_checked(c, 1, root, g.modifiers, g.keycode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
  xcb_flush(c);
}

}  // namespace

void grab_picker_keys(KeyGrab keys) {
  held().wanted = keys;
  take(keys);
}

void resume_picker_keys() {
  if (held().wanted) take(*held().wanted);
}

void pause_picker_keys() { release_all(app_connection()); }

void end_picker_key_grab() {
  held().wanted.reset();
  release_all(app_connection());
}

}  // namespace vexil_ui::windows::picker_monitors
