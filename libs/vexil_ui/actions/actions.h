// The program's named commands: 45 actions "vexil::<Type>", one table of records. Key bindings,
// menus and the UI-snapshot mode dispatch them; the handlers (handlers.h) carry them out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_core/json/value.h"
#include "vexil_core/result.h"

namespace vexil_ui::actions {

enum class ActionKind : uint8_t {
  NewRecording,
  StopRecording,
  PauseRecording,
  CancelRecording,
  RestartRecording,
  HideRecordBar,
  OpenSettings,
  OpenPermissions,
  ShowHome,
  ShowAbout,
  CheckUpdates,
  QuitApp,
  NewProject,
  OpenProject,
  OpenRecents,
  OpenRecentProject,
  RecordFullScreen,
  RecordWindow,
  RecordArea,
  RecordMobile,
  RevealInFinder,
  RenameProject,
  ShotUiWindows,
  ShotUiPick,
  ShotUiCancel,
  ScreenshotArea,
  ScreenshotFullscreen,
  ScreenshotWindow,
  ScreenshotPreviousArea,
  ScrollingCapture,
  CaptureText,
  TranslateText,
  RestoreShotOverlay,
  OpenShotHistory,
  UndoEdit,
  RedoEdit,
  SplitBeforePlayhead,
  SplitAtPlayhead,
  SplitAfterPlayhead,
  SaveProject,
  CloseProject,
  ExportProject,
  ImportImage,
  ImportMedia,
  PasteFromClipboard,
};
inline constexpr size_t kActionCount = 45;

// One action: its kind and, for ShotUiPick, the badge number (1 to 4). Two actions are equal
// when their kinds are, and for ShotUiPick their badges too.
struct Action {
  ActionKind kind = ActionKind::QuitApp;
  uint8_t badge = 0;

  // "vexil::" and the type name.
  std::string_view name() const;
  friend bool operator==(const Action& a, const Action& b) {
    return a.kind == b.kind && (a.kind != ActionKind::ShotUiPick || a.badge == b.badge);
  }
};

struct ActionRecord {
  std::string_view name;
  ActionKind kind;
  bool buildable;  // from JSON
  std::optional<std::string_view> documentation;
};

// Every record, in the order of ActionKind.
const std::array<ActionRecord, kActionCount>& action_table();
const ActionRecord& record(ActionKind kind);
const ActionRecord* find_record(std::string_view name);

// Builds the action `name` from a JSON value, which unit actions ignore. Fails with
// "vexil::ShotUiPick cannot be built from JSON" (and likewise for OpenRecentProject), or
// "unknown action <name>".
vexil_core::Result<Action, std::string> build(std::string_view name,
                                              const vexil_core::json::Value& value);

}  // namespace vexil_ui::actions
