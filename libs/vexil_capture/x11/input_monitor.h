// The input-event monitor of a screen recording: a cursor sampler (the pointer position about 60
// times a second, only when it moved) and an XInput2 raw-event thread for clicks and key presses,
// both stamping their events on the recording clock and handing them to one sink.
//
// The shaping of events (key names, the presses one key event gives, the time stamps, the owner
// filter) is plain code and tested without a display.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vexil_capture/input.h"
#include "vexil_capture/x11/keymap.h"

namespace vexil_capture::x11 {

// The name of a key code: "a", "return", "command", "arrow_left", ... or "keycode:" and the code.
std::string key_name(uint64_t code);
// "fn", "shift", "option", "command", "control", "caps_lock".
bool is_modifier_name(std::string_view name);
// The flag bit of a modifier name (keymap::kFlag...), 0 for other names.
uint64_t modifier_name_flag(std::string_view name);

// The key presses one key event gives. A key down of a plain key: the held modifiers ("control",
// "option", "shift", "command", in this order) and then the key; of a modifier: its name alone.
// A flag change: the modifier's name when it went down (Caps Lock: when the lock went on).
// Auto-repeats, key ups and releases give nothing.
std::vector<std::string> key_press_names(const keymap::KeyEvent& event);

// The key a key event puts down, once: a plain key's own name (its held modifiers went down
// before it), a modifier's or Caps Lock's name when it goes down; none for auto-repeats and
// releases.
std::optional<std::string> key_down_name(const keymap::KeyEvent& event);

// The names pressed_key_names reports, for the codes `is_down` says are down, by increasing code.
std::vector<std::string> pressed_names_from(const std::function<bool(uint64_t code)>& is_down);

// Whether an event passes the owner filter of a window recording. `event_pid` is the process the
// event goes to (below 1 when unknown), `frontmost_pid` that of the active window (0 when unknown).
bool owner_filter_passes(std::optional<int32_t> owner, int32_t event_pid, int32_t frontmost_pid);

// The sink and the recording clock, shared by the monitor's threads: each event is stamped and
// delivered under one lock, so the sink sees non-decreasing times.
class EventSinkState {
 public:
  using Now = std::function<int64_t()>;  // monotonic nanoseconds
  EventSinkState(int64_t clock_start_ns, EventSink sink, Now now);

  void emit_cursor(double x, double y);
  void emit_click(double x, double y, MouseButton button);
  // One KeyPress per name, in order, each with its own time.
  void emit_keys(const std::vector<std::string>& names);

 private:
  uint64_t stamp_locked();
  std::mutex mu_;
  EventSink sink_;
  uint64_t last_ns_ = 0;
  int64_t start_ns_;
  Now now_;
};

// Which pointer positions the sampler reports: the first, then each one at least half a point
// away (on either axis) from the last one reported.
class CursorFilter {
 public:
  bool accept(double x, double y);

 private:
  std::optional<std::pair<double, double>> last_;
};

// X11 button numbers to clicks: 1 left, 3 right, 2 and 8 and above middle; 4 to 7 are the wheel
// and never a click.
std::optional<MouseButton> click_button(uint32_t x_button);

class InputMonitor {
 public:
  static constexpr std::string_view kWarning =
      "Click / key monitoring is unavailable: the X server offers no XInput 2 (this recording will "
      "still capture the cursor path)";

  // Starts the cursor sampler and the click and key thread. `clock_start_ns` is the recording
  // clock's start on the monotonic clock; `owner_pid`, when given, keeps only events that go to
  // that process. Without XInput2 there are no clicks or keys and warning() says so.
  static InputMonitor start(int64_t clock_start_ns, EventSink sink,
                            std::optional<int32_t> owner_pid);

  InputMonitor(InputMonitor&&) noexcept = default;
  InputMonitor& operator=(InputMonitor&&) noexcept;
  ~InputMonitor();

  // Sets the stop flag and joins both threads (within about 50 ms).
  void stop();
  std::optional<std::string_view> warning() const { return warning_; }

 private:
  InputMonitor() = default;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread cursor_thread_;
  std::thread tap_thread_;  // not started without XInput2
  std::optional<std::string_view> warning_;
};

}  // namespace vexil_capture::x11
