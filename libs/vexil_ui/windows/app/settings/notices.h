// What the user is told about the settings file itself: the notice of a load that found it
// damaged (a toast at start-up and the settings window's banner for the rest of the run) and a
// save that failed (the banner while the window is open, else a toast).
#pragma once

#include <QString>
#include <string>

#include "vexil_app/settings/io_error.h"

namespace vexil_app::settings {
struct LoadNotice;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::settings {

// Takes the load notice of the settings store and listens to the saves of `app`. Main thread,
// once at start-up.
void watch_settings_file(state::AppState& app);

// The text of a load notice in the current language.
QString load_notice_text(const vexil_app::settings::LoadNotice& notice);

// Why a save failed, in the current language, from the system's error code (a full disk, a
// read-only folder or file, no folder where one should be, a folder in the file's place, else
// the error's text itself).
QString save_failure_cause(const vexil_app::settings::SettingsIoError& error);

// The failed-save text with its cause.
QString save_failed_text(const vexil_app::settings::SettingsIoError& error);

// The banner of the settings window: the failed save, else the load notice of this run; empty
// when there is nothing to tell.
QString settings_banner_text();

// Forgets the load notice of this run (dismissed: it is not shown again).
void forget_load_notice();

}  // namespace vexil_ui::windows::app::settings
