#include "vexil_capture/testing/x11_input.h"

#include <poll.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace vexil_capture::testing {

struct XTestInput::Keysyms {
  explicit Keysyms(xcb_connection_t* c) : syms(xcb_key_symbols_alloc(c)) {}
  Keysyms(const Keysyms&) = delete;
  Keysyms& operator=(const Keysyms&) = delete;
  ~Keysyms() { xcb_key_symbols_free(syms); }
  xcb_key_symbols_t* syms;
};

XTestInput::XTestInput() {
  auto conn = x11::Connection::open();
  if (!conn) return;
  conn_ = std::move(conn).value();
  syms_ = std::make_unique<Keysyms>(conn_->raw());
}

XTestInput::~XTestInput() = default;

bool XTestInput::ok() const { return conn_ && !conn_->broken(); }

uint8_t XTestInput::keycode(uint32_t keysym) const {
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_->syms, keysym);
  uint8_t kc = codes ? codes[0] : 0;
  std::free(codes);
  return kc;
}

void XTestInput::key_down(uint32_t keysym) {
  xcb_test_fake_input(conn_->raw(), XCB_KEY_PRESS, keycode(keysym), XCB_CURRENT_TIME, conn_->root(),
                      0, 0, 0);
  xcb_flush(conn_->raw());
}

void XTestInput::key_up(uint32_t keysym) {
  xcb_test_fake_input(conn_->raw(), XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME,
                      conn_->root(), 0, 0, 0);
  xcb_flush(conn_->raw());
}

void XTestInput::chord(const std::vector<uint32_t>& keysyms) {
  for (uint32_t k : keysyms) key_down(k);
  for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) key_up(*it);
}

void XTestInput::button(uint8_t button) {
  xcb_connection_t* c = conn_->raw();
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, conn_->root(), 0, 0, 0);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, conn_->root(), 0, 0, 0);
  xcb_flush(c);
}

void XTestInput::button_down(uint8_t button) {
  xcb_test_fake_input(conn_->raw(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, conn_->root(), 0, 0,
                      0);
  xcb_flush(conn_->raw());
}

void XTestInput::button_up(uint8_t button) {
  xcb_test_fake_input(conn_->raw(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, conn_->root(), 0,
                      0, 0);
  xcb_flush(conn_->raw());
}

void XTestInput::move_pointer(int x, int y) {
  xcb_test_fake_input(conn_->raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, conn_->root(),
                      static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
  xcb_flush(conn_->raw());
}

void XTestInput::sync() { conn_->sync(); }

bool XTestInput::key_grabbed_elsewhere(uint16_t modifiers, uint32_t keysym) {
  xcb_connection_t* c = conn_->raw();
  const uint8_t code = keycode(keysym);
  xcb_grab_server(c);
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_grab_key_checked(c, 1, conn_->root(), modifiers, code,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  const bool held = error != nullptr;  // BadAccess: someone else has it
  std::free(error);
  if (!held) xcb_ungrab_key(c, code, conn_->root(), modifiers);
  xcb_ungrab_server(c);
  conn_->sync();
  return held;
}

FixtureWindow::FixtureWindow(int x, int y, int width, int height, const std::string& title,
                             int32_t pid, bool unmanaged)
    : fixture_(X11Fixture::open()) {
  if (!fixture_) return;
  window_ = fixture_->window(static_cast<int16_t>(x), static_cast<int16_t>(y),
                             static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0xffffff,
                             /*map=*/false);
  const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS;
  xcb_change_window_attributes(fixture_->conn().raw(), window_, XCB_CW_EVENT_MASK, &events);
  fixture_->set_net_wm_name(window_, title);
  fixture_->set_wm_name(window_, title);
  fixture_->set_pid(window_, static_cast<uint32_t>(pid));
  if (unmanaged) fixture_->set_override_redirect(window_);
  fixture_->map(window_);
  fixture_->sync();
}

FixtureWindow::~FixtureWindow() = default;

void FixtureWindow::focus() {
  xcb_set_input_focus(connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
  fixture_->sync();
}

void FixtureWindow::activate() { fixture_->activate(window_); }

void FixtureWindow::set_wm_class(const std::string& instance, const std::string& class_name) {
  fixture_->set_wm_class(window_, instance, class_name);
  fixture_->sync();
}

void FixtureWindow::drain(std::chrono::milliseconds quiet) {
  xcb_connection_t* c = connection();
  while (true) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      uint8_t type = ev->response_type & 0x7f;
      if (type == XCB_KEY_PRESS)
        key_presses_.push_back(reinterpret_cast<xcb_key_press_event_t*>(ev)->detail);
      if (type == XCB_BUTTON_PRESS)
        buttons_.push_back(reinterpret_cast<xcb_button_press_event_t*>(ev)->detail);
      std::free(ev);
    }
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(quiet.count())) <= 0) return;
  }
}

int FixtureWindow::input_shape_rectangles() {
  auto r = x11::reply(xcb_shape_get_rectangles_reply, connection(),
                      xcb_shape_get_rectangles(connection(), window_, XCB_SHAPE_SK_INPUT));
  return r ? static_cast<int>(r->rectangles_len) : -1;
}

}  // namespace vexil_capture::testing
