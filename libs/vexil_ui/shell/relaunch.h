// The relaunch after an installed update: the install asks for it, and the end of the program
// (or the quit watchdog, when the event loop never came back) carries it out: this process is
// replaced by the new executable; when that fails the previous version starts (see
// vexil_updater::installer::relaunch).
#pragma once

#include <filesystem>

#include "vexil_updater/installer.h"

namespace vexil_ui::shell {

// Asks for the relaunch of `exe` after the quit path.
void relaunch_after_quit(const std::filesystem::path& exe,
                         const vexil_updater::installer::Installation& previous);
// Carries out a pending relaunch; returns when there is none (or it failed).
void relaunch_if_requested();

}  // namespace vexil_ui::shell
