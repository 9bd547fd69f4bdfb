// The pages of the settings window, each made once by the view and kept in sync by it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "vexil_app/settings/enums.h"
#include "vexil_ui/windows/app/settings/model.h"

class QWidget;

namespace vexil_app::settings {
struct TranscriptionSettings;
}

namespace vexil_ui::windows::app::settings {

class SettingsView;

QWidget* general_page(SettingsView& view);
QWidget* screenshot_page(SettingsView& view);
QWidget* editing_page(SettingsView& view);
QWidget* export_page(SettingsView& view);
QWidget* shortcuts_page(SettingsView& view);
QWidget* advanced_page(SettingsView& view);
QWidget* recording_page(SettingsView& view);
QWidget* transcription_page(SettingsView& view);
QWidget* ai_page(SettingsView& view);
// The question over the whole window when a recorded shortcut belongs to another; a child of
// the view, shown while the recorder holds a conflict.
QWidget* conflict_prompt(SettingsView& view);
// The local speech-to-text tool: `whisper_bin` when something exists there, else "whisper-cli"
// or "whisper-cpp" on the search path; none when neither is found. Nothing is run.
std::optional<std::string> find_whisper_cli(
    const vexil_app::settings::TranscriptionSettings& settings);
// <configuration folder>/models/ggml-<model>.bin.
std::filesystem::path whisper_model_path(vexil_app::settings::WhisperModel model);

// A page whose controls come later: its header only.
QWidget* pending_page(SettingsPage page);

}  // namespace vexil_ui::windows::app::settings
