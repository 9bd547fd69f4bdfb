#include "vexil_ui/testing/app_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <cstdint>
#include <string>
#include <utility>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"

namespace vexil_ui::testing {

state::StateServices ScopedAppState::fixed_services() {
  state::StateServices s;
  s.probe_fast = [] {
    state::PermissionSnapshot p;
    p.screen_recording = p.microphone = p.camera = p.input_monitoring =
        state::PermissionState::Granted;
    return p;
  };
  s.probe_full = s.probe_fast;
  s.free_disk_space =
      [](const std::filesystem::path&) -> vexil_core::Result<uint64_t, std::string> {
    return uint64_t{100} << 30;
  };
  s.default_mic_is_bluetooth = [] { return false; };
  s.find_incomplete_recordings = [](const std::filesystem::path&) {
    return std::vector<state::IncompleteRecording>{};
  };
  s.save_settings = [](const vexil_app::settings::Settings&)
      -> vexil_core::Result<void, vexil_app::settings::SettingsIoError> { return {}; };
  return s;
}

ScopedAppState::ScopedAppState() : ScopedAppState(fixed_services()) {}

ScopedAppState::ScopedAppState(state::StateServices services)
    : config_home_("XDG_CONFIG_HOME", dir_.path().string()),
      data_home_("XDG_DATA_HOME", (dir_.path() / "data").string()),
      context_(
          std::make_unique<AppContext>(std::make_unique<state::AppState>(std::move(services)))) {
  // The picker watch acts on the program's own target, as after launch.
  roads::install_app_watch_target();
  // The recording's window steps open the program's own windows, as after launch.
  flow::wire_recording_windows();
}

ScopedAppState::~ScopedAppState() {
  // The picker watch ends with the state, before it could take down the monitors of a picker the
  // test left open: their application-wide filter would take later tests' keys and right presses.
  windows::picker_monitors::remove_event_monitors();
  // The newest shot (kept for restoring) holds its pixels in the picture budget: it goes with
  // the state, as the program's does at its end.
  auto& runtime = windows::shot_runtime();
  runtime.latest_shot.reset();
  runtime.pending_picker_annotations.reset();
  runtime.last_error.reset();
  // Windows that go with the state (the capture bar) are deleted now: left for a later turn of
  // the event loop, a timer of theirs could run first, in the next test, over the gone state.
  context_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vexil_ui::testing
