// Screenshot hotkey bindings: the texts of the settings ("shift-cmd-4", "double-cmd") parsed into
// the table the hotkey tap (x11/hotkeys.h) matches key events against, and the key names of the
// binding syntax. Key codes are the program's own key-code space (the ANSI layout codes of the
// binding syntax); x11/keymap maps X keysyms to and from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil_capture::hotkeys {

// The kind of a screenshot hotkey.
enum class ShotHotkey : uint8_t {
  Area = 0,
  Fullscreen = 1,
  Window = 2,
  PreviousArea = 3,
  Scrolling = 4,
  Ocr = 5,
  Translate = 6,
};

// The variant name ("Area", "PreviousArea", ...).
std::string_view debug_name(ShotHotkey kind);

struct HotkeyBinding {
  std::vector<uint64_t> key_codes;  // a chord has exactly one; a double tap one or two
  bool cmd = false;                 // chords only: the modifiers that must be held, exactly
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool double_tap = false;
  ShotHotkey kind = ShotHotkey::Area;

  bool operator==(const HotkeyBinding&) const = default;
};

// One binding text taken apart: the modifiers held and the key's name in the binding syntax
// (lower case), or, for a double tap, the name of the tapped key.
struct KeyChord {
  bool cmd = false;
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool double_tap = false;
  std::string key;

  bool operator==(const KeyChord&) const = default;
};

// The one parser of binding texts: "shift-cmd-4", " cmd-r\t", "double-shift". Nothing for an
// empty text, an unknown key, two keys, or modifiers without a key.
std::optional<KeyChord> parse_chord(std::string_view text);

using BindingTexts = std::vector<std::pair<std::string, ShotHotkey>>;

// One binding per text that parses, in input order; texts that do not parse leave no entry.
std::vector<HotkeyBinding> parse_bindings(const BindingTexts& texts);

// The key code of a lower-case key name of the binding syntax ("a", "4", "f5", "page_up", ...).
std::optional<uint64_t> key_code_for_name(std::string_view name);
// The name a recorded binding gives the key of `code` ("7", "return", "backspace", "page_up"),
// none for a code without one.
std::optional<std::string_view> key_name_for_code(uint64_t code);

}  // namespace vexil_capture::hotkeys
