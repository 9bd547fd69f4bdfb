#include "vexil_app/settings/shortcuts.h"

namespace vexil_app::settings {

std::string default_shortcut_palette() { return "cmd-shift-p"; }

}  // namespace vexil_app::settings
