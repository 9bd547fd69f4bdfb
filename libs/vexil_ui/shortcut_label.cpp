#include "vexil_ui/shortcut_label.h"

#include <QKeySequence>
#include <optional>
#include <vector>

#include "vexil_core/utf8.h"
#include "vexil_ui/key_chord.h"

namespace vexil_ui {

namespace {

using vexil_core::utf8::trim;

std::string modifier_name(std::string_view m) {
  if (m == "cmd" || m == "super" || m == "win") return "Super";
  if (m == "ctrl" || m == "control") return "Ctrl";
  if (m == "alt" || m == "option") return "Alt";
  if (m == "shift") return "Shift";
  if (m == "fn") return "Fn";
  if (m == "caps_lock") return "CapsLock";
  return std::string(m);
}

std::string key_name(std::string_view key) {
  std::string out;
  bool upper = true;
  for (char c : key) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

}  // namespace

std::string global_shortcut_label(std::string_view binding) {
  const std::string_view text = trim(binding);
  if (text.empty()) return {};
  const std::optional<KeyChord> chord = parse_chord(text);
  if (!chord) return std::string(text);
  if (chord->double_tap) return modifier_name(chord->key) + "\u00d72";
  std::string out;
  if (chord->cmd) out += "Super+";
  if (chord->ctrl) out += "Ctrl+";
  if (chord->alt) out += "Alt+";
  if (chord->shift) out += "Shift+";
  return out + key_name(chord->key);
}

std::string app_shortcut_label(std::string_view binding) {
  const std::optional<QKeySequence> keys = app_key_sequence(binding);
  if (!keys) return {};
  return keys->toString(QKeySequence::PortableText).toStdString();
}

}  // namespace vexil_ui
