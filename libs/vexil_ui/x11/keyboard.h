// The keyboard as the X server has it, in the program's terms: the key codes of the application's
// connection (its keyboard mapping is read once), the keys the pickers take from other programs
// with passive grabs on the root window, and the probe of a chord another program holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexil_ui::x11 {

// Modifier keys held with a key.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool super = false;

  bool operator==(const Modifiers&) const = default;
};

// The program's key code of an X keycode of the application's connection; none without an X
// connection or for a keycode above 255.
std::optional<uint64_t> key_code_of(uint32_t x_keycode);
// Every X keycode of the application's connection that gives the key code `code`; empty without
// an X connection.
std::vector<uint8_t> x_keycodes_of(uint64_t code);

// A key taken on the root window: an X keycode with exactly these modifiers held. A passive grab
// matches its modifiers exactly, so each one is taken with Caps Lock and Num Lock on and off.
struct RootKeyGrab {
  uint8_t keycode = 0;
  Modifiers held;

  bool operator==(const RootKeyGrab&) const = default;
};

// Grabs `keys` on the root window from the application's connection; keys grabbed before are
// to be given back first (`release_root_keys`, which says what became of them). Owner events: keys
// for our own windows reach them as ever; asynchronous: the keyboard is never frozen. The press
// that starts such a grab always comes to the root; it is handed to our window when the focus was
// on it as the key was pressed, else it ends there. Nothing without an X connection. Main thread.
void grab_root_keys(const std::vector<RootKeyGrab>& keys);

struct RootKeysGivenBack {
  std::size_t grabs = 0;             // every lock state counts
  std::vector<RootKeyGrab> refused;  // held by another client, once per lock state refused
};
// Gives the root keys back and answers what the server made of the grabs (asked only now:
// checking at once would wait on a server busy drawing a picker's first frame). Nothing without
// an X connection. Main thread.
RootKeysGivenBack release_root_keys();

// Whether another client holds a passive grab of `code` with exactly `held` (any lock state):
// tried on a connection of its own under a server grab, so no other client's grab request fails
// meanwhile. False without an X display or for a key with no X keycode.
bool key_grabbed_elsewhere(uint64_t code, Modifiers held);

}  // namespace vexil_ui::x11
