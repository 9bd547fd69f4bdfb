// Privacy Settings without Qt: the rows the window lists and what each says. X11 asks no
// permission prompts and has no settings panes, so a row names what was checked and how to fix
// it, and its button checks again.
#pragma once

#include <string>
#include <vector>

#include "vexil_capture/permissions.h"

namespace vexil_ui::windows::app::permissions {

using vexil_capture::permissions::PermissionKind;
using vexil_capture::permissions::PermissionState;
using vexil_capture::permissions::PermissionStatus;

struct PermissionRow {
  PermissionKind kind = PermissionKind::ScreenRecording;
  const char* title_key = "";
  const char* desc_key = "";
  const char* check_key = "";  // what was checked and the fix
  const char* button_id = "";  // "grant-screen", "grant-tap", "grant-mic", "grant-cam"
  PermissionState state = PermissionState::NotDetermined;
};

// Screen recording with system audio, keyboard and mouse, microphone, camera: in this order.
std::vector<PermissionRow> permission_rows(const PermissionStatus& status);

// The status line of a row that is not granted: "perm-not-detected" after a refusal, else
// "perm-x11-not-found".
const char* status_label_key(PermissionState state);

// Whether the onboarding can be finished: the screen can be recorded.
bool can_get_started(const PermissionStatus& status);

}  // namespace vexil_ui::windows::app::permissions
