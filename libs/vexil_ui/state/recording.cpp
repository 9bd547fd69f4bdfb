// The clock of a take and its tick: the active time and its text, pause and resume, and the
// 250 ms tick that counts the countdown down and follows the session's telemetry and the free
// space; also the window steps the capture flow hands the state.
#include "vexil_ui/state/recording.h"

#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "vexil_app/live/session.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/recording_folder.h"
#include "vexil_ui/state/recording_steps.h"
#include "vexil_ui/state/state.h"

namespace vexil_ui::state {

namespace {

namespace live = vexil_app::live;
using recording_steps::fold_segment;
using recording_steps::whole_ms;

constexpr auto kTick = std::chrono::milliseconds(250);

}  // namespace

uint64_t measured_bytes_per_second(uint64_t bytes, uint64_t active_ms, uint64_t configured) {
  if (active_ms < 10'000 || bytes == 0) return configured;
  return std::max<uint64_t>(bytes * 1000 / active_ms / 4 * 5, 1);
}

RecordingWindows& recording_windows() {
  static RecordingWindows windows;
  return windows;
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
      app.last_error = t.fatal_error->message();
      begin_save(app);
      return;
    }
    // The rate is lowered to keep up: said once a take; the bar's rate keeps its warning colour.
    if (t.lowered_fps && !app.rate_lowered_told) {
      app.rate_lowered_told = true;
      if (const auto& tell = recording_windows().tell)
        tell(app,
             i18n::manager::lookup_message("record-rate-lowered-tip",
                                           {{"max", t.configured_fps}, {"n", *t.lowered_fps}}));
    }
    // The take goes on without the computer's sound: said once, when it is known.
    if (t.system_audio_error && app.live_sys_audio) {
      app.live_sys_audio = false;
      if (const auto& tell = recording_windows().tell)
        tell(app, i18n::manager::lookup_message("record-no-system-audio"));
    }
  }
  app.disk_warning = disk_warning_for(
      app.recording_free_bytes(),
      measured_bytes_per_second(app.recorded_bytes, elapsed_ms(app, now),
                                recording_bytes_per_second(app.live_sys_audio, app.live_mic)));
}

namespace {

bool recording_under_way(RecordPhase phase) {
  switch (phase) {
    case RecordPhase::Countdown:
    case RecordPhase::Recording:
    case RecordPhase::Paused:
    case RecordPhase::Saving:
      return true;
    default:
      return false;
  }
}

// The line a take ended by a full disk leaves: it stands for the disk, not for the take.
bool disk_full_error(const AppState& app) {
  return app.last_error && app.disk_full_line && *app.last_error == *app.disk_full_line;
}

// The line of a refused recordings folder.
bool folder_error(const AppState& app) {
  return app.last_error && app.folder_refusal && *app.last_error == *app.folder_refusal;
}

bool idle_with_a_warning(const AppState& app) {
  return app.phase == RecordPhase::Idle && (app.disk_warning || app.bluetooth_mic_warning ||
                                            disk_full_error(app) || folder_error(app));
}

}  // namespace

bool tick_idle(AppState& app) {
  if (app.phase != RecordPhase::Idle) return false;
  const auto disk = app.disk_warning;
  const bool bluetooth = app.bluetooth_mic_warning;
  app.refresh_preflight_warnings();
  bool changed = app.disk_warning != disk || app.bluetooth_mic_warning != bluetooth;
  // Room for a minute again: the full disk is no longer so.
  if (disk_full_error(app) && (!app.disk_warning || !app.disk_warning->critical)) {
    app.last_error.reset();
    app.disk_full_line.reset();
    changed = true;
  }
  // The folder is looked at again: the line goes once it takes a take, and follows a new cause.
  if (folder_error(app)) {
    app.folder_refusal = recordings_folder_refusal(app.settings.advanced.recordings_dir());
    if (app.last_error != app.folder_refusal) {
      app.last_error = app.folder_refusal;
      changed = true;
    }
  }
  return changed;
}

void recording_tick_task(AppState& app) {
  auto* timer = new QTimer(&app);
  timer->setInterval(kTick);
  QObject::connect(timer, &QTimer::timeout, &app, [&app, timer] {
    if (!recording_under_way(app.phase)) {
      timer->stop();  // an idle program does not wake for it
      return;
    }
    tick_recording(app);
    app.notify();
  });
  // While idle, a warning on show is looked at again every two seconds so that it goes when its
  // cause does; with no warning this timer sleeps too.
  auto* idle_timer = new QTimer(&app);
  idle_timer->setInterval(8 * kTick);
  QObject::connect(idle_timer, &QTimer::timeout, &app, [&app, idle_timer] {
    if (tick_idle(app)) app.notify();
    if (!idle_with_a_warning(app)) idle_timer->stop();
  });
  // The timers run only while there is something to follow: a change of the state starts them,
  // their own first tick with nothing to do stops them.
  QObject::connect(&app, &AppState::changed, timer, [&app, timer, idle_timer] {
    if (recording_under_way(app.phase) && !timer->isActive()) timer->start();
    if (idle_with_a_warning(app) && !idle_timer->isActive()) idle_timer->start();
  });
  if (recording_under_way(app.phase)) timer->start();
  if (idle_with_a_warning(app)) idle_timer->start();
}

}  // namespace vexil_ui::state
