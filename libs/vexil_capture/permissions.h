// Which of the four privacy permissions capturing needs are available: screen recording and input
// monitoring (the X server and XInput2 answer), microphone (PulseAudio has an input source) and
// camera (a /dev/video* device can be opened). X11 has no prompts and no settings panes: requests
// and the settings call only log that.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vexil_capture::permissions {

enum class PermissionKind : uint8_t {
  ScreenRecording = 0,
  Microphone = 1,
  Camera = 2,
  InputMonitoring = 3,
};

enum class PermissionState : uint8_t {
  Granted = 0,
  Denied = 1,         // the system refused access
  NotDetermined = 2,  // not asked yet, or a check that cannot see refusals did not grant it
};

struct PermissionStatus {
  PermissionState screen_recording = PermissionState::NotDetermined;
  PermissionState microphone = PermissionState::NotDetermined;
  PermissionState camera = PermissionState::NotDetermined;
  PermissionState input_monitoring = PermissionState::NotDetermined;
  bool operator==(const PermissionStatus&) const = default;
};

// Without waiting for a full content fetch; callable from any thread, including the main thread.
PermissionStatus probe_fast();
// Screen recording confirmed by fetching the shareable content.
PermissionStatus probe();
// The input-monitoring answer of probe_fast alone (an X display with XInput2), without the sound
// server and camera probes: for the hotkeys' once-a-second keep-alive.
PermissionState probe_input_monitoring();
// Whether the default audio input is a Bluetooth device (PulseAudio "device.bus"); false when
// that cannot be told.
bool default_mic_is_bluetooth();
// Logs that X11 has no permission prompt for `kind`, and returns.
void request(PermissionKind kind);
// Logs that X11 has no input-monitoring settings pane, and returns.
void open_input_monitoring_settings();

// What the system answered, and the status made of it.
struct Answers {
  bool x_server = false;                // an X display could be opened
  std::optional<bool> content_fetched;  // probe only: the content fetch succeeded
  bool xinput2 = false;                 // the server has XInput 2
  PermissionState microphone = PermissionState::NotDetermined;
  PermissionState camera = PermissionState::NotDetermined;
};
PermissionStatus status_from(const Answers& answers);

// PulseAudio's answer about input sources.
enum class PulseAnswer { NoServer, AccessDenied, NoInputSource, HasInputSource };
PermissionState microphone_state_from(PulseAnswer answer);
// One entry per video device found: whether it can be opened for reading and writing.
PermissionState camera_state_from(const std::vector<bool>& device_accessible);

}  // namespace vexil_capture::permissions
