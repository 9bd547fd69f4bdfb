// The interrupted recording offered at launch: its bundle restored (and shown) or removed, with
// a failure told on the bar or in the log.
#include <filesystem>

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

}  // namespace

void recover_incomplete(AppState& app) {
  if (!app.incomplete) return;
  const fs::path bundle = app.incomplete->bundle_path;
  app.incomplete.reset();
  auto recovered = vexil_app::recovery::recover_recording(bundle);
  if (!recovered.ok()) {
    app.last_error =
        i18n::manager::lookup_message("error-recover-failed", {{"error", recovered.error()}});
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
