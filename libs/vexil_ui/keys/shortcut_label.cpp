#include "vexil_ui/keys/shortcut_label.h"

#include <QKeySequence>
#include <QStringList>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_core/utf8.h"
#include "vexil_ui/keys/key_chord.h"

namespace vexil_ui::keys {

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

}  // namespace vexil_ui::keys

namespace vexil_ui::keys {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

enum Modifier { Super, Ctrl, Alt, Shift, ModifierCount };

std::optional<Modifier> modifier_of(const std::string& part, ShortcutContext context) {
  const Modifier command = context == ShortcutContext::InApp ? Ctrl : Super;
  const Modifier control = context == ShortcutContext::InApp ? Super : Ctrl;
  if (part == "cmd" || part == "command" || part == "super") return command;
  if (part == "ctrl" || part == "control") return control;
  if (part == "alt" || part == "option") return Alt;
  if (part == "shift") return Shift;
  return std::nullopt;
}

// Key names as Qt's QKeySequence writes them.
std::optional<QString> named_key(const std::string& part) {
  static const std::array<std::pair<const char*, const char*>, 20> names = {{
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"esc", "Esc"},
      {"escape", "Esc"},
      {"enter", "Return"},
      {"return", "Return"},
      {"space", "Space"},
      {"caps", "CapsLock"},
      {"capslock", "CapsLock"},
      {"caps_lock", "CapsLock"},
      {"fn", "Fn"},
      {"backspace", "Backspace"},
      {"tab", "Tab"},
      {"delete", "Del"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "PgUp"},
      {"pagedown", "PgDown"},
  }};
  for (const auto& [name, text] : names) {
    if (part == name) return QString::fromLatin1(text);
  }
  return std::nullopt;
}

}  // namespace

QString shortcut_label(std::string_view binding, ShortcutContext context) {
  std::string_view text = vexil_core::utf8::trim(binding);
  if (text.empty()) return {};
  bool double_tap = false;
  if (text.size() >= 7 && lower(text.substr(0, 7)) == "double-") {
    double_tap = true;
    text = vexil_core::utf8::trim(text.substr(7));
  }
  std::array<bool, ModifierCount> held{};
  QString key;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('-', start), text.size());
    const std::string part = lower(text.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    if (const std::optional<Modifier> modifier = modifier_of(part, context)) {
      held[*modifier] = true;
    } else if (const std::optional<QString> name = named_key(part)) {
      key = *name;
    } else {
      key = QString::fromStdString(part).toUpper();
    }
  }
  static const char* const modifier_names[ModifierCount] = {"Super", "Ctrl", "Alt", "Shift"};
  QStringList pieces;
  for (int i = 0; i < ModifierCount; ++i) {
    if (held[i]) pieces << QString::fromLatin1(modifier_names[i]);
  }
  if (!key.isEmpty()) pieces << key;
  QString label = pieces.isEmpty()
                      ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                      : pieces.join('+');
  if (double_tap) label += QString::fromUtf8("×2");
  return label;
}

}  // namespace vexil_ui::keys
