// The fields of the state that the capture flow, the hotkeys, the URL commands and the recording
// commands share: the pending delivery of the next shot, the picker mode, the shortcut recorder's
// capture and the clock of the running recording.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "vexil_app/settings/enums.h"
#include "vexil_app/shot_delivery/intent.h"

namespace vexil_ui::state {

// How the next shot is delivered in place of the settings' choice; Default is the resting value.
using ShotIntent = vexil_app::shot_delivery::ShotIntent;

// A rectangle the area picker opens with, in global points: `fixed` makes it a fixed-size box,
// `confirm` locks it for a scrolling capture.
struct PendingRect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool fixed = false;
  bool confirm = false;
  friend bool operator==(const PendingRect&, const PendingRect&) = default;
};

// The modes of the screenshot area picker.
enum class ShotPickerMode : uint8_t {
  Area = 0,
  Ocr = 1,
  CopyText = 2,
  Translate = 3,
  Qr = 4,
  Scrolling = 5,
  // Another area stacked below an open editor's shot.
  Append = 6
};

// What the capture control bar offers when it comes up.
// The capture bar's menus, as kept in the state (the diagnostic log names them by number).
enum class DropdownKind : uint8_t { None = 0, Cameras = 1, SysAudio = 2, Ios = 3, Home = 5 };

enum class CaptureBarMode : uint8_t { Recording, Screenshot };

struct FlowState {
  ShotIntent shot_intent = ShotIntent::Default;
  bool ocr_keep_linebreaks = true;
  // The language of the next translation only; none: the settings' target.
  std::optional<vexil_app::settings::TranslateLang> pending_translate_lang;
  // The mode the open area pickers were opened in.
  ShotPickerMode shot_picker_mode = ShotPickerMode::Area;
  // The next area picker opens the fixed-size editor on its pending rectangle.
  bool fixed_editor_request = false;
  CaptureBarMode capture_bar_mode = CaptureBarMode::Screenshot;
  // The capture bar's open menu.
  DropdownKind open_dropdown = DropdownKind::None;
  // The shortcut recorder: the number of its capture and the binding typed during it.
  uint64_t shortcut_capture_seq = 0;
  std::optional<std::string> captured_shortcut;
  // The running recording: a stop asked for while it was starting, the start of the running
  // segment and the active time of the finished segments.
  bool stop_requested = false;
  std::optional<std::chrono::steady_clock::time_point> resumed_at;
  uint64_t active_ms = 0;
  // Editors opened so far; the newest editor's number (saturating).
  uint64_t annotate_seq = 0;
  // The editor waiting for an appended capture (its number), from the Add-capture command until
  // the capture is appended, fails or is cancelled.
  std::optional<uint64_t> append_target;
};

}  // namespace vexil_ui::state
