// What the user is told about the settings file itself: the notice of a load that found it
// damaged (a toast at start-up and the settings window's banner for the rest of the run) and a
// save that failed (the banner while the window is open, else a toast).
#pragma once

#include <QString>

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

// The banner of the settings window: the failed save, else the load notice of this run; empty
// when there is nothing to tell.
QString settings_banner_text();

// Tests: forgets the load notice of this run.
void forget_load_notice();

}  // namespace vexil_ui::windows::app::settings
