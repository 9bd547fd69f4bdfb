// The matching of key events against the hotkey bindings: chords, double taps and the capture
// mode. No X11 here; hotkeys.cpp feeds it the events of the server.
#include <algorithm>

#include "vexil_capture/x11/hotkeys.h"
#include "vexil_core/diag.h"

namespace vexil_capture::x11::hotkeys {

namespace {

using namespace std::chrono_literals;
using keymap::kFlagCommand;
using keymap::kFlagControl;
using keymap::kFlagOption;
using keymap::kFlagShift;
using vexil_capture::hotkeys::debug_name;
using vexil_capture::hotkeys::key_name_for_code;

constexpr auto kMinGap = 40ms;     // a second press sooner than this is a new first press
constexpr auto kMaxHold = 280ms;   // the first press must come up within this
constexpr auto kMaxPause = 500ms;  // the second press must follow the release within this

struct Held {
  bool cmd, shift, alt, ctrl;
  bool any() const { return cmd || shift || alt || ctrl; }
};

Held held_modifiers(uint64_t flags) {
  return {(flags & kFlagCommand) != 0, (flags & kFlagShift) != 0, (flags & kFlagOption) != 0,
          (flags & kFlagControl) != 0};
}

// The held modifiers with the key's own one left out (for Shift, Control, Option and Command).
Held held_without_own(uint64_t flags, ModifierKey kind) {
  Held h = held_modifiers(flags);
  switch (kind) {
    case ModifierKey::Shift:
      h.shift = false;
      break;
    case ModifierKey::Control:
      h.ctrl = false;
      break;
    case ModifierKey::Option:
      h.alt = false;
      break;
    case ModifierKey::Command:
      h.cmd = false;
      break;
    default:
      break;
  }
  return h;
}

bool matches_modifiers(const HotkeyBinding& b, Held h) {
  return b.cmd == h.cmd && b.shift == h.shift && b.alt == h.alt && b.ctrl == h.ctrl;
}

TapVerdict hit_verdict(const HotkeyTapState& state) {
  return state.consume.load() ? TapVerdict::Consume : TapVerdict::Pass;
}

// Resets the tracker unless it is empty or holds a first press of this same key.
void reset_unless_same_key(HotkeyTapState& state, ModifierKey kind, uint64_t code) {
  std::lock_guard lock(state.tracker_mu);
  auto& t = state.double_tap_tracker;
  if (!t.pending_kind) return;
  if (*t.pending_kind == kind && (t.key_code == code || kind != ModifierKey::Plain)) return;
  t.reset();
}

// A chord typed while recording is reported too: one that another client grabbed never reaches
// the recording window. Only chords with Ctrl, Alt or Super; plain keys and Shift+key are typing.
void report_chord(HotkeyTapState& state, const KeyEvent& ev) {
  const uint64_t f = ev.flags;
  if (!(f & (keymap::kFlagControl | keymap::kFlagOption | keymap::kFlagCommand))) return;
  const auto name = key_name_for_code(ev.key_code);
  if (!name) return;
  std::string text = std::string(f & keymap::kFlagControl ? "ctrl-" : "") +
                     (f & keymap::kFlagOption ? "alt-" : "") +
                     (f & keymap::kFlagCommand ? "cmd-" : "") +
                     (f & keymap::kFlagShift ? "shift-" : "") + std::string(*name);
  state.captures.send({state.capture_generation.load(), std::move(text)});
  state.notify_sent();
}

TapVerdict capture_branch(HotkeyTapState& state, const KeyEvent& ev, ModifierKey kind,
                          Instant now) {
  bool own = (ev.flags & keymap::own_flag(kind)) != 0;
  switch (ev.type) {
    case KeyEventType::KeyDown:
      if (kind == ModifierKey::Plain) {
        reset_unless_same_key(state, kind, ev.key_code);
        report_chord(state, ev);
      }
      return TapVerdict::Pass;
    case KeyEventType::KeyUp:
      return TapVerdict::Pass;
    case KeyEventType::FlagsChanged:
      break;
  }
  if (kind == ModifierKey::Plain) return TapVerdict::Pass;
  if (held_without_own(ev.flags, kind).any()) {
    if (own) {
      std::lock_guard lock(state.tracker_mu);
      state.double_tap_tracker.reset();
    }
    return TapVerdict::Pass;
  }
  bool fired = false;
  {
    std::lock_guard lock(state.tracker_mu);
    if (own)
      fired = state.double_tap_tracker.press(kind, ev.key_code, now);
    else
      state.double_tap_tracker.release(kind, ev.key_code, now);
  }
  if (fired) {
    state.captures.send({state.capture_generation.load(), std::string(double_tap_text(kind))});
    state.notify_sent();
  }
  return TapVerdict::Pass;
}

TapVerdict hotkey_branch(HotkeyTapState& state, const KeyEvent& ev, ModifierKey kind, Instant now) {
  bool is_modifier = kind != ModifierKey::Plain;
  if (ev.type != KeyEventType::FlagsChanged && is_modifier) return TapVerdict::Pass;
  bool own = (ev.flags & keymap::own_flag(kind)) != 0;

  if (ev.type == KeyEventType::KeyDown) {
    std::optional<ShotHotkey> chord;
    {
      std::shared_lock lock(state.bindings_mu);
      Held held = held_modifiers(ev.flags);
      for (const auto& b : state.bindings) {
        if (!b.double_tap && !b.key_codes.empty() && b.key_codes[0] == ev.key_code &&
            matches_modifiers(b, held)) {
          chord = b.kind;
          break;
        }
      }
    }
    if (chord) {
      {
        std::lock_guard lock(state.tracker_mu);
        state.double_tap_tracker.reset();
      }
      vexil_core::diag::SINK.log("hotkey tap: " + std::string(debug_name(*chord)) + " (keycode " +
                                 std::to_string(ev.key_code) + ")");
      state.events.send(*chord);
      state.notify_sent();
      return hit_verdict(state);
    }
  }

  std::optional<ShotHotkey> double_tap;
  {
    std::shared_lock lock(state.bindings_mu);
    Held held = held_without_own(ev.flags, kind);
    for (const auto& b : state.bindings) {
      if (b.double_tap && matches_modifiers(b, held) &&
          std::find(b.key_codes.begin(), b.key_codes.end(), ev.key_code) != b.key_codes.end()) {
        double_tap = b.kind;
        break;
      }
    }
  }
  if (double_tap) {
    bool press = ev.type == KeyEventType::KeyDown || (ev.type == KeyEventType::FlagsChanged && own);
    bool fired = false;
    {
      std::lock_guard lock(state.tracker_mu);
      if (press)
        fired = state.double_tap_tracker.press(kind, ev.key_code, now);
      else
        state.double_tap_tracker.release(kind, ev.key_code, now);
    }
    if (fired) {
      state.events.send(*double_tap);
      state.notify_sent();
      return hit_verdict(state);
    }
    return TapVerdict::Pass;
  }

  if (ev.type == KeyEventType::KeyDown || (ev.type == KeyEventType::FlagsChanged && own))
    reset_unless_same_key(state, kind, ev.key_code);
  return TapVerdict::Pass;
}

}  // namespace

std::string_view double_tap_text(ModifierKey kind) {
  switch (kind) {
    case ModifierKey::Shift:
      return "double-shift";
    case ModifierKey::Control:
      return "double-ctrl";
    case ModifierKey::Option:
      return "double-alt";
    case ModifierKey::Command:
      return "double-cmd";
    case ModifierKey::Fn:
      return "double-fn";
    case ModifierKey::CapsLock:
      return "double-caps_lock";
    case ModifierKey::Plain:
      return "";
  }
  return "";
}

bool DoubleTapTracker::same_key(ModifierKey kind, uint64_t code) const {
  // Left and right keys of a modifier count as the same key.
  return pending_kind == kind && (kind != ModifierKey::Plain || key_code == code);
}

bool DoubleTapTracker::press(ModifierKey kind, uint64_t code, Instant t) {
  if (same_key(kind, code) && t - pressed_at >= kMinGap) {
    bool fired;
    if (kind == ModifierKey::CapsLock)
      fired = t - pressed_at <= kMaxPause;
    else
      fired = released_at && *released_at - pressed_at <= kMaxHold && t - *released_at <= kMaxPause;
    if (fired) {
      reset();
      return true;
    }
  }
  pending_kind = kind;
  key_code = code;
  pressed_at = t;
  released_at.reset();
  return false;
}

void DoubleTapTracker::release(ModifierKey kind, uint64_t code, Instant t) {
  if (!same_key(kind, code) || released_at) return;
  if (t - pressed_at > kMaxHold)
    reset();
  else
    released_at = t;
}

TapVerdict tap_callback(HotkeyTapState& state, const KeyEvent& event, Instant now,
                        const std::atomic<bool>& shut_down) {
  if (shut_down.load()) return TapVerdict::Pass;
  if (event.type == KeyEventType::KeyDown && event.autorepeat) return TapVerdict::Pass;
  ModifierKey kind = keymap::modifier_kind(event.key_code);
  if (state.capturing.load()) return capture_branch(state, event, kind, now);
  return hotkey_branch(state, event, kind, now);
}

}  // namespace vexil_capture::x11::hotkeys
