#include "vexil_ui/actions/actions.h"

namespace vexil_ui::actions {

namespace {

using K = ActionKind;

constexpr std::array<ActionRecord, kActionCount> kTable{{
    {"vexil::NewRecording", K::NewRecording, true, std::nullopt},
    {"vexil::StopRecording", K::StopRecording, true, std::nullopt},
    {"vexil::PauseRecording", K::PauseRecording, true, std::nullopt},
    {"vexil::CancelRecording", K::CancelRecording, true, std::nullopt},
    {"vexil::RestartRecording", K::RestartRecording, true, std::nullopt},
    {"vexil::HideRecordBar", K::HideRecordBar, true, std::nullopt},
    {"vexil::OpenSettings", K::OpenSettings, true, std::nullopt},
    {"vexil::OpenPermissions", K::OpenPermissions, true, std::nullopt},
    {"vexil::ShowHome", K::ShowHome, true, std::nullopt},
    {"vexil::ShowAbout", K::ShowAbout, true, std::nullopt},
    {"vexil::CheckUpdates", K::CheckUpdates, true, std::nullopt},
    {"vexil::QuitApp", K::QuitApp, true, std::nullopt},
    {"vexil::NewProject", K::NewProject, true, std::nullopt},
    {"vexil::OpenProject", K::OpenProject, true, std::nullopt},
    {"vexil::OpenRecents", K::OpenRecents, true, std::nullopt},
    {"vexil::OpenRecentProject", K::OpenRecentProject, false,
     "Opens one of the recent projects listed in the File menu."},
    {"vexil::RecordFullScreen", K::RecordFullScreen, true, std::nullopt},
    {"vexil::RecordWindow", K::RecordWindow, true, std::nullopt},
    {"vexil::RecordArea", K::RecordArea, true, std::nullopt},
    {"vexil::RecordMobile", K::RecordMobile, true, std::nullopt},
    {"vexil::RevealInFinder", K::RevealInFinder, true, std::nullopt},
    {"vexil::RenameProject", K::RenameProject, true, std::nullopt},
    {"vexil::ShotUiWindows", K::ShotUiWindows, true, std::nullopt},
    {"vexil::ShotUiPick", K::ShotUiPick, false,
     "Hide from screenshots: number keys 1–4 pick the Vexil window that carries that number."},
    {"vexil::ShotUiCancel", K::ShotUiCancel, true, std::nullopt},
    {"vexil::ScreenshotArea", K::ScreenshotArea, true, std::nullopt},
    {"vexil::ScreenshotFullscreen", K::ScreenshotFullscreen, true, std::nullopt},
    {"vexil::ScreenshotWindow", K::ScreenshotWindow, true, std::nullopt},
    {"vexil::ScreenshotPreviousArea", K::ScreenshotPreviousArea, true, std::nullopt},
    {"vexil::ScrollingCapture", K::ScrollingCapture, true, std::nullopt},
    {"vexil::CaptureText", K::CaptureText, true, std::nullopt},
    {"vexil::TranslateText", K::TranslateText, true, std::nullopt},
    {"vexil::RestoreShotOverlay", K::RestoreShotOverlay, true, std::nullopt},
    {"vexil::OpenShotHistory", K::OpenShotHistory, true, std::nullopt},
    {"vexil::UndoEdit", K::UndoEdit, true, std::nullopt},
    {"vexil::RedoEdit", K::RedoEdit, true, std::nullopt},
    {"vexil::SplitBeforePlayhead", K::SplitBeforePlayhead, true, std::nullopt},
    {"vexil::SplitAtPlayhead", K::SplitAtPlayhead, true, std::nullopt},
    {"vexil::SplitAfterPlayhead", K::SplitAfterPlayhead, true, std::nullopt},
    {"vexil::SaveProject", K::SaveProject, true, std::nullopt},
    {"vexil::CloseProject", K::CloseProject, true, std::nullopt},
    {"vexil::ExportProject", K::ExportProject, true, std::nullopt},
    {"vexil::ImportImage", K::ImportImage, true, std::nullopt},
    {"vexil::ImportMedia", K::ImportMedia, true, std::nullopt},
    {"vexil::PasteFromClipboard", K::PasteFromClipboard, true, std::nullopt},
}};

}  // namespace

std::string_view Action::name() const { return record(kind).name; }

const std::array<ActionRecord, kActionCount>& action_table() { return kTable; }

const ActionRecord& record(ActionKind kind) { return kTable[static_cast<size_t>(kind)]; }

const ActionRecord* find_record(std::string_view name) {
  for (const ActionRecord& r : kTable)
    if (r.name == name) return &r;
  return nullptr;
}

vexil_core::Result<Action, std::string> build(std::string_view name,
                                              const vexil_core::json::Value& /*value*/) {
  const ActionRecord* r = find_record(name);
  if (r == nullptr) return vexil_core::Err{"unknown action " + std::string(name)};
  if (!r->buildable) return vexil_core::Err{std::string(r->name) + " cannot be built from JSON"};
  return Action{r->kind, 0};
}

}  // namespace vexil_ui::actions
