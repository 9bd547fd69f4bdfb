// Test helpers for the input code under Xvfb: synthetic keys and buttons through XTest, and a
// fixture window that records the key presses and button presses it receives.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"

namespace vexil_capture::testing {

// A connection of its own that types and clicks through XTest.
class XTestInput {
 public:
  XTestInput();
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  bool ok() const;
  // The first keycode that produces `keysym`, 0 when none does.
  uint8_t keycode(uint32_t keysym) const;
  void key_down(uint32_t keysym);
  void key_up(uint32_t keysym);
  // Presses the keys in order, then releases them in reverse order.
  void chord(const std::vector<uint32_t>& keysyms);
  void button(uint8_t button);  // press and release
  void button_down(uint8_t button);
  void button_up(uint8_t button);
  void move_pointer(int x, int y);
  // Waits until the server has handled everything sent so far.
  void sync();
  // Whether another client holds a passive grab of `keysym` with exactly `modifiers` on the root
  // window. Asked under a server grab, so the probe's own short grab never makes another client's
  // grab request fail.
  bool key_grabbed_elsewhere(uint16_t modifiers, uint32_t keysym);

 private:
  std::unique_ptr<x11::Connection> conn_;
  struct Keysyms;
  std::unique_ptr<Keysyms> syms_;
};

// A mapped top-level window (on a fixture connection of its own) that logs what it receives.
class FixtureWindow {
 public:
  // Without a window manager the window is placed where asked and can be given the focus. An
  // `unmanaged` one (override-redirect) is placed where asked under a window manager too, which
  // then never frames, moves or raises it.
  FixtureWindow(int x, int y, int width, int height, const std::string& title, int32_t pid,
                bool unmanaged = false);
  ~FixtureWindow();
  FixtureWindow(const FixtureWindow&) = delete;
  FixtureWindow& operator=(const FixtureWindow&) = delete;

  uint32_t id() const { return window_; }
  xcb_connection_t* connection() const { return fixture_->conn().raw(); }
  void focus();
  // Makes it the active window (see X11Fixture::activate).
  void activate();
  void set_wm_class(const std::string& instance, const std::string& class_name);
  // Reads what arrived until `quiet` passes without an event.
  void drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
  const std::vector<uint8_t>& key_presses() const { return key_presses_; }
  const std::vector<uint8_t>& buttons() const { return buttons_; }
  // The number of rectangles of the window's input shape.
  int input_shape_rectangles();

 private:
  std::unique_ptr<X11Fixture> fixture_;
  uint32_t window_ = 0;
  std::vector<uint8_t> key_presses_;
  std::vector<uint8_t> buttons_;
};

}  // namespace vexil_capture::testing
