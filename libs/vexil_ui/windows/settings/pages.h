// The pages of the settings window, each made once by the view and kept in sync by it.
#pragma once

#include "vexil_ui/windows/settings/model.h"

class QWidget;

namespace vexil_ui::windows::settings {

class SettingsView;

QWidget* general_page(SettingsView& view);
QWidget* screenshot_page(SettingsView& view);
QWidget* editing_page(SettingsView& view);
QWidget* export_page(SettingsView& view);
QWidget* shortcuts_page(SettingsView& view);
QWidget* advanced_page(SettingsView& view);
QWidget* recording_page(SettingsView& view);
// The question over the whole window when a recorded shortcut belongs to another; a child of
// the view, shown while the recorder holds a conflict.
QWidget* conflict_prompt(SettingsView& view);
// A page whose controls come later: its header only.
QWidget* pending_page(SettingsPage page);

}  // namespace vexil_ui::windows::settings
