#include "vexil_capture/hotkeys.h"

#include "vexil_capture/sources.h"
#include "vexil_core/ascii.h"
#include "vexil_core/utf8.h"

namespace vexil_capture::hotkeys {

namespace {

struct NamedCode {
  std::string_view name;
  uint64_t code;
};

// Key names of the binding syntax and their codes (ANSI layout).
constexpr NamedCode kKeyNames[] = {
    {"a", 0},
    {"s", 1},
    {"d", 2},
    {"f", 3},
    {"h", 4},
    {"g", 5},
    {"z", 6},
    {"x", 7},
    {"c", 8},
    {"v", 9},
    {"b", 11},
    {"q", 12},
    {"w", 13},
    {"e", 14},
    {"r", 15},
    {"y", 16},
    {"t", 17},
    {"o", 31},
    {"u", 32},
    {"i", 34},
    {"p", 35},
    {"l", 37},
    {"j", 38},
    {"k", 40},
    {"n", 45},
    {"m", 46},
    {"1", 18},
    {"2", 19},
    {"3", 20},
    {"4", 21},
    {"6", 22},
    {"5", 23},
    {"9", 25},
    {"7", 26},
    {"8", 28},
    {"0", 29},
    {"=", 24},
    {"]", 30},
    {"[", 33},
    {"'", 39},
    {";", 41},
    {"\\", 42},
    {",", 43},
    {"/", 44},
    {".", 47},
    {"`", 50},
    {"enter", 36},
    {"return", 36},
    {"tab", 48},
    {"space", 49},
    {"delete", 51},
    {"backspace", 51},
    {"esc", 53},
    {"escape", 53},
    {"fwd_delete", 117},
    {"home", 115},
    {"end", 119},
    {"pageup", 116},
    {"page_up", 116},
    {"pagedown", 121},
    {"page_down", 121},
    {"left", 123},
    {"arrow_left", 123},
    {"right", 124},
    {"arrow_right", 124},
    {"down", 125},
    {"arrow_down", 125},
    {"up", 126},
    {"arrow_up", 126},
    {"f1", 122},
    {"f2", 120},
    {"f3", 99},
    {"f4", 118},
    {"f5", 96},
    {"f6", 97},
    {"f7", 98},
    {"f8", 100},
    {"f9", 101},
    {"f10", 109},
    {"f11", 103},
    {"f12", 111},
};

struct DoubleTapName {
  std::string_view name;
  std::array<uint64_t, 2> codes;
  size_t count;
};

// Names a double tap may use for a modifier; left key first.
constexpr DoubleTapName kDoubleTapModifiers[] = {
    {"shift", {56, 60}, 2},   {"ctrl", {59, 62}, 2},    {"control", {59, 62}, 2},
    {"alt", {58, 61}, 2},     {"option", {58, 61}, 2},  {"cmd", {55, 54}, 2},
    {"command", {55, 54}, 2}, {"super", {55, 54}, 2},   {"fn", {63, 0}, 1},
    {"caps", {57, 0}, 1},     {"capslock", {57, 0}, 1}, {"caps_lock", {57, 0}, 1},
};

using vexil_core::utf8::trim;

const DoubleTapName* double_tap_modifier(std::string_view name) {
  for (const auto& m : kDoubleTapModifiers)
    if (m.name == name) return &m;
  return nullptr;
}

std::optional<HotkeyBinding> parse_one(std::string_view raw, ShotHotkey kind) {
  std::optional<KeyChord> chord = parse_chord(raw);
  if (!chord) return std::nullopt;
  HotkeyBinding binding;
  binding.kind = kind;
  binding.double_tap = chord->double_tap;
  binding.cmd = chord->cmd;
  binding.shift = chord->shift;
  binding.alt = chord->alt;
  binding.ctrl = chord->ctrl;
  if (chord->double_tap) {
    if (const DoubleTapName* m = double_tap_modifier(chord->key)) {
      binding.key_codes.assign(m->codes.begin(), m->codes.begin() + m->count);
      return binding;
    }
  }
  binding.key_codes = {*key_code_for_name(chord->key)};
  return binding;
}

}  // namespace

std::string_view debug_name(ShotHotkey kind) {
  switch (kind) {
    case ShotHotkey::Area:
      return "Area";
    case ShotHotkey::Fullscreen:
      return "Fullscreen";
    case ShotHotkey::Window:
      return "Window";
    case ShotHotkey::PreviousArea:
      return "PreviousArea";
    case ShotHotkey::Scrolling:
      return "Scrolling";
    case ShotHotkey::Ocr:
      return "Ocr";
    case ShotHotkey::Translate:
      return "Translate";
  }
  return "Unknown";
}

std::optional<uint64_t> key_code_for_name(std::string_view name) {
  for (const auto& k : kKeyNames)
    if (k.name == name) return k.code;
  return std::nullopt;
}

std::optional<std::string_view> key_name_for_code(uint64_t code) {
  // Where a key has two names, the one the rest of the program writes.
  constexpr NamedCode kPreferred[] = {
      {"return", 36}, {"backspace", 51}, {"escape", 53}, {"page_up", 116}, {"page_down", 121}};
  for (const auto& k : kPreferred)
    if (k.code == code) return k.name;
  for (const auto& k : kKeyNames)
    if (k.code == code) return k.name;
  return std::nullopt;
}

std::optional<KeyChord> parse_chord(std::string_view raw) {
  std::string text = vexil_core::ascii::lower(trim(raw));
  if (text.empty()) return std::nullopt;
  KeyChord chord;
  constexpr std::string_view kDouble = "double-";
  if (text.size() > 6 && std::string_view(text).starts_with(kDouble)) {
    std::string_view rest = trim(std::string_view(text).substr(kDouble.size()));
    if (rest.empty() || rest.find('-') != std::string_view::npos) return std::nullopt;
    if (!double_tap_modifier(rest) && !key_code_for_name(rest)) return std::nullopt;
    chord.double_tap = true;
    chord.key = std::string(rest);
    return chord;
  }

  std::optional<std::string_view> key;
  std::string_view rest = text;
  while (true) {
    size_t dash = rest.find('-');
    std::string_view part = trim(rest.substr(0, dash));
    if (!part.empty()) {
      if (part == "cmd" || part == "command") {
        chord.cmd = true;
      } else if (part == "shift") {
        chord.shift = true;
      } else if (part == "alt" || part == "option") {
        chord.alt = true;
      } else if (part == "ctrl" || part == "control") {
        chord.ctrl = true;
      } else {
        if (key) return std::nullopt;  // a chord has exactly one key
        if (!key_code_for_name(part)) return std::nullopt;
        key = part;
      }
    }
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  if (!key) return std::nullopt;
  chord.key = std::string(*key);
  return chord;
}

std::vector<HotkeyBinding> parse_bindings(const BindingTexts& texts) {
  std::vector<HotkeyBinding> out;
  for (const auto& [text, kind] : texts)
    if (auto b = parse_one(text, kind)) out.push_back(std::move(*b));
  return out;
}

}  // namespace vexil_capture::hotkeys
