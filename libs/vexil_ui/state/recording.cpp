#include "vexil_ui/state/recording.h"

#include <QPointer>
#include <QTimer>
#include <limits>
#include <memory>
#include <utility>

#include "vexil_app/library.h"
#include "vexil_app/live/session.h"
#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/recovery.h"
#include "vexil_capture/sources.h"
#include "vexil_core/quit.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state {

namespace {

namespace fs = std::filesystem;
namespace live = vexil_app::live;
using vexil_app::settings::RecordSource;
using vexil_app::settings::SysAudioMode;
using vexil_capture::permissions::PermissionState;

constexpr auto kTick = std::chrono::milliseconds(250);

std::function<live::CaptureServices()>& services_maker() {
  static std::function<live::CaptureServices()> make;
  return make;
}

live::CaptureServices capture_services() {
  if (services_maker()) return services_maker()();
  return live::CaptureServices::linux_default();
}

void run_step(const std::function<void(AppState&)>& step, AppState& app) {
  if (step) step(app);
}

void sync_capture_exclusion() {
  if (const auto& step = recording_windows().sync_capture_exclusion) step();
}

void log(const std::string& line) { shell::dlog::log_line(line); }

std::string message(const char* key) { return i18n::manager::lookup_message(key); }

const char* flag(bool b) { return b ? "true" : "false"; }

uint64_t whole_ms(Clock::duration d) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Adds the running segment to the active time and ends it.
void fold_segment(AppState& app, Clock::time_point now) {
  if (!app.resumed_at) return;
  if (now > *app.resumed_at) {
    const uint64_t ms = whole_ms(now - *app.resumed_at);
    const uint64_t room = std::numeric_limits<uint64_t>::max() - app.active_ms;
    app.active_ms += ms < room ? ms : room;
  }
  app.resumed_at.reset();
}

bool active_phase(RecordPhase p) {
  return p == RecordPhase::Countdown || p == RecordPhase::Starting ||
         p == RecordPhase::Recording || p == RecordPhase::Paused || p == RecordPhase::Saving;
}

void close_take_windows(AppState& app) {
  run_step(recording_windows().close_area_guide, app);
  run_step(recording_windows().close_camera_pip, app);
  run_step(recording_windows().close_speaker_notes, app);
}

// The bars follow the phase: the record bar and the area frame while a recording is active.
void sync_bars(AppState& app) {
  sync_capture_exclusion();
  if (active_phase(app.phase)) {
    run_step(recording_windows().sync_area_guide, app);
    run_step(recording_windows().open_record_bar, app);
  } else {
    run_step(recording_windows().close_area_guide, app);
    run_step(recording_windows().switch_to_capture_control_bar, app);
  }
}

// Runs `then` on the main thread with the state, unless the state is gone by then.
template <class Work, class Then>
void off_main(AppState& app, Work work, Then then) {
  QPointer<AppState> self(&app);
  shell::in_background([self, work = std::move(work),
                        then = std::move(then)]() mutable -> std::function<void()> {
    auto result = std::make_shared<decltype(work())>(work());
    return [self, result, then]() mutable {
      if (self) then(*self, std::move(*result));
    };
  });
}

// Stops a session off the main thread and then empties or removes its bundle.
void stop_and_clean(std::shared_ptr<live::LiveSession> session, bool keep_title) {
  shell::in_background([session, keep_title]() -> std::function<void()> {
    auto stopped = std::move(*session).stop();
    if (stopped.ok()) {
      const fs::path bundle = stopped.value().bundle;
      if (keep_title)
        (void)vexil_app::library::clear_recording_keep_title(bundle);
      else
        (void)vexil_app::library::remove_bundle(bundle.parent_path(), bundle);
    }
    return {};
  });
}

}  // namespace

RecordingWindows& recording_windows() {
  static RecordingWindows windows;
  return windows;
}

void install_capture_services(std::function<live::CaptureServices()> make) {
  services_maker() = std::move(make);
}

uint64_t elapsed_ms(const AppState& app, Clock::time_point now) {
  switch (app.phase) {
    case RecordPhase::Recording: {
      uint64_t ms = app.active_ms;
      if (app.resumed_at && now > *app.resumed_at) ms += whole_ms(now - *app.resumed_at);
      return ms;
    }
    case RecordPhase::Paused:
    case RecordPhase::Saving:
      return app.active_ms;
    default:
      return 0;
  }
}

std::string format_elapsed_ms(uint64_t ms) {
  const uint64_t s = ms / 1000 % 60;
  const uint64_t m = ms / 60000 % 60;
  const uint64_t h = ms / 3600000;
  char buf[48];
  if (ms < 3600000) {
    std::snprintf(buf, sizeof buf, "%02llu:%02llu", static_cast<unsigned long long>(m),
                  static_cast<unsigned long long>(s));
  } else {
    std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                  static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
  }
  return buf;
}

std::string format_elapsed(const AppState& app, Clock::time_point now) {
  return format_elapsed_ms(elapsed_ms(app, now));
}

void start_or_countdown(AppState& app, Clock::time_point now) {
  const auto& rec = app.settings.recording;
  const RecordSource source = app.settings.last_source;
  const bool screen_or_sound = rec.screen || rec.sys_audio_mode != SysAudioMode::Off;
  // The microphone and the camera are never recorded by this program, so they want nothing.
  if (!screen_or_sound && source != RecordSource::IosDevice) {
    app.last_error = message("error-select-a-track");
    return;
  }
  if (source == RecordSource::IosDevice) {
    if (app.permissions.camera != PermissionState::Granted) {
      app.last_error = message("error-camera-for-ios");
      return;
    }
    if (!app.settings.last_ios_device || app.settings.last_ios_device->empty()) {
      app.last_error = message("error-select-ios");
      return;
    }
  } else if (screen_or_sound) {
    if (app.permissions.screen_recording != PermissionState::Granted) return;
    if (source == RecordSource::Window && !app.settings.last_window) {
      app.last_error = message("error-select-window");
      return;
    }
    if (source == RecordSource::Area && !app.settings.last_area) {
      app.last_error = message("error-select-area");
      return;
    }
  }
  app.last_error.reset();
  app.refresh_preflight_warnings();
  if (rec.countdown_secs > 0) {
    if (source == RecordSource::Display)
      vexil_app::recording_stage::apply_in_background(rec.stage_options());
    app.phase = RecordPhase::Countdown;
    app.countdown_left = rec.countdown_secs;
    app.countdown_tick = now;
    sync_capture_exclusion();
    app.notify();
  } else {
    begin_recording(app);
  }
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (!self) return;
    run_step(recording_windows().sync_area_guide, *self);
    run_step(recording_windows().open_record_bar, *self);
  });
}

void cancel_countdown(AppState& app) {
  if (app.phase != RecordPhase::Countdown) return;
  app.phase = RecordPhase::Idle;
  app.countdown_left = 0;
  app.countdown_tick.reset();
  app.starting = false;
  app.stop_requested = false;
  vexil_app::recording_stage::restore_in_background();
  sync_capture_exclusion();
  app.notify();
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (self) run_step(recording_windows().switch_to_capture_control_bar, *self);
  });
}

void begin_recording(AppState& app) {
  if (app.live || app.starting) return;
  auto& s = app.settings;
  const auto& rec = s.recording;
  using Target = vexil_capture::CaptureTarget;
  // A recorded window that has closed since it was picked: the window under the pointer.
  if (s.last_source == RecordSource::Window &&
      (!s.last_window || !vexil_capture::sources::window_bounds(*s.last_window))) {
    if (auto under = vexil_capture::sources::window_under_cursor(/*look_through=*/false)) {
      log("begin_recording: stale window pick, fell back to " + std::to_string(*under));
      s.last_window = *under;
    }
  }
  std::optional<Target> target;
  switch (s.last_source) {
    case RecordSource::Display:
      target = Target::Display{s.last_display};
      vexil_app::recording_stage::apply_in_background(rec.stage_options());
      break;
    case RecordSource::Window:
      if (s.last_window) target = Target::Window{*s.last_window};
      break;
    case RecordSource::Area:
      if (s.last_area)
        target = Target::Area{s.last_area->x, s.last_area->y, s.last_area->width,
                              s.last_area->height};
      break;
    case RecordSource::IosDevice:
      if (s.last_ios_device && !s.last_ios_device->empty())
        target = Target::IosDevice{*s.last_ios_device};
      break;
  }
  const bool screen_or_sound = rec.screen || rec.sys_audio_mode != SysAudioMode::Off;
  if (!target && screen_or_sound) {
    app.last_error = message("error-select-target");
    app.phase = RecordPhase::Idle;
    app.notify();
    return;
  }
  if (!target) target = Target::Display{0};
  const bool ios = s.last_source == RecordSource::IosDevice;

  live::LiveConfig config;
  const bool reuse = app.pending_bundle_path.has_value();
  config.bundle = reuse ? *app.pending_bundle_path
                        : live::next_bundle_path_in(s.advanced.recordings_dir());
  app.pending_bundle_path.reset();
  config.keep_title = reuse;
  config.stage = rec.stage_options();
  config.system_audio = rec.sys_audio_mode != SysAudioMode::Off && !ios &&
                        app.permissions.screen_recording == PermissionState::Granted;
  if (rec.sys_audio_mode == SysAudioMode::App) config.audio_app = rec.sys_audio_app;
  config.target = *target;
  config.camera_max_size = {std::max<uint32_t>(rec.camera_max_resolution.width, 2),
                            std::max<uint32_t>(rec.camera_max_resolution.height, 2)};
  config.mic = false;
  config.camera = false;
  config.screen = rec.screen || ios;
  config.record_keystrokes = rec.capture_keystrokes;
  config.include_menu_bar = rec.include_menu_bar;

  app.bundle_path = config.bundle;
  app.starting = true;
  app.stop_requested = false;
  app.phase = RecordPhase::Starting;
  app.countdown_left = 0;
  app.live_mic = false;
  app.live_sys_audio = config.system_audio;
  app.live_camera = false;
  app.bars_hidden = false;
  log(std::string("begin_recording: mic=") + flag(config.mic) + " cam=" + flag(config.camera) +
      " sys=" + flag(config.system_audio));
  sync_capture_exclusion();
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (!self) return;
    run_step(recording_windows().close_source_pickers, *self);
    run_step(recording_windows().close_bar_dropdown, *self);
    run_step(recording_windows().close_speaker_notes, *self);
  });

  log("begin_recording: LiveSession::start off UI");
  off_main(
      app,
      [config = std::move(config), services = capture_services()]() mutable {
        return live::LiveSession::start(std::move(config), std::move(services));
      },
      [reuse](AppState& app, vexil_core::Result<live::LiveSession, std::string> started) {
        app.starting = false;
        if (!started.ok()) {
          log("begin_recording: err=" + started.error());
          app.last_error = started.error();
          app.phase = RecordPhase::Idle;
          app.live.reset();
          app.bars_hidden = false;
        } else if (app.stop_requested) {
          log("begin_recording: cancelled while starting");
          app.stop_requested = false;
          reset_to_idle(app);
          stop_and_clean(std::make_shared<live::LiveSession>(std::move(started.value())), reuse);
        } else {
          log("begin_recording: live ready");
          app.live = std::make_shared<live::LiveSession>(std::move(started.value()));
          app.phase = RecordPhase::Recording;
          app.resumed_at = Clock::now();
          app.active_ms = 0;
          app.recorded_bytes = 0;
          app.live_fps = 60.0f;
          app.bars_hidden = false;
          app.last_error.reset();
        }
        app.notify();
        sync_bars(app);
      });
}

void toggle_pause(AppState& app, Clock::time_point now) {
  if (app.phase == RecordPhase::Recording) {
    fold_segment(app, now);
    app.phase = RecordPhase::Paused;
    if (app.live) app.live->send({vexil_app::live::LiveCommand::Pause{}});
  } else if (app.phase == RecordPhase::Paused) {
    app.resumed_at = now;
    app.phase = RecordPhase::Recording;
    if (app.live) app.live->send({vexil_app::live::LiveCommand::Resume{}});
  }
}

void tick_recording(AppState& app, Clock::time_point now) {
  if (app.phase == RecordPhase::Countdown) {
    if (app.starting || !app.countdown_tick || now < *app.countdown_tick ||
        now - *app.countdown_tick < std::chrono::seconds(1))
      return;
    if (app.countdown_left < 2) {
      app.countdown_left = 0;
      app.countdown_tick.reset();
      begin_recording(app);
    } else {
      --app.countdown_left;
      app.countdown_tick = now;
    }
    return;
  }
  if (app.phase != RecordPhase::Recording && app.phase != RecordPhase::Paused) return;
  if (app.live) {
    const live::LiveTelemetry t = app.live->telemetry();
    app.recorded_bytes = t.bundle_bytes;
    app.live_fps = t.screen_fps;
    if (t.fatal_error) {
      app.last_error = *t.fatal_error;
      begin_save(app);
      return;
    }
  }
  app.disk_warning = disk_warning_for(app.recording_free_bytes(),
                                      recording_bytes_per_second(app.live_sys_audio, app.live_mic));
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
  auto hold = std::make_shared<vexil_core::QuitBarrier::Hold>(vexil_core::QUIT_BARRIER.hold());
  off_main(
      app,
      [session, hold] {
        auto stopped = std::move(*session).stop();
        log(std::string("begin_save: live.stop returned ok=") + flag(stopped.ok()));
        return stopped;
      },
      [hold](AppState& app, vexil_core::Result<live::LiveSummary, std::string> stopped) {
        const bool ok = stopped.ok();
        if (!ok) {
          app.last_error = stopped.error();
          reset_to_idle(app);
        } else {
          const live::LiveSummary& summary = stopped.value();
          app.settings.last_bundle = summary.bundle;
          app.saved_bundle_path = summary.bundle;
          app.last_saved =
              SavedRecording{summary.bundle, static_cast<uint64_t>(summary.duration.count())};
          app.write_settings();
          app.last_error.reset();
          app.resumed_at.reset();
          app.live_mic = app.live_sys_audio = app.live_camera = false;
          app.live.reset();
          app.phase = RecordPhase::Idle;
          app.bundle_path.reset();
          app.bars_hidden = false;
          sync_capture_exclusion();
        }
        app.notify();
        close_take_windows(app);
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
        if (!stopped.ok()) log("request_rerecord: stop err=" + stopped.error());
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
          if (app.last_saved && app.last_saved->bundle.lexically_normal() ==
                                    bundle->lexically_normal())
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
  sync_capture_exclusion();
  vexil_app::recording_stage::restore_in_background();
}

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

void recording_tick_task(AppState& app) {
  auto* timer = new QTimer(&app);
  timer->setInterval(kTick);
  QObject::connect(timer, &QTimer::timeout, &app, [&app] {
    switch (app.phase) {
      case RecordPhase::Countdown:
      case RecordPhase::Recording:
      case RecordPhase::Paused:
      case RecordPhase::Saving:
        tick_recording(app);
        app.notify();
        break;
      default:
        break;
    }
  });
  timer->start();
}

}  // namespace vexil_ui::state
