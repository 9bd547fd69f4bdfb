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

class QKeyEvent;

namespace vexil_ui::windows::picker_monitors {

inline std::atomic<bool> MONITORS_ARMED{false};
inline std::atomic<bool> MONITORS_PAUSED{false};
inline std::atomic<bool> PICKER_CANCEL{false};
// The chain answers to Escape alone (KeyGrab::EscapeAlone).
inline std::atomic<bool> PICKER_ESCAPE_ALONE{false};
// 1 or 2: the first or second picker chord was pressed.
inline std::atomic<uint32_t> PICKER_HOTKEY_HIT{0};
// A navigation key (1 left, 2 right, 3 up, 4 down, 5 backspace, 6 delete, 7 tab), + 256 with
// Shift.
inline std::atomic<uint32_t> PICKER_NAV_KEY{0};
// The character code of c, d, f, q, s or t.
inline std::atomic<uint32_t> PICKER_LETTER_KEY{0};
// Raised while a text field of a picker takes typed text: letters are text then.
inline std::atomic<uint32_t> PICKER_KEYBOARD{0};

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
