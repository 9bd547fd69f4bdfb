#include "vexil_ui/keys/key_name.h"

#include <QKeyEvent>

namespace vexil_ui::keys {

namespace {

std::string named_key(int key) {
  switch (key) {
    case Qt::Key_Up:
      return "up";
    case Qt::Key_Down:
      return "down";
    case Qt::Key_Left:
      return "left";
    case Qt::Key_Right:
      return "right";
    case Qt::Key_Home:
      return "home";
    case Qt::Key_End:
      return "end";
    case Qt::Key_PageUp:
      return "pageup";
    case Qt::Key_PageDown:
      return "pagedown";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return "tab";
    case Qt::Key_Return:
      return "return";
    case Qt::Key_Enter:
      return "enter";
    case Qt::Key_Escape:
      return "escape";
    case Qt::Key_Delete:
      return "delete";
    case Qt::Key_Backspace:
      return "backspace";
    case Qt::Key_Space:
      return "space";
    default:
      return {};
  }
}

// The character of a key code in Qt's printable ASCII range (Qt names letters by their upper
// case), or 0.
char key_character(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return char('a' + (key - Qt::Key_A));
  if (key > Qt::Key_Space && key <= Qt::Key_AsciiTilde) return char(key);
  return 0;
}

}  // namespace

std::string key_name(const QKeyEvent& event) {
  const int key = event.key();
  if (std::string named = named_key(key); !named.empty()) return named;
  const char character = key_character(key);
  // With Ctrl held the text is a control character (or, from a synthesized event, a letter whose
  // case follows Shift): the key itself says which it was, as shortcuts read it.
  if (character != 0 && (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
    return std::string(1, character);
  const QString text = event.text();
  if (!text.isEmpty() && text.at(0).isPrint()) return text.toStdString();
  return character != 0 ? std::string(1, character) : std::string();
}

}  // namespace vexil_ui::keys
