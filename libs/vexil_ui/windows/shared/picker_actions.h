// What a control of the area picker's annotation asks for: the annotate bar's buttons, the rows
// of its popups, the colour dialog's buttons and the keys that do the same. They sit here, below
// the windows, because the area recording's toolbar, which the picker hosts, sends some of them.
#pragma once

#include <cstdint>

namespace vexil_ui::windows::picker_actions {

enum class PickerActionKind : uint8_t {
  // The shot opens in the editor with the layers drawn on the picker.
  kContinueInEditor,
  kChooseTool,
  kTogglePalette,
  // A swatch of the palette row (the action's text is its colour).
  kPickColor,
  // The custom swatch.
  kOpenColorDialog,
  kApplyColorDialog,
  kCancelColorDialog,
  kChooseVariant,
  // A text size of the text row (the action's value).
  kSetTextSize,
  kToggleBold,
  // A swatch of the text row.
  kPickTextColor,
  kUndo,
  kRedo,
  // The selection becomes an area recording.
  kRecordArea,
  kClose,
  kCopy,
  kSave,
  // The selection is captured as it is, with the pending intent.
  kCaptureNow,
};

}  // namespace vexil_ui::windows::picker_actions
