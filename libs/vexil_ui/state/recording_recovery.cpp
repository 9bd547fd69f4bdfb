// The interrupted recording offered at launch: its bundle restored (and shown) or removed, with
// a failure told on the bar or in the log.
#include <filesystem>
#include <string>
#include <system_error>

#include "vexil_app/recovery.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/recording_steps.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state {

namespace {

namespace fs = std::filesystem;
using recording_steps::log;
using recording_steps::run_step;

// Why a recovery failed, in the user's language: the recovery's own causes and the system's
// usual ones; anything else as it was said.
std::string recover_cause(const vexil_app::recovery::RecoverError& error) {
  using vexil_app::recovery::RecoverFault;
  const auto is = [&error](std::errc code) { return error.io == code; };
  const char* key = nullptr;
  if (error.fault == RecoverFault::NotABundle) {
    key = "error-recover-cause-not-a-bundle";
  } else if (error.fault == RecoverFault::TrackNotAFile) {
    key = "error-recover-cause-track-not-a-file";
  } else if (error.fault == RecoverFault::NoTracks) {
    key = "error-recover-cause-no-tracks";
  } else if (is(std::errc::no_space_on_device) || is(std::errc::file_too_large)) {
    key = "error-recover-cause-disk-full";
  } else if (is(std::errc::permission_denied) || is(std::errc::read_only_file_system) ||
             is(std::errc::operation_not_permitted)) {
    key = "error-recover-cause-read-only";
  } else if (is(std::errc::no_such_file_or_directory)) {
    key = "error-recover-cause-missing";
  }
  return key != nullptr ? i18n::manager::lookup_message(key) : error.text;
}

}  // namespace

void recover_incomplete(AppState& app) {
  if (!app.incomplete) return;
  const fs::path bundle = app.incomplete->bundle_path;
  app.incomplete.reset();
  auto recovered = vexil_app::recovery::recover_recording(bundle);
  if (!recovered.ok()) {
    app.last_error = i18n::manager::lookup_message("error-recover-failed",
                                                   {{"error", recover_cause(recovered.error())}});
  } else {
    app.settings.last_bundle = recovered.value();
    app.write_settings();
    run_step(recording_windows().reveal_bundle, app);
  }
  app.notify();
}

void discard_incomplete(AppState& app) {
  if (!app.incomplete) return;
  const fs::path bundle = app.incomplete->bundle_path;
  app.incomplete.reset();
  auto removed =
      vexil_app::recovery::discard_incomplete_in(app.settings.advanced.recordings_dir(), bundle);
  if (!removed.ok()) log("discard_incomplete: " + removed.error());
  app.notify();
}

}  // namespace vexil_ui::state
