// Input events of a recording (pointer path, clicks, key presses on the recording clock) and the
// names of the keys held down right now. The X11 monitor that produces the events is
// x11::InputMonitor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "vexil_core/json/fwd.h"

namespace vexil_capture {

enum class MouseButton : uint8_t { Left, Right, Middle };
// Stored as "left", "right", "middle" (the click events of older recording bundles).
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<MouseButton>);

struct CursorMove {
  uint64_t t_ms = 0;
  double x = 0;
  double y = 0;
  bool operator==(const CursorMove&) const = default;
};

struct Click {
  uint64_t t_ms = 0;
  double x = 0;
  double y = 0;
  MouseButton button = MouseButton::Left;
  bool operator==(const Click&) const = default;
};

struct KeyPress {
  uint64_t t_ms = 0;
  std::string key;  // a name of key_name's table, e.g. "command", "a", "keycode:105"
  bool operator==(const KeyPress&) const = default;
};

using CaptureEvent = std::variant<CursorMove, Click, KeyPress>;

// Receives the events of a monitor, one at a time, in non-decreasing t_ms.
using EventSink = std::function<void(CaptureEvent)>;

// The names of the keys held down now ("command", "shift", "a", "left", ...), in the order of
// their key codes; empty without an X display. Any thread.
std::vector<std::string> pressed_key_names();

// The keys and pointer buttons that go down anywhere on the desktop, from the start until the
// watch is dropped: each press once, however short, collected as it happens on a thread of its
// own (raw input events), so a tap or a click between two looks is not missed. Auto-repeats and
// releases are not presses. Without an X display or XInput2 it collects nothing.
class KeyDownWatch {
 public:
  static std::unique_ptr<KeyDownWatch> start();
  virtual ~KeyDownWatch() = default;
  // The names (as pressed_key_names gives them) pressed since the last call, in order.
  virtual std::vector<std::string> take() = 0;
  // The buttons pressed since the last call: bit 0 left, bit 1 right, bit 2 middle (turns of the
  // wheel are not presses).
  virtual uint8_t take_buttons() = 0;
};

}  // namespace vexil_capture
