#include "vexil_capture/testing/x11_input.h"

#include <poll.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace vexil_capture::testing {

namespace {

xcb_window_t root_of(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return a;
}

// Retries the resets the server gives to connections made right after another client left.
xcb_connection_t* connect() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  for (int attempt = 0; attempt < 5 && xcb_connection_has_error(c) == XCB_CONN_ERROR; ++attempt) {
    xcb_disconnect(c);
    ::poll(nullptr, 0, 10);
    c = xcb_connect(nullptr, nullptr);
  }
  return c;
}

void round_trip(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

struct XTestInput::Keysyms {
  xcb_key_symbols_t* syms;
};

XTestInput::XTestInput() : conn_(connect()) {
  if (!ok()) return;
  root_ = root_of(conn_);
  syms_ = new Keysyms{xcb_key_symbols_alloc(conn_)};
}

XTestInput::~XTestInput() {
  if (syms_) {
    xcb_key_symbols_free(syms_->syms);
    delete syms_;
  }
  xcb_disconnect(conn_);
}

bool XTestInput::ok() const { return xcb_connection_has_error(conn_) == 0; }

uint8_t XTestInput::keycode(uint32_t keysym) const {
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_->syms, keysym);
  uint8_t kc = codes ? codes[0] : 0;
  std::free(codes);
  return kc;
}

void XTestInput::key_down(uint32_t keysym) {
  xcb_test_fake_input(conn_, XCB_KEY_PRESS, keycode(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_flush(conn_);
}

void XTestInput::key_up(uint32_t keysym) {
  xcb_test_fake_input(conn_, XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_flush(conn_);
}

void XTestInput::chord(const std::vector<uint32_t>& keysyms) {
  for (uint32_t k : keysyms) key_down(k);
  for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) key_up(*it);
}

void XTestInput::button(uint8_t button) {
  xcb_test_fake_input(conn_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_test_fake_input(conn_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_flush(conn_);
}

void XTestInput::move_pointer(int x, int y) {
  xcb_test_fake_input(conn_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                      static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
  xcb_flush(conn_);
}

void XTestInput::sync() { round_trip(conn_); }

FixtureWindow::FixtureWindow(int x, int y, int width, int height, const std::string& title,
                             int32_t pid)
    : conn_(connect()) {
  if (xcb_connection_has_error(conn_)) return;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
  window_ = xcb_generate_id(conn_);
  uint32_t values[] = {screen->white_pixel,
                       XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_atom_t utf8 = atom(conn_, "UTF8_STRING");
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      title.size(), title.data());
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, atom(conn_, "_NET_WM_NAME"), utf8, 8,
                      title.size(), title.data());
  uint32_t pid_value = static_cast<uint32_t>(pid);
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, atom(conn_, "_NET_WM_PID"),
                      XCB_ATOM_CARDINAL, 32, 1, &pid_value);
  xcb_map_window(conn_, window_);
  round_trip(conn_);
}

FixtureWindow::~FixtureWindow() {
  if (window_) xcb_destroy_window(conn_, window_);
  xcb_flush(conn_);
  xcb_disconnect(conn_);
}

void FixtureWindow::focus() {
  xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
  round_trip(conn_);
}

void FixtureWindow::drain(std::chrono::milliseconds quiet) {
  while (true) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) {
      uint8_t type = ev->response_type & 0x7f;
      if (type == XCB_KEY_PRESS)
        key_presses_.push_back(reinterpret_cast<xcb_key_press_event_t*>(ev)->detail);
      if (type == XCB_BUTTON_PRESS)
        buttons_.push_back(reinterpret_cast<xcb_button_press_event_t*>(ev)->detail);
      std::free(ev);
    }
    pollfd pfd{xcb_get_file_descriptor(conn_), POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(quiet.count())) <= 0) return;
  }
}

int FixtureWindow::input_shape_rectangles() {
  auto* r = xcb_shape_get_rectangles_reply(
      conn_, xcb_shape_get_rectangles(conn_, window_, XCB_SHAPE_SK_INPUT), nullptr);
  int n = r ? static_cast<int>(r->rectangles_len) : -1;
  std::free(r);
  return n;
}

}  // namespace vexil_capture::testing
