#include "vexil_ui/run/shell_hooks.h"

#include "vexil_ui/run/hotkey_task.h"

namespace vexil_ui::run {

LaunchHooks shell_hooks() {
  LaunchHooks hooks;
  hooks.hotkeys = [](state::AppState& app) { hotkey_task(app); };
  return hooks;
}

}  // namespace vexil_ui::run
