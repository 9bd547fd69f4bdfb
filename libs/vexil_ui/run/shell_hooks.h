// The launch hooks of the running program: the shell's tasks, the status item, the key bindings,
// the menus and the action handlers.
#pragma once

#include "vexil_ui/run/run.h"

namespace vexil_ui::run {

LaunchHooks shell_hooks();

}  // namespace vexil_ui::run
