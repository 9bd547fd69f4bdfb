// A watch on every key and button of the X server, also those meant for other programs: XInput2
// raw events on a connection of its own (vexil_capture's InputWatch), handed over in the program's
// key codes. One thread pumps a watch.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vexil_core/result.h"
#include "vexil_ui/x11/keyboard.h"

namespace vexil_capture::x11 {
class InputWatch;
}

namespace vexil_ui::x11 {

// A key event of the watch.
struct WatchedKey {
  bool down = true;         // a key going down; false for a key going up or a modifier change
  uint64_t code = 0;        // the program's key code
  bool autorepeat = false;  // a press of a key that is already down
  Modifiers held;           // the modifiers held after the event
};

class KeyWatch {
 public:
  struct Handlers {
    std::function<void(const WatchedKey&)> on_key;
    std::function<void(uint32_t button)> on_button;  // a raw button press (X numbering)
  };

  // Opens the connection to `display_name` (empty: $DISPLAY) and selects raw key events, and raw
  // button presses when `buttons` is set. Fails with a text when there is no display or no
  // XInput2.
  static vexil_core::Result<std::unique_ptr<KeyWatch>, std::string> open(
      bool buttons, const std::string& display_name = {});
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;

  // Waits up to `timeout` for the server, or for `wake_fd` (an eventfd, -1 for none) to be
  // written, and hands every event that came to the handlers. False when the connection is
  // broken.
  bool pump(std::chrono::milliseconds timeout, const Handlers& handlers, int wake_fd = -1);

  // Whether the input focus sits in a window of this process: the focus window or one of its
  // ancestors carries our pid (asked of the server on the watch's connection).
  bool focus_is_ours() const;

 private:
  explicit KeyWatch(std::unique_ptr<vexil_capture::x11::InputWatch> watch);
  std::unique_ptr<vexil_capture::x11::InputWatch> watch_;
};

}  // namespace vexil_ui::x11
