// Starting a take: the checks before a start, the countdown and its cancelling, and the session
// started off the main thread with the capture services in use; a take stopped while it was still
// starting is cleaned away once it has started.
#include <QPointer>
#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

#include "vexil_app/library.h"
#include "vexil_app/live/capture_thread.h"
#include "vexil_app/live/session.h"
#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_capture/error.h"
#include "vexil_capture/sources.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/recording_folder.h"
#include "vexil_ui/state/recording_steps.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state {

namespace {

namespace fs = std::filesystem;
namespace live = vexil_app::live;
using recording_steps::flag;
using recording_steps::log;
using recording_steps::off_main;
using recording_steps::run_step;
using recording_steps::sync_capture_exclusion;
using vexil_app::settings::RecordSource;
using vexil_app::settings::SysAudioMode;
using vexil_capture::permissions::PermissionState;

std::function<live::CaptureServices()>& services_maker() {
  static std::function<live::CaptureServices()> make;
  return make;
}

live::CaptureServices capture_services() {
  if (services_maker()) return services_maker()();
  return live::CaptureServices::linux_default();
}

std::string message(const char* key) { return i18n::manager::lookup_message(key); }

bool active_phase(RecordPhase p) {
  return p == RecordPhase::Countdown || p == RecordPhase::Starting || p == RecordPhase::Recording ||
         p == RecordPhase::Paused || p == RecordPhase::Saving;
}

// The bars follow the phase: the record bar and the area frame while a recording is active.
void sync_bars(AppState& app) {
  sync_capture_exclusion(app);
  if (active_phase(app.phase)) {
    run_step(recording_windows().sync_area_guide, app);
    if (app.bars_hidden)
      run_step(recording_windows().hide_record_bar, app);
    else
      run_step(recording_windows().open_record_bar, app);
  } else {
    run_step(recording_windows().close_area_guide, app);
    run_step(recording_windows().switch_to_capture_control_bar, app);
  }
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

// The size of the frames `target` gives, for the disk-space estimate (1920 × 1080 when unknown).
std::pair<uint32_t, uint32_t> expected_video_size(const vexil_capture::CaptureTarget& target) {
  using Target = vexil_capture::CaptureTarget;
  const std::pair<uint32_t, uint32_t> fallback{1920, 1080};
  if (const auto* d = std::get_if<Target::Display>(&target.value)) {
    auto displays = vexil_capture::sources::list_displays();
    if (!displays.ok()) return fallback;
    for (const auto& shown : displays.value())
      if (shown.id == d->id) return {shown.width, shown.height};
  } else if (const auto* w = std::get_if<Target::Window>(&target.value)) {
    if (auto bounds = vexil_capture::sources::window_bounds(w->id))
      return {static_cast<uint32_t>(std::max(bounds->width, 2.0)),
              static_cast<uint32_t>(std::max(bounds->height, 2.0))};
  } else if (const auto* a = std::get_if<Target::Area>(&target.value)) {
    return {std::max(a->width, 2u), std::max(a->height, 2u)};
  }
  return fallback;
}

// What the settings point the take at; none when the chosen source has no pick.
std::optional<vexil_capture::CaptureTarget> chosen_target(const vexil_app::settings::Settings& s) {
  using Target = vexil_capture::CaptureTarget;
  switch (s.last_source) {
    case RecordSource::Display:
      return Target::Display{s.last_display};
    case RecordSource::Window:
      if (s.last_window) return Target::Window{*s.last_window};
      break;
    case RecordSource::Area:
      if (s.last_area)
        return Target::Area{s.last_area->x, s.last_area->y, s.last_area->width,
                            s.last_area->height};
      break;
    case RecordSource::IosDevice:
      if (s.last_ios_device && !s.last_ios_device->empty())
        return Target::IosDevice{*s.last_ios_device};
      break;
  }
  return std::nullopt;
}

bool records_system_audio(const AppState& app) {
  return app.settings.recording.sys_audio_mode != SysAudioMode::Off &&
         app.settings.last_source != RecordSource::IosDevice &&
         app.permissions.screen_recording == PermissionState::Granted;
}

// The refusal when the recordings folder has no room for a take of the planned length.
std::optional<std::string> disk_refusal(const AppState& app,
                                        const vexil_capture::CaptureTarget& target,
                                        bool system_audio) {
  const bool screen =
      app.settings.recording.screen || app.settings.last_source == RecordSource::IosDevice;
  const uint64_t need = live::required_disk_bytes(
      live::recording_bytes_per_second(
          screen ? std::optional(expected_video_size(target)) : std::nullopt,
          system_audio ? 1u : 0u),
      std::nullopt);
  return not_enough_disk_message(need, app.recording_free_bytes());
}

// The computer's sound of the take opens as its countdown starts: a sound server's first sound
// to a new stream comes up to two seconds late, and by the countdown's end it comes in step.
void prime_sound_ahead(const AppState& app) {
  auto prime = capture_services().prime_system_audio;
  if (!prime || !records_system_audio(app)) return;
  std::optional<std::string> audio_app;
  if (app.settings.recording.sys_audio_mode == SysAudioMode::App)
    audio_app = app.settings.recording.sys_audio_app;
  shell::in_background([prime, audio_app]() -> std::function<void()> {
    prime(audio_app);
    return {};
  });
}

// Back to idle from a start that did not become a take: the desktop as it was (a display take
// hides other programs' windows before it starts) and the capture bar in place of the record bar.
void back_to_idle(AppState& app) {
  app.phase = RecordPhase::Idle;
  app.countdown_left = 0;
  app.countdown_tick.reset();
  if (auto release = capture_services().release_system_audio) release();
  vexil_app::recording_stage::restore_in_background();
  sync_capture_exclusion(app);
  app.notify();
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (self) run_step(recording_windows().switch_to_capture_control_bar, *self);
  });
}

// A start that does not happen: the error, then back to idle.
void refuse_start(AppState& app, std::string error) {
  app.last_error = std::move(error);
  back_to_idle(app);
}

// The recordings folder cannot take the take: the line says why with its path, and is followed
// (the idle tick) until the cause is gone.
std::optional<std::string> folder_refusal(AppState& app) {
  auto refused = recordings_folder_refusal(app.settings.advanced.recordings_dir());
  app.folder_refusal = refused;
  return refused;
}

// The start task's answer: the take records, or it was stopped while starting, or it failed.
void take_started(AppState& app,
                  vexil_core::Result<live::LiveSession, vexil_capture::CaptureError> started,
                  bool reuse) {
  app.starting = false;
  if (!started.ok()) {
    log("begin_recording: err=" + started.error().message());
    app.live.reset();
    app.bars_hidden = false;
    // A folder that failed the take says so in the user's words, with its path.
    auto folder = folder_refusal(app);
    refuse_start(app, folder ? std::move(*folder) : start_failed_message(started.error()));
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
    // A display take records all that is on it: with "Hide Capture Bar" the record bar and
    // the notes leave it until the user asks for the bar again.
    app.bars_hidden = display_take_hides_bars(app);
    app.last_error.reset();
  }
  app.notify();
  sync_bars(app);
}

}  // namespace

bool display_take_hides_bars(const AppState& app) {
  const auto& can_hide = recording_windows().bars_can_hide;
  return app.settings.last_source == RecordSource::Display && app.settings.recording.hide_vexil &&
         can_hide && can_hide();
}

std::string start_failed_message(const vexil_capture::CaptureError& failure) {
  if (failure.kind() == vexil_capture::CaptureError::Kind::PermissionDenied &&
      failure.detail() == vexil_capture::kScreenRecordingPermission)
    return i18n::manager::lookup_message("error-recording-no-screen");
  return i18n::manager::lookup_message("error-recording-start-failed",
                                       {{"error", failure.message()}});
}

std::optional<std::string> not_enough_disk_message(uint64_t need, uint64_t free) {
  if (need <= free) return std::nullopt;
  return i18n::manager::lookup_message(
      "error-disk-not-enough", {{"size", format_bytes(need)}, {"free", format_bytes(free)}});
}

void install_capture_services(std::function<live::CaptureServices()> make) {
  services_maker() = std::move(make);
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
  // Checked before the countdown: a take refused at its end would have had the user wait for
  // nothing.
  if (auto refused = folder_refusal(app)) {
    app.last_error = std::move(*refused);
    app.notify();
    return;
  }
  if (const auto target = chosen_target(app.settings))
    if (auto refused = disk_refusal(app, *target, records_system_audio(app))) {
      app.last_error = std::move(*refused);
      app.notify();
      return;
    }
  app.last_error.reset();
  app.refresh_preflight_warnings();
  if (rec.countdown_secs > 0) {
    if (source == RecordSource::Display)
      vexil_app::recording_stage::apply_in_background(rec.stage_options());
    app.phase = RecordPhase::Countdown;
    app.countdown_left = rec.countdown_secs;
    app.countdown_tick = now;
    prime_sound_ahead(app);
    sync_capture_exclusion(app);
    app.notify();
    run_step(recording_windows().watch_countdown_keys, app);
  } else {
    begin_recording(app);
  }
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    // A start refused meanwhile has given the capture bar back.
    if (!self || self->phase == RecordPhase::Idle) return;
    run_step(recording_windows().sync_area_guide, *self);
    // A take that already records with its bars off the display keeps them off.
    if (!self->bars_hidden) run_step(recording_windows().open_record_bar, *self);
  });
}

void cancel_countdown(AppState& app) {
  if (app.phase != RecordPhase::Countdown) return;
  app.starting = false;
  app.stop_requested = false;
  back_to_idle(app);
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
  std::optional<Target> target = chosen_target(s);
  const bool screen_or_sound = rec.screen || rec.sys_audio_mode != SysAudioMode::Off;
  if (!target && screen_or_sound) return refuse_start(app, message("error-select-target"));
  if (!target) target = Target::Display{0};

  live::LiveConfig config;
  const bool reuse = app.pending_bundle_path.has_value();
  config.bundle =
      reuse ? *app.pending_bundle_path : live::next_bundle_path_in(s.advanced.recordings_dir());
  app.pending_bundle_path.reset();
  config.keep_title = reuse;
  config.stage = rec.stage_options();
  const bool ios = s.last_source == RecordSource::IosDevice;
  config.system_audio = records_system_audio(app);
  if (rec.sys_audio_mode == SysAudioMode::App) config.audio_app = rec.sys_audio_app;
  config.target = *target;
  config.camera_max_size = {std::max<uint32_t>(rec.camera_max_resolution.width, 2),
                            std::max<uint32_t>(rec.camera_max_resolution.height, 2)};
  config.mic = false;
  config.camera = false;
  config.screen = rec.screen || ios;
  config.record_keystrokes = rec.capture_keystrokes;
  config.include_menu_bar = rec.include_menu_bar;
  config.video_size = expected_video_size(*target);
  // Checked again after a countdown (the disk may have filled meanwhile), and here so the
  // refusal reads in the user's language and units.
  if (auto refused = folder_refusal(app)) return refuse_start(app, std::move(*refused));
  if (auto refused = disk_refusal(app, config.target, config.system_audio))
    return refuse_start(app, std::move(*refused));
  // The desktop is tidied once nothing here can refuse the start any more (a refusal still
  // restores it, for the stage a countdown applied).
  if (s.last_source == RecordSource::Display)
    vexil_app::recording_stage::apply_in_background(rec.stage_options());

  app.bundle_path = config.bundle;
  app.starting = true;
  app.stop_requested = false;
  app.phase = RecordPhase::Starting;
  app.countdown_left = 0;
  app.live_mic = false;
  app.live_sys_audio = config.system_audio;
  app.rate_lowered_told = false;
  app.live_camera = false;
  app.bars_hidden = false;
  log(std::string("begin_recording: mic=") + flag(config.mic) + " cam=" + flag(config.camera) +
      " sys=" + flag(config.system_audio));
  sync_capture_exclusion(app);
  QPointer<AppState> self(&app);
  shell::defer(&app, [self] {
    if (!self) return;
    run_step(recording_windows().close_source_pickers, *self);
    run_step(recording_windows().close_bar_dropdown, *self);
    // The notes the user keeps on stay through the start (the record bar shows them), and
    // through a start that is refused.
    if (!self->settings.recording.show_speaker_notes)
      run_step(recording_windows().close_speaker_notes, *self);
  });

  log("begin_recording: LiveSession::start off UI");
  off_main(
      app,
      [config = std::move(config), services = capture_services()]() mutable {
        return live::LiveSession::start(std::move(config), std::move(services));
      },
      [reuse](AppState& app,
              vexil_core::Result<live::LiveSession, vexil_capture::CaptureError> started) {
        take_started(app, std::move(started), reuse);
      });
}

}  // namespace vexil_ui::state
