#include "vexil_capture/permissions.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "vexil_capture/content.h"
#include "vexil_capture/x11/permission_probes.h"
#include "vexil_core/diag.h"

namespace vexil_capture::permissions {

namespace {

const char* kind_name(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::ScreenRecording:
      return "screen recording";
    case PermissionKind::Microphone:
      return "microphone";
    case PermissionKind::Camera:
      return "camera";
    case PermissionKind::InputMonitoring:
      return "input monitoring";
  }
  return "input monitoring";
}

Answers gather(bool fetch_content) {
  Answers a;
  const x11::ServerAnswer server = x11::probe_x_server();
  a.x_server = server.answers;
  a.xinput2 = server.xinput2;
  if (fetch_content && a.x_server) {
    a.content_fetched = default_backend().provider.shareable_content(false).ok();
  }
  a.microphone = microphone_state_from(x11::probe_pulse());
  a.camera = camera_state_from(x11::video_device_access());
  return a;
}

}  // namespace

bool default_mic_is_bluetooth() { return x11::default_source_is_bluetooth(); }

PermissionStatus status_from(const Answers& a) {
  PermissionStatus s;
  s.screen_recording = a.x_server && a.content_fetched.value_or(true)
                           ? PermissionState::Granted
                           : PermissionState::NotDetermined;
  s.microphone = a.microphone;
  s.camera = a.camera;
  s.input_monitoring =
      a.x_server && a.xinput2 ? PermissionState::Granted : PermissionState::NotDetermined;
  return s;
}

PermissionState microphone_state_from(PulseAnswer answer) {
  switch (answer) {
    case PulseAnswer::HasInputSource:
      return PermissionState::Granted;
    case PulseAnswer::AccessDenied:
      return PermissionState::Denied;
    case PulseAnswer::NoServer:
    case PulseAnswer::NoInputSource:
      return PermissionState::NotDetermined;
  }
  return PermissionState::NotDetermined;
}

PermissionState camera_state_from(const std::vector<bool>& device_accessible) {
  if (device_accessible.empty()) return PermissionState::NotDetermined;
  const bool any =
      std::any_of(device_accessible.begin(), device_accessible.end(), [](bool ok) { return ok; });
  return any ? PermissionState::Granted : PermissionState::Denied;
}

PermissionStatus probe_fast() { return status_from(gather(/*fetch_content=*/false)); }

PermissionStatus probe() { return status_from(gather(/*fetch_content=*/true)); }

PermissionState probe_input_monitoring() {
  // A display that answered with XInput2 keeps it for as long as the program runs on it: once
  // granted, the answer is not asked for again, so the once-a-second keep-alive makes no round
  // trips to the server (an idle program does not wake for them).
  static std::atomic<bool> granted{false};
  if (granted.load(std::memory_order_acquire)) return PermissionState::Granted;
  const x11::ServerAnswer server = x11::probe_x_server();
  Answers a;
  a.x_server = server.answers;
  a.xinput2 = server.xinput2;
  const PermissionState state = status_from(a).input_monitoring;
  if (state == PermissionState::Granted) granted.store(true, std::memory_order_release);
  return state;
}

void request(PermissionKind kind) {
  vexil_core::diag::SINK.log(std::string("permission request for ") + kind_name(kind) +
                             ": X11 has no permission prompt");
}

void open_input_monitoring_settings() {
  vexil_core::diag::SINK.log("input monitoring settings: X11 has no settings pane");
}

}  // namespace vexil_capture::permissions
