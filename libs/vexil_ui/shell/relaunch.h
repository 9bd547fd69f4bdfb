// The relaunch after an installed update: the install asks for it, and the end of the program
// (or the quit watchdog, when the event loop never came back) carries it out: this process is
// replaced by the previous version's entry as the watcher, which starts the new version and puts
// the previous one back when it does not come up (see vexil_updater::installer::relaunch and
// vexil_updater::health).
#pragma once

#include <filesystem>

#include "vexil_updater/installer.h"

namespace vexil_ui::shell {

// Asks for the relaunch of `exe` after the quit path.
void relaunch_after_quit(const std::filesystem::path& exe,
                         const vexil_updater::installer::Installation& previous);
// Carries out a pending relaunch; returns when there is none (or it failed).
void relaunch_if_requested();

// The entry's run as the watcher (`glimmet --after-update`): true when the entry goes on to start
// this (previous) version, false when the new version runs and the entry ends. Meanwhile this
// version's agent shows the update notice (`glimmet-agent --update-notice VERSION WATCHER-PID`).
bool watch_after_update();
inline constexpr const char* kUpdateNoticeArgument = "--update-notice";
// The language the notice speaks ("en-US", "zh-CN"): set by the agent before it becomes the
// watcher, so that the notice need not read (and perhaps repair) the settings file.
inline constexpr const char* kUpdateNoticeLocaleVariable = "VEXIL_UPDATE_NOTICE_LOCALE";

// The check at every start that no watcher made, before anything else runs: a switch still
// "pending" whose watcher is gone is settled (kept when the new version had answered, else the
// previous version is put back); one whose watcher is at work is waited for. When the running
// version was the one removed, `current`'s entry replaces this process with `argv`.
void settle_switch_at_start(char** argv);

}  // namespace vexil_ui::shell
