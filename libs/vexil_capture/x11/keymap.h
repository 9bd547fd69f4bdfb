// The program's key-code space at the X11 edge. Key codes everywhere above this file are the
// codes of the binding syntax (ANSI layout: "a" 0, "4" 21, left Command 55, ...), and modifier
// state is a set of flag bits. This module maps X keysyms to and from those codes and turns the
// raw key presses and releases of the X server into key events with the modifier flags they leave
// behind (KeyTranslator), so the hotkey tap and the input monitor see the same events.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace vexil_capture::x11::keymap {

// Modifier flag bits of a key event (held modifiers; for Caps Lock: the lock is on).
inline constexpr uint64_t kFlagCapsLock = 1ull << 16;
inline constexpr uint64_t kFlagShift = 1ull << 17;
inline constexpr uint64_t kFlagControl = 1ull << 18;
inline constexpr uint64_t kFlagOption = 1ull << 19;
inline constexpr uint64_t kFlagCommand = 1ull << 20;
inline constexpr uint64_t kFlagFn = 1ull << 23;

// Keys whose keysym has no code of our own get kUnmappedBase + their X keycode, so they still
// count as "some other key" (they reset a pending double tap) but never equal a named key.
inline constexpr uint64_t kUnmappedBase = 0x10000;

enum class ModifierKey : uint8_t { Shift, Control, Option, Command, Fn, CapsLock, Plain };

// The kind of a key code: left and right modifier keys share a kind; every other key is Plain.
ModifierKey modifier_kind(uint64_t code);
// The flag bit a modifier kind sets while it is down (Caps Lock: while the lock is on); 0 for
// Plain.
uint64_t own_flag(ModifierKey kind);

// The code of a keysym, or nothing for a keysym without one.
std::optional<uint64_t> code_for_keysym(uint32_t keysym);
// The main keysym of a code (the one the US layout puts on that key), or nothing.
std::optional<uint32_t> keysym_for_code(uint64_t code);

// X keycode (0..255) → our code. Built from the server's keyboard mapping: a key takes the code of
// its first-level keysym, or of its second-level one when the first has none (keypad digits, the
// digit row of layouts that put digits on the shifted level); kUnmappedBase + keycode otherwise.
using KeycodeTable = std::array<uint64_t, 256>;

// `keysym_at(keycode, level)` answers 0 where the mapping has no keysym.
KeycodeTable build_keycode_table(uint8_t min_keycode, uint8_t max_keycode,
                                 const std::function<uint32_t(uint8_t, int)>& keysym_at);
// Every X keycode that maps to `code`.
std::vector<uint8_t> keycodes_for(const KeycodeTable& table, uint64_t code);
// The table of the server's keyboard mapping as the connection `c` reads it now (one request);
// none when the server does not answer.
std::optional<KeycodeTable> read_keycode_table(xcb_connection_t* c);

enum class KeyEventType : uint8_t { KeyDown, KeyUp, FlagsChanged };

struct KeyEvent {
  KeyEventType type = KeyEventType::KeyDown;
  uint64_t key_code = 0;
  uint64_t flags = 0;       // modifier flags after the event
  bool autorepeat = false;  // a key down of a key that is already down
};

// Keeps the keyboard state from raw key presses and releases and says what each one means.
// A modifier key going down or up, and Caps Lock going down (which toggles the lock), are flag
// changes; plain keys give key downs and ups. A press of a key that is already down is an
// auto-repeat; a release of a key that is not down says nothing (the server may report one key
// change twice, raw and through a grab).
class KeyTranslator {
 public:
  explicit KeyTranslator(const KeycodeTable& table) : table_(table) {}

  void set_table(const KeycodeTable& table) { table_ = table; }
  // Starts from the keys the server reports down (a 256-bit map, 32 bytes) and the lock state.
  void reset(const uint8_t* keys_down_map, bool caps_lock_on);

  std::optional<KeyEvent> press(uint8_t keycode);
  std::optional<KeyEvent> release(uint8_t keycode);

  uint64_t flags() const;

 private:
  KeycodeTable table_;
  std::bitset<256> down_;
  bool caps_on_ = false;
};

}  // namespace vexil_capture::x11::keymap
