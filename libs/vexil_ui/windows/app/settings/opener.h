// Opening the settings window (one at a time; a second request fronts it), on a given page or a
// page named by a tab name, and showing the latest recording bundle in the file manager.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "vexil_ui/windows/app/settings/model.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::settings {

class SettingsView;

// Opens or fronts the window; answers it (null when it could not be made).
SettingsView* open_settings(state::AppState& app);
// Opens or fronts the window and shows `page`; the screenshot page also selects the screenshot
// group of the shortcuts page.
void open_settings_page(state::AppState& app, SettingsPage page);
// A known tab name opens its page; an absent or unknown name opens the window as it is.
void open_settings_tab(state::AppState& app, const std::optional<std::string>& tab);

// How a path is shown in the file manager (shared with every window that reveals files).
using windows::reveal_services;
using windows::RevealServices;

// Shows settings' last bundle selected in the file manager; nothing when it is unset or gone.
void reveal_project_in_finder(state::AppState& app);

}  // namespace vexil_ui::windows::app::settings
