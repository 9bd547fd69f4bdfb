// A key press of the settings window as the shortcut recorder reads it: Escape, a lone modifier,
// or a key with the modifiers held. The key is named by the key it sits on, not by the character
// it types with Shift: the X keycode is looked up in the server's keyboard map (first level), so
// Super+Shift+7 is the key "7", not "&". Without an X connection Qt's key code names it.
#pragma once

#include <string>

#include "vexil_ui/windows/app/settings/shortcuts_model.h"

class QKeyEvent;

namespace vexil_ui::windows::app::settings {

struct CapturedKey {
  enum class Kind { Escape, Modifier, Key, Unknown };
  Kind kind = Kind::Unknown;
  ModifierKey modifier = ModifierKey::Shift;  // Kind::Modifier
  HeldModifiers held;                         // Kind::Key
  std::string key;                            // Kind::Key: its name in binding texts
};

CapturedKey read_key_event(const QKeyEvent& event);

// The binding name of a key code of the binding syntax ("7", "space", "backspace", "f5"), empty
// for a code without a name.
std::string key_name_for_code(uint64_t code);

}  // namespace vexil_ui::windows::app::settings
