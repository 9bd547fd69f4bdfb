#include "vexil_ui/keys/key_chord.h"

#include <QString>
#include <string>

namespace vexil_ui::keys {

namespace {

// The name Qt's portable key-sequence text gives the key.
QString qt_key_name(const std::string& key) {
  struct Named {
    const char* ours;
    const char* qt;
  };
  static constexpr Named kNames[] = {
      {"enter", "Return"},      {"return", "Return"},
      {"tab", "Tab"},           {"space", "Space"},
      {"delete", "Backspace"},  {"backspace", "Backspace"},
      {"esc", "Esc"},           {"escape", "Esc"},
      {"fwd_delete", "Del"},    {"home", "Home"},
      {"end", "End"},           {"pageup", "PgUp"},
      {"page_up", "PgUp"},      {"pagedown", "PgDown"},
      {"page_down", "PgDown"},  {"left", "Left"},
      {"arrow_left", "Left"},   {"right", "Right"},
      {"arrow_right", "Right"}, {"down", "Down"},
      {"arrow_down", "Down"},   {"up", "Up"},
      {"arrow_up", "Up"},
  };
  for (const Named& n : kNames)
    if (key == n.ours) return QString::fromLatin1(n.qt);
  return QString::fromStdString(key).toUpper();  // letters, digits, punctuation, F1..F12
}

}  // namespace

std::optional<QKeySequence> app_key_sequence(std::string_view binding) {
  const std::optional<KeyChord> chord = parse_chord(binding);
  if (!chord || chord->double_tap) return std::nullopt;
  QString text;
  if (chord->cmd) text += QStringLiteral("Ctrl+");
  if (chord->ctrl) text += QStringLiteral("Meta+");
  if (chord->alt) text += QStringLiteral("Alt+");
  if (chord->shift) text += QStringLiteral("Shift+");
  text += qt_key_name(chord->key);
  QKeySequence keys = QKeySequence::fromString(text, QKeySequence::PortableText);
  if (keys.isEmpty() || keys[0].key() == Qt::Key_unknown) return std::nullopt;
  return keys;
}

}  // namespace vexil_ui::keys
