#include "vexil_ui/x11/key_watch.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "vexil_capture/x11/input_watch.h"
#include "vexil_capture/x11/keymap.h"

namespace vexil_ui::x11 {

namespace {

namespace keymap = vexil_capture::x11::keymap;

WatchedKey watched(const keymap::KeyEvent& event) {
  WatchedKey key;
  key.down = event.type == keymap::KeyEventType::KeyDown;
  key.code = event.key_code;
  key.autorepeat = event.autorepeat;
  key.held.shift = (event.flags & keymap::kFlagShift) != 0;
  key.held.ctrl = (event.flags & keymap::kFlagControl) != 0;
  key.held.alt = (event.flags & keymap::kFlagOption) != 0;
  key.held.super = (event.flags & keymap::kFlagCommand) != 0;
  return key;
}

}  // namespace

KeyWatch::KeyWatch(std::unique_ptr<vexil_capture::x11::InputWatch> watch)
    : watch_(std::move(watch)) {}

KeyWatch::~KeyWatch() = default;

vexil_core::Result<std::unique_ptr<KeyWatch>, std::string> KeyWatch::open(
    bool buttons, const std::string& display_name) {
  auto opened = vexil_capture::x11::InputWatch::open(buttons, display_name);
  if (!opened) return vexil_core::err(std::move(opened).error().text);
  return std::unique_ptr<KeyWatch>(new KeyWatch(std::move(opened).value()));
}

bool KeyWatch::pump(std::chrono::milliseconds timeout, const Handlers& handlers, int wake_fd) {
  vexil_capture::x11::InputWatch::Handlers raw;
  if (handlers.on_key)
    raw.on_key = [&](const keymap::KeyEvent& event) { handlers.on_key(watched(event)); };
  raw.on_button = handlers.on_button;
  return watch_->pump(timeout, raw, wake_fd);
}

bool KeyWatch::focus_is_ours() const {
  const vexil_capture::x11::Connection& conn = watch_->conn();
  xcb_connection_t* c = conn.raw();
  auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (focus == nullptr) return false;
  xcb_window_t window = focus->focus;
  std::free(focus);
  const auto self = int32_t(::getpid());
  for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE && window != conn.root() &&
                      window != XCB_INPUT_FOCUS_POINTER_ROOT;
       ++depth) {
    if (auto pid = conn.window_pid(window)) return *pid == self;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (tree == nullptr) return false;
    window = tree->parent;
    std::free(tree);
  }
  return false;
}

}  // namespace vexil_ui::x11
