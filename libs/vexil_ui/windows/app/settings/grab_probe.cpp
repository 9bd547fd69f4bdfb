#include "vexil_ui/windows/app/settings/grab_probe.h"

#include "vexil_capture/hotkeys.h"
#include "vexil_ui/x11/keyboard.h"

namespace vexil_ui::windows::app::settings {

namespace hotkeys = vexil_capture::hotkeys;

bool chord_grabbed_elsewhere(std::string_view binding) {
  const auto chord = hotkeys::parse_chord(binding);
  if (!chord || chord->double_tap) return false;
  const auto code = hotkeys::key_code_for_name(chord->key);
  if (!code) return false;
  return x11::key_grabbed_elsewhere(
      *code, x11::Modifiers{chord->shift, chord->ctrl, chord->alt, chord->cmd});
}

}  // namespace vexil_ui::windows::app::settings
