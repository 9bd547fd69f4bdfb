// Ending a take: stop and save (the capture thread joined off the main thread, the bundle
// revealed), a retake into the same bundle, discarding the take or its whole bundle, and the
// return to idle they share.
#include <QPointer>
#include <memory>
#include <optional>
#include <utility>

#include "vexil_app/library.h"
#include "vexil_app/live/session.h"
#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_core/quit.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/recording_steps.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state {

namespace {

namespace fs = std::filesystem;
namespace live = vexil_app::live;
using recording_steps::close_take_windows;
using recording_steps::flag;
using recording_steps::fold_segment;
using recording_steps::log;
using recording_steps::off_main;
using recording_steps::run_step;
using recording_steps::sync_capture_exclusion;

}  // namespace

std::string ended_early_message(const vexil_capture::CaptureError& failure) {
  if (failure.kind() == vexil_capture::CaptureError::Kind::DiskFull)
    return i18n::manager::lookup_message("error-recording-disk-full");
  return i18n::manager::lookup_message("error-recording-write-failed",
                                       {{"error", failure.message()}});
}

void begin_save(AppState& app) {
  std::shared_ptr<live::LiveSession> session = std::move(app.live);
  app.live.reset();
  if (!session) {
    reset_to_idle(app);
    QPointer<AppState> self(&app);
    shell::defer(&app, [self] {
      if (self) close_take_windows(*self);
    });
    return;
  }
  if (app.bundle_path) {
    app.saved_bundle_path = app.bundle_path;
    app.settings.last_bundle = app.bundle_path;
  }
  log("begin_save: enter");
  session->send({vexil_app::live::LiveCommand::Stop{}});
  log("begin_save: stop command sent");
  app.phase = RecordPhase::Saving;
  app.bars_hidden = true;
  vexil_app::recording_stage::restore_in_background();
  app.notify();
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (!self) return;
    close_take_windows(*self);
    run_step(recording_windows().reveal_editor_loading, *self);
  });
  log("begin_save: joining capture thread off UI");
  // Quitting waits for the join, so the bundle is finished before the process ends.
  auto hold = std::make_shared<vexil_core::QuitBarrier::Hold>(vexil_core::quit_barrier().hold());
  off_main(
      app,
      [session, hold] {
        auto stopped = std::move(*session).stop();
        log(std::string("begin_save: live.stop returned ok=") + flag(stopped.ok()));
        return stopped;
      },
      [hold](AppState& app,
             vexil_core::Result<live::LiveSummary, vexil_capture::CaptureError> stopped) {
        const bool ok = stopped.ok();
        if (!ok) {
          app.last_error = stopped.error().message();
          reset_to_idle(app);
        } else {
          const live::LiveSummary& summary = stopped.value();
          app.settings.last_bundle = summary.bundle;
          app.saved_bundle_path = summary.bundle;
          app.last_saved =
              SavedRecording{summary.bundle, static_cast<uint64_t>(summary.duration.count())};
          app.write_settings();
          app.last_error.reset();
          if (summary.ended_by) {
            app.last_error = ended_early_message(*summary.ended_by);
            if (summary.ended_by->kind() == vexil_capture::CaptureError::Kind::DiskFull)
              app.disk_full_line = app.last_error;
          }
          app.resumed_at.reset();
          app.live_mic = app.live_sys_audio = app.live_camera = false;
          app.live.reset();
          app.phase = RecordPhase::Idle;
          // The take's own warning ends with it.
          app.refresh_preflight_warnings();
          app.bundle_path.reset();
          app.bars_hidden = false;
          sync_capture_exclusion(app);
        }
        app.notify();
        close_take_windows(app);
        // A missing sound track is news about this take, told once; a standing line under the
        // bar would outlive it.
        if (ok && !stopped.value().ended_by && stopped.value().system_audio_error) {
          if (const auto& tell = recording_windows().tell)
            tell(app, i18n::manager::lookup_message("error-recording-no-system-audio"));
        }
        if (ok) {
          log("present_saved_recording_light");
          run_step(recording_windows().reveal_bundle, app);
        }
        run_step(recording_windows().switch_to_capture_control_bar, app);
      });
}

void stop_sequence(AppState& app, Clock::time_point now) {
  if (app.phase == RecordPhase::Recording) {
    fold_segment(app, now);
    begin_save(app);
  } else if (app.phase == RecordPhase::Paused) {
    begin_save(app);
  }
}

bool request_rerecord(AppState& app, Clock::time_point now) {
  if ((app.phase != RecordPhase::Recording && app.phase != RecordPhase::Paused) || !app.live)
    return false;
  std::shared_ptr<live::LiveSession> session = std::move(app.live);
  app.live.reset();
  const std::optional<fs::path> bundle = app.bundle_path;
  if (app.phase == RecordPhase::Recording) fold_segment(app, now);
  session->send({vexil_app::live::LiveCommand::Stop{}});
  app.phase = RecordPhase::Starting;
  app.starting = true;
  app.stop_requested = false;
  app.bars_hidden = false;
  log("request_rerecord: stopping current take");
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (!self) return;
    run_step(recording_windows().close_area_guide, *self);
    run_step(recording_windows().close_camera_pip, *self);
  });
  off_main(
      app,
      [session, bundle] {
        auto stopped = std::move(*session).stop();
        if (!stopped.ok()) log("request_rerecord: stop err=" + stopped.error().message());
        if (bundle) (void)vexil_app::library::clear_recording_keep_title(*bundle);
        return true;
      },
      [bundle](AppState& app, bool) {
        app.starting = false;
        app.live.reset();
        app.pending_bundle_path = bundle;
        app.last_error.reset();
        begin_recording(app);
        app.notify();
      });
  return true;
}

void discard_recording(AppState& app, bool restart) {
  if (app.phase == RecordPhase::Starting) {
    app.stop_requested = true;
    app.notify();
    return;
  }
  if (app.phase != RecordPhase::Recording && app.phase != RecordPhase::Paused) return;
  std::shared_ptr<live::LiveSession> session = std::move(app.live);
  app.live.reset();
  reset_to_idle(app);
  app.notify();
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (!self) return;
    close_take_windows(*self);
    run_step(recording_windows().close_source_pickers, *self);
    run_step(recording_windows().switch_to_capture_control_bar, *self);
  });
  if (!session) return;
  off_main(
      app,
      [session] {
        auto stopped = std::move(*session).stop();
        if (stopped.ok()) {
          const fs::path bundle = stopped.value().bundle;
          (void)vexil_app::library::remove_bundle(bundle.parent_path(), bundle);
        }
        return true;
      },
      [restart](AppState& app, bool) {
        if (!restart) return;
        start_or_countdown(app);
        app.notify();
      });
}

bool request_discard_project(AppState& app) {
  if ((app.phase != RecordPhase::Recording && app.phase != RecordPhase::Paused) || !app.live)
    return false;
  std::shared_ptr<live::LiveSession> session = std::move(app.live);
  app.live.reset();
  const std::optional<fs::path> bundle = app.bundle_path;
  session->send({vexil_app::live::LiveCommand::Stop{}});
  app.phase = RecordPhase::Starting;
  app.starting = true;
  app.stop_requested = false;
  app.bars_hidden = false;
  log("request_discard_project: stopping to remove bundle");
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (self) close_take_windows(*self);
  });
  off_main(
      app,
      [session, bundle] {
        (void)std::move(*session).stop();
        if (bundle) (void)vexil_app::library::remove_bundle(bundle->parent_path(), *bundle);
        return true;
      },
      [bundle](AppState& app, bool) {
        if (bundle) {
          auto same = [&](const std::optional<fs::path>& p) {
            return p && p->lexically_normal() == bundle->lexically_normal();
          };
          if (same(app.settings.last_bundle)) app.settings.last_bundle.reset();
          if (same(app.saved_bundle_path)) app.saved_bundle_path.reset();
          if (app.last_saved &&
              app.last_saved->bundle.lexically_normal() == bundle->lexically_normal())
            app.last_saved.reset();
        }
        app.write_settings();
        reset_to_idle(app);
        app.notify();
        run_step(recording_windows().close_area_guide, app);
        run_step(recording_windows().close_camera_pip, app);
        run_step(recording_windows().switch_to_capture_control_bar, app);
      });
  return true;
}

void reset_to_idle(AppState& app) {
  app.phase = RecordPhase::Idle;
  app.resumed_at.reset();
  app.countdown_left = 0;
  app.countdown_tick.reset();
  app.bars_hidden = false;
  app.active_ms = 0;
  app.recorded_bytes = 0;
  app.live_mic = app.live_sys_audio = app.live_camera = false;
  app.starting = false;
  app.stop_requested = false;
  app.live.reset();
  app.bundle_path.reset();
  app.pending_bundle_path.reset();
  sync_capture_exclusion(app);
  vexil_app::recording_stage::restore_in_background();
}

}  // namespace vexil_ui::state
