// The pickers' key chain: the requests that keys and right clicks meant for the pickers raise
// (Escape or a right click cancels, the two picker chords, the letters c d f q s t and the
// navigation keys), which the picker watch (watch.h) serves. Both monitors, the local one
// (monitors.h) and the global watch (global_monitor.h), feed their keys through it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/shared/pickers/nav_key.h"

class QKeyEvent;

namespace vexil_ui::windows::picker_monitors {

// What the chain keeps between a key and the watch's next tick: whether it answers (armed,
// paused, Escape alone) and the requests it raised. The monitors write it, from the global
// monitor's thread and the main thread; the watch takes the requests on the main thread. Stores
// are release, loads acquire, and a request is taken with an acq_rel exchange.
struct KeyChain {
  // Installed monitors answer (`install_picker_monitors`).
  std::atomic<bool> armed{false};
  // A picker's own text field or playback has the keys for now.
  std::atomic<bool> paused{false};
  // Escape or a right click asked to cancel.
  std::atomic<bool> cancel{false};
  // The chain answers to Escape alone (KeyGrab::EscapeAlone).
  std::atomic<bool> escape_alone{false};
  // 1 or 2: the first or second picker chord was pressed.
  std::atomic<uint32_t> hotkey_hit{0};
  // A navigation key (its NavKey code), + 256 with Shift; 0 for none.
  std::atomic<uint32_t> nav_key{0};
  // The character code of c, d, f, q, s or t.
  std::atomic<uint32_t> letter_key{0};

  // Drops the pending chord, letter and navigation requests (not the cancel).
  void drop_keys();
  // Disarms and drops every request.
  void reset();
};

// The chain of the program's pickers. One per process, as the keyboard it serves: the global
// monitor's thread, the application-wide event filter and every picker feed the same chain.
KeyChain& key_chain();
// Called (on whichever thread stored it) after each request the chain stores, so the pickers'
// watch serves it at once instead of looking again and again; one hook, null for none.
void set_request_hook(void (*hook)());
// A request was stored in the chain: tells the hook.
void request_stored();

// The plain letters and the navigation keys (by key name) the chain answers to.
inline constexpr std::string_view kPickerLetters = "cdfqst";
inline constexpr std::string_view kPickerNavNames[] = {"left",   "right",      "up", "down",
                                                       "delete", "fwd_delete", "tab"};

// A key press in the program's key-code space with the modifiers held ("cmd" is Ctrl or the
// Super key on Linux).
struct PickerKey {
  uint64_t code = 0;
  bool cmd = false;
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// A binding text as chord text: "ctrl-", "alt-", "cmd-", "shift-" in that order, then the key
// ("Shift-Cmd-4" → "cmd-shift-4"); empty without a key.
std::string parse_hotkey_parts(std::string_view binding);
// The chords the pickers answer to (chord text; empty: none).
void set_picker_chords(std::string first, std::string second);

// Each answers whether the key matched and raised its request.
bool match_picker_chord(const PickerKey& key);
bool match_picker_letter(const PickerKey& key);
bool match_picker_nav(const PickerKey& key);
// The whole chain for a key meant for the pickers: Escape cancels, then a chord, a letter, a
// navigation key. Answers whether the key was taken. Nothing while not armed or paused.
bool picker_key(const PickerKey& key);
// `picker_key` for a key event of the application (main thread).
bool picker_qt_key(const QKeyEvent& event);
// The X key codes of the application's connection that give the key `name` ("escape", "s");
// none without an X connection.
std::vector<uint8_t> app_keycodes(std::string_view name);
// A right click meant for the pickers: the cancel request, while armed (not for Escape alone).
bool picker_right_click();

}  // namespace vexil_ui::windows::picker_monitors
