// Global screenshot hotkeys. A thread of its own, "vexil-shot-hotkey", watches the keyboard on its
// own X connection (XInput2 raw key events), matches chords and modifier double taps against the
// bindings, and sends the matched kinds into a channel the user interface drains. Consumed chords
// are also grabbed (XGrabKey on the root window) so the focused application does not get them.
// While a shortcut is being recorded, double taps of modifiers are reported as binding texts.
//
// The matching itself (tap_callback, DoubleTapTracker) is plain code over key events with
// injected instants; the X11 part only turns server events into those key events.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vexil_capture/hotkeys.h"
#include "vexil_capture/x11/keymap.h"
#include "vexil_core/channel.h"
#include "vexil_core/thread.h"

namespace vexil_capture::x11::hotkeys {

// The binding records the tap matches against (portable, vexil_capture/hotkeys.h).
using keymap::KeyEvent;
using keymap::KeyEventType;
using keymap::ModifierKey;
using vexil_capture::hotkeys::BindingTexts;
using vexil_capture::hotkeys::HotkeyBinding;
using vexil_capture::hotkeys::ShotHotkey;
using Instant = std::chrono::steady_clock::time_point;

// "double-shift", "double-ctrl", "double-alt", "double-cmd", "double-fn", "double-caps_lock";
// empty for Plain.
std::string_view double_tap_text(ModifierKey kind);

// The pending first press of a possible double tap.
struct DoubleTapTracker {
  std::optional<ModifierKey> pending_kind;  // Plain for a plain key; empty when nothing is pending
  uint64_t key_code = 0;
  Instant pressed_at{};
  std::optional<Instant> released_at;

  void reset() { pending_kind.reset(); }
  // True when this press completes a double tap (the tracker is then reset).
  bool press(ModifierKey kind, uint64_t code, Instant t);
  void release(ModifierKey kind, uint64_t code, Instant t);

 private:
  bool same_key(ModifierKey kind, uint64_t code) const;
};

using CaptureMessage = std::pair<uint64_t, std::string>;  // (capture generation, double-tap text)

// Shared by GlobalHotkeys, every hotkey thread and the matching code.
struct HotkeyTapState {
  vexil_core::Channel<ShotHotkey>::Sender events;
  vexil_core::Channel<CaptureMessage>::Sender captures;
  std::shared_mutex bindings_mu;
  std::vector<HotkeyBinding> bindings;
  std::atomic<uint64_t> capture_generation{0};
  std::mutex tracker_mu;
  DoubleTapTracker double_tap_tracker;
  std::atomic<bool> consume{false};
  std::atomic<bool> capturing{false};
  // Raised whenever the bindings, `consume` or `capturing` change, so a running thread knows
  // to redo its key grabs.
  std::atomic<uint64_t> revision{0};
  // The kinds whose chord another client holds, as the last grabs found; `grabs_done` counts
  // the grabs made so far.
  std::mutex refused_mu;
  std::vector<ShotHotkey> refused;
  std::atomic<uint64_t> grabs_done{0};
  // Called on the hotkey thread after a kind or a capture was sent, so the receiver drains at
  // once instead of at its next poll.
  std::mutex wake_mu;
  std::function<void()> wake;
  void notify_sent() {
    std::lock_guard lock(wake_mu);
    if (wake) wake();
  }

  HotkeyTapState(vexil_core::Channel<ShotHotkey>::Sender ev,
                 vexil_core::Channel<CaptureMessage>::Sender cap)
      : events(std::move(ev)), captures(std::move(cap)) {}
};

// Set once when the program quits, never cleared: from then on every key passes, no thread is
// started and a running one ends once shut_down_hotkeys wakes it. One per process, as the quit
// is: the quit path sets it and the hotkey threads and the UI thread read it.
std::atomic<bool>& hotkeys_shut_down();

// The keyboard watch of one hotkey thread: its X connection and key grabs.
class HotkeyTap;
// The tap of the running thread; null when there is none. One per process, as the key grabs on
// the display are: the hotkey thread stores it and the UI thread and the quit path take it out to
// wake the thread. Never destroyed: a hotkey thread may still be ending while the process exits.
std::atomic<std::shared_ptr<HotkeyTap>>& active_hotkey_tap();
// The quit path: sets hotkeys_shut_down, then takes the active tap out and disables it.
void shut_down_hotkeys();

enum class TapVerdict : uint8_t { Pass, Consume };

// Matches one key event against the state: sends kinds or capture messages and says whether the
// event is to be consumed. `now` is the monotonic instant of the event; `shut_down` is
// hotkeys_shut_down (a parameter so tests can use their own flag).
TapVerdict tap_callback(HotkeyTapState& state, const KeyEvent& event, Instant now,
                        const std::atomic<bool>& shut_down = hotkeys_shut_down());

// Owner of the hotkey thread; one per process. Its operations run on the UI's main thread.
class GlobalHotkeys {
 public:
  using KindReceiver = vexil_core::Channel<ShotHotkey>::Receiver;
  using CaptureReceiver = vexil_core::Channel<CaptureMessage>::Receiver;

  static std::tuple<KindReceiver, GlobalHotkeys, CaptureReceiver> start(const BindingTexts& texts,
                                                                        bool consume);

  GlobalHotkeys(GlobalHotkeys&&) noexcept = default;
  GlobalHotkeys& operator=(GlobalHotkeys&&) noexcept;
  ~GlobalHotkeys();

  // Replaces the bindings and the consume flag; logs "hotkey bindings updated: N entries,
  // consume=B", resets the double-tap tracker and calls ensure_alive.
  void update(const BindingTexts& texts, bool consume);
  // Switches the recording of a new shortcut on or off (on raises the capture generation first).
  // Answers the capture generation now in force (the new one when switched on).
  uint64_t set_capturing(bool capturing);
  // Starts a new thread when the current one has no working keyboard watch or has ended.
  void ensure_alive();
  // `wake` runs on the hotkey thread after every message sent (none: nothing runs); once this
  // returns, the previous one runs no more.
  void set_waker(std::function<void()> wake);

  // The current thread could not grab every consumed chord (another client holds one).
  bool listen_only() const { return listen_only_->load(); }
  // The kinds whose chord another client held at the last grabs.
  std::vector<ShotHotkey> refused() const;
  // How many times the thread has grabbed its keys (raised after each `refused` is known).
  uint64_t grabs_done() const;
  // The current thread has no working keyboard watch, or none could be started.
  bool dead() const { return dead_->load(); }

 private:
  GlobalHotkeys() = default;
  void spawn_tap_thread();
  void release();

  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<HotkeyTapState> state_;
  std::shared_ptr<std::atomic<bool>> listen_only_;
  std::shared_ptr<std::atomic<bool>> dead_;
  std::shared_ptr<std::atomic<bool>> finished_;  // the current thread has returned
  std::optional<vexil_core::JoinHandle> thread_;
  bool granted_at_spawn_ = false;
};

}  // namespace vexil_capture::x11::hotkeys
