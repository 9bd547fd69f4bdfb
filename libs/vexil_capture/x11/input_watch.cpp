#include "vexil_capture/x11/input_watch.h"

#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace vexil_capture::x11 {

struct InputWatch::Keysyms {
  xcb_key_symbols_t* syms = nullptr;
  ~Keysyms() {
    if (syms) xcb_key_symbols_free(syms);
  }
};

vexil_core::Result<std::unique_ptr<InputWatch>, InputWatch::OpenError> InputWatch::open(
    bool buttons, const std::string& display_name) {
  std::unique_ptr<InputWatch> w(new InputWatch());
  auto conn = Connection::open(display_name);
  if (!conn) return vexil_core::Err{OpenError{false, std::move(conn).error()}};
  w->conn_ = std::move(conn).value();
  xcb_connection_t* c = w->conn_->raw();
  if (!w->conn_->has_extension(&xcb_input_id))
    return vexil_core::Err{OpenError{true, "the X server has no XInputExtension"}};
  w->xi_opcode_ = xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
  auto version = reply(xcb_input_xi_query_version_reply, c, xcb_input_xi_query_version(c, 2, 2));
  bool recent = version && (version->major_version > 2 ||
                            (version->major_version == 2 && version->minor_version >= 2));
  if (!recent) return vexil_core::Err{OpenError{true, "the X server lacks XInput 2.2"}};

  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } select{};
  select.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
  select.head.mask_len = 1;
  select.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
  if (buttons) select.mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
  Reply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_input_xi_select_events_checked(c, w->root(), 1, &select.head)));
  if (error) return vexil_core::Err{OpenError{true, "cannot select XInput2 raw events"}};
  w->keysyms_ = std::make_unique<Keysyms>();
  w->keysyms_->syms = xcb_key_symbols_alloc(c);
  w->load_keyboard();
  // Start from the keys that are down now and the Caps Lock state. (Later the events keep the
  // state: the server's state runs ahead of the events still queued for us.)
  auto keys = reply(xcb_query_keymap_reply, c, xcb_query_keymap(c));
  auto pointer = reply(xcb_query_pointer_reply, c, xcb_query_pointer(c, w->root()));
  bool caps = pointer && (pointer->mask & XCB_MOD_MASK_LOCK);
  w->translator_.reset(keys ? keys->keys : nullptr, caps);
  return w;
}

InputWatch::~InputWatch() { keysyms_.reset(); }

bool InputWatch::load_keyboard() {
  xcb_connection_t* c = conn_->raw();
  xcb_key_symbols_t* syms = keysyms_->syms;
  const keymap::KeycodeTable table = keymap::read_keycode_table(c).value_or(keymap::KeycodeTable{});
  bool changed = table != table_;
  table_ = table;
  translator_.set_table(table_);

  // Which modifier bit NumLock sets: grabs are made with and without it.
  num_lock_mask_ = XCB_MOD_MASK_2;
  if (xcb_keycode_t* nl = xcb_key_symbols_get_keycode(syms, XK_Num_Lock)) {
    auto mods = reply(xcb_get_modifier_mapping_reply, c, xcb_get_modifier_mapping(c));
    if (mods) {
      xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
      int per = mods->keycodes_per_modifier;
      for (int m = 0; m < 8; ++m)
        for (int k = 0; k < per; ++k)
          for (xcb_keycode_t* n = nl; *n != XCB_NO_SYMBOL; ++n)
            if (codes[m * per + k] == *n) num_lock_mask_ = static_cast<uint16_t>(1u << m);
    }
    std::free(nl);
  }

  return changed;
}

void InputWatch::handle(void* raw, const Handlers& h) {
  auto* ev = static_cast<xcb_generic_event_t*>(raw);
  uint8_t type = ev->response_type & 0x7f;
  if (type == XCB_MAPPING_NOTIFY) {
    auto* m = reinterpret_cast<xcb_mapping_notify_event_t*>(ev);
    if (m->request == XCB_MAPPING_POINTER) return;
    // The server also says so each time another keyboard (a real one, XTest) takes over the
    // core keyboard; only a new table matters.
    xcb_refresh_keyboard_mapping(keysyms_->syms, m);
    if (load_keyboard() && h.on_mapping_changed) h.on_mapping_changed();
    return;
  }
  if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
    // While one of our own key grabs is active the server sends us core events in place of raw
    // ones (the press that started the grab came raw as well: it reads as a repeat).
    auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
    if (!h.on_key) return;
    auto key =
        type == XCB_KEY_PRESS ? translator_.press(k->detail) : translator_.release(k->detail);
    if (key) h.on_key(*key);
    return;
  }
  if (type != XCB_GE_GENERIC) return;
  auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
  if (ge->extension != xi_opcode_) return;
  auto* rk = reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev);
  switch (ge->event_type) {
    case XCB_INPUT_RAW_KEY_PRESS:
      if (rk->detail < 256 && h.on_key)
        if (auto k = translator_.press(static_cast<uint8_t>(rk->detail))) h.on_key(*k);
      break;
    case XCB_INPUT_RAW_KEY_RELEASE:
      if (rk->detail < 256 && h.on_key)
        if (auto k = translator_.release(static_cast<uint8_t>(rk->detail))) h.on_key(*k);
      break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
      if (h.on_button)
        h.on_button(reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev)->detail);
      break;
    default:
      break;
  }
}

bool InputWatch::pump(std::chrono::milliseconds timeout, const Handlers& handlers, int wake_fd) {
  bool any = false;
  while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_->raw())) {
    handle(ev, handlers);
    std::free(ev);
    any = true;
  }
  if (!any) {
    pollfd pfds[2] = {{xcb_get_file_descriptor(conn_->raw()), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    ::poll(pfds, wake_fd >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
    if (wake_fd >= 0 && (pfds[1].revents & POLLIN) != 0) {
      uint64_t count = 0;
      (void)!::read(wake_fd, &count, sizeof count);
    }
    while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_->raw())) {
      handle(ev, handlers);
      std::free(ev);
    }
  }
  return !conn_->broken();
}

}  // namespace vexil_capture::x11
