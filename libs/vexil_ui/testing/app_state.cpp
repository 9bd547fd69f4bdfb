#include "vexil_ui/testing/app_state.h"

#include <cstdint>
#include <string>
#include <utility>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/roads/picker_watch.h"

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
  s.save_settings =
      [](const vexil_app::settings::Settings&) -> vexil_core::Result<void, std::string> {
    return {};
  };
  return s;
}

ScopedAppState::ScopedAppState() : ScopedAppState(fixed_services()) {}

ScopedAppState::ScopedAppState(state::StateServices services)
    : config_home_("XDG_CONFIG_HOME", dir_.path().string()),
      data_home_("XDG_DATA_HOME", (dir_.path() / "data").string()),
      state_(std::make_unique<state::AppState>(std::move(services))) {
  state::set_app_handle(state_.get());
  // The picker watch acts on the program's own target, as after launch.
  roads::install_app_watch_target();
  // The recording's window steps open the program's own windows, as after launch.
  flow::wire_recording_windows();
}

ScopedAppState::~ScopedAppState() { state::set_app_handle(nullptr); }

}  // namespace vexil_ui::testing
