#include "vexil_ui/windows/app/permissions/state.h"

namespace vexil_ui::windows::app::permissions {

std::vector<PermissionRow> permission_rows(const PermissionStatus& s) {
  return {
      {PermissionKind::ScreenRecording, "perm-screen-audio-title", "perm-screen-audio-desc",
       "perm-x11-screen-check", "grant-screen", s.screen_recording},
      {PermissionKind::InputMonitoring, "perm-input-monitoring", "perm-input-desc",
       "perm-x11-input-check", "grant-tap", s.input_monitoring},
      {PermissionKind::Microphone, "perm-microphone", "perm-mic-desc", "perm-x11-mic-check",
       "grant-mic", s.microphone},
      {PermissionKind::Camera, "perm-camera", "perm-camera-desc", "perm-x11-camera-check",
       "grant-cam", s.camera},
  };
}

const char* status_label_key(PermissionState state) {
  return state == PermissionState::Denied ? "perm-not-detected" : "perm-x11-not-found";
}

bool can_get_started(const PermissionStatus& status) {
  return status.screen_recording == PermissionState::Granted;
}

}  // namespace vexil_ui::windows::app::permissions
