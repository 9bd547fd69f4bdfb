#include "vexil_ui/state/state.h"

#include <QMetaObject>
#include <cstdio>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "vexil_app/library.h"
#include "vexil_app/live/capture_thread.h"
#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/recovery.h"
#include "vexil_capture/sys.h"
#include "vexil_core/thread.h"
#include "vexil_ui/http.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/settings_writer.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::state {

namespace {

namespace settings = vexil_app::settings;

constexpr uint64_t kCriticalBytes = 314'572'800;  // 300 MiB
constexpr uint64_t kLowBytes = 1'073'741'824;     // 1 GiB

}  // namespace

const char* permission_state_name(PermissionState state) {
  switch (state) {
    case PermissionState::Granted:
      return "Granted";
    case PermissionState::Denied:
      return "Denied";
    case PermissionState::NotDetermined:
      return "NotDetermined";
  }
  return "NotDetermined";
}

const char* phase_name(RecordPhase phase) {
  switch (phase) {
    case RecordPhase::Idle:
      return "Idle";
    case RecordPhase::Countdown:
      return "Countdown";
    case RecordPhase::Starting:
      return "Starting";
    case RecordPhase::Recording:
      return "Recording";
    case RecordPhase::Paused:
      return "Paused";
    case RecordPhase::Saving:
      return "Saving";
  }
  return "Idle";
}

std::string format_bytes(uint64_t n) {
  char buf[48];
  const double v = static_cast<double>(n);
  if (n < 1024) {
    std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(n));
  } else if (n < 1'048'576) {
    std::snprintf(buf, sizeof buf, "%.1f KB", v / 1024.0);
  } else if (n < 1'073'741'824) {
    std::snprintf(buf, sizeof buf, "%.1f MB", v / 1'048'576.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f GB", v / 1'073'741'824.0);
  }
  return buf;
}

uint64_t recording_bytes_per_second(bool sys_audio, bool mic) {
  return vexil_app::live::recording_bytes_per_second(std::pair<uint32_t, uint32_t>{1920, 1080},
                                                     (sys_audio ? 1u : 0u) + (mic ? 1u : 0u));
}

std::optional<DiskWarning> disk_warning_for(uint64_t free_bytes, uint64_t bytes_per_second) {
  const uint64_t minutes = free_bytes / bytes_per_second / 60;
  bool critical = free_bytes < kCriticalBytes || minutes < 1;
  if (!critical && free_bytes >= kLowBytes && minutes >= 5) return std::nullopt;
  return DiskWarning{format_bytes(free_bytes), minutes, critical};
}

std::string DiskWarning::message() const {
  return i18n::manager::lookup_message(critical ? "error-disk-critical" : "error-disk-low",
                                       {{"free", free_text}, {"minutes", std::to_string(minutes)}});
}

StateServices StateServices::system() {
  StateServices s;
  s.probe_fast = [] { return vexil_capture::permissions::probe_fast(); };
  s.probe_full = [] { return vexil_capture::permissions::probe(); };
  s.free_disk_space =
      [](const std::filesystem::path& dir) -> vexil_core::Result<uint64_t, std::string> {
    auto free = vexil_capture::sys::free_disk_space(dir);
    if (!free.ok()) return vexil_core::Err{free.error().message()};
    return *free;
  };
  s.can_hide_other_apps = [] { return vexil_app::recording_stage::can_hide_other_apps(); };
  s.default_mic_is_bluetooth = [] {
    return vexil_capture::permissions::default_mic_is_bluetooth();
  };
  s.find_incomplete_recordings = [](const std::filesystem::path& folder) {
    std::vector<IncompleteRecording> out;
    for (auto& found : vexil_app::recovery::find_incomplete_recordings_in(folder))
      out.push_back({found.path, vexil_app::library::project_title(found.path), found.duration_ms,
                     found.size_bytes});
    return out;
  };
  return s;
}

namespace {

// The states alive now, each with the serial it was made with: the program makes one, tests make
// many, a later one perhaps where an earlier one was. What a worker thread hands back to a state
// is posted under this lock, and a state leaves the list under it first thing as it goes. A weak
// pointer read on the worker would not do: the state may be destroyed between that read and the
// post, and the call would then wait in the event queue for a freed object. This way a call is
// only queued for a living state, and one still queued as the state goes is removed with the
// state's other events.
struct LivingStates {
  std::mutex mu;
  std::unordered_map<const AppState*, uint64_t> serials;
  uint64_t made = 0;
};

LivingStates& living_states() {
  static LivingStates* living = new LivingStates;  // used by workers until the process ends
  return *living;
}

// A state as its workers know it.
struct StateTicket {
  AppState* state = nullptr;
  uint64_t serial = 0;

  // Queues `fn` for the state's thread; dropped when the state is gone.
  void post(std::function<void(AppState&)> fn) const {
    LivingStates& living = living_states();
    std::lock_guard lock(living.mu);
    auto it = living.serials.find(state);
    if (it == living.serials.end() || it->second != serial) return;
    AppState* to = state;
    QMetaObject::invokeMethod(
        to, [to, fn = std::move(fn)] { fn(*to); }, Qt::QueuedConnection);
  }
};

StateTicket enter_living(AppState* state) {
  LivingStates& living = living_states();
  std::lock_guard lock(living.mu);
  const uint64_t serial = ++living.made;
  living.serials[state] = serial;
  return {state, serial};
}

void leave_living(const AppState* state) {
  LivingStates& living = living_states();
  std::lock_guard lock(living.mu);
  living.serials.erase(state);
}

StateTicket ticket_of(AppState* state) {
  LivingStates& living = living_states();
  std::lock_guard lock(living.mu);
  auto it = living.serials.find(state);
  return {state, it == living.serials.end() ? 0 : it->second};
}

}  // namespace

AppState::AppState(StateServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  const StateTicket ticket = enter_living(this);
  // A service left empty by a test takes the system's.
  StateServices system = StateServices::system();
  if (!services_.probe_fast) services_.probe_fast = system.probe_fast;
  if (!services_.probe_full) services_.probe_full = system.probe_full;
  if (!services_.free_disk_space) services_.free_disk_space = system.free_disk_space;
  if (!services_.default_mic_is_bluetooth)
    services_.default_mic_is_bluetooth = system.default_mic_is_bluetooth;
  if (!services_.find_incomplete_recordings)
    services_.find_incomplete_recordings = system.find_incomplete_recordings;
  writer_ = std::make_unique<SettingsWriter>(services_.save_settings);
  writer_->on_result([ticket](std::optional<vexil_app::settings::SettingsIoError> error) {
    ticket.post([error = std::move(error)](AppState& state) {
      if (record_settings_save(error)) state.notify();
    });
  });

  settings = settings::Settings::load();
  i18n::manager::init(settings.general.locale);
  // This program never records the microphone or the camera: both start off.
  if (settings.recording.mic || settings.recording.camera) {
    settings.recording.mic = false;
    settings.recording.camera = false;
    writer_->save(settings, /*quiet=*/true);
  }
  sharing.include_own_windows.store(settings.screenshot.include_vexil, std::memory_order_release);
  shell::dlog::log_line("state: settings+i18n ready");

  permissions = services_.probe_fast();
  shell::dlog::log_line("state: permissions probed (fast)");

  refresh_preflight_warnings();
  shell::dlog::log_line("state: preflight warnings done");

  scan_incomplete_recordings();
  shell::dlog::log_line("state: incomplete scan started");

  after_apply_hook_ =
      i18n::manager::add_after_apply_hook([this](const std::optional<std::string>& locale) {
        settings.general.locale = locale;
        write_settings();
        refresh_preflight_warnings();
        emit changed();
      });
}

AppState::~AppState() {
  leave_living(this);
  i18n::manager::remove_after_apply_hook(after_apply_hook_);
}

uint64_t AppState::free_bytes() const {
  auto free = services_.free_disk_space(settings.advanced.recordings_dir());
  return free.ok() ? *free : 0;  // an unanswered query counts as a full disk
}

uint64_t AppState::estimated_minutes() const {
  const uint64_t rate = recording_bytes_per_second(
      settings.recording.sys_audio_mode != settings::SysAudioMode::Off, settings.recording.mic);
  return free_bytes() / rate / 60;
}

bool AppState::refresh_preflight_warnings() {
  disk_warning = disk_warning_for(
      free_bytes(),
      recording_bytes_per_second(settings.recording.sys_audio_mode != settings::SysAudioMode::Off,
                                 settings.recording.mic));
  bluetooth_mic_warning = settings.recording.mic &&
                          permissions.microphone == PermissionState::Granted &&
                          services_.default_mic_is_bluetooth();
  return bluetooth_mic_warning;
}

void AppState::refresh_permissions() {
  const PermissionSnapshot fresh = services_.probe_fast();
  const bool notify_now = fresh != permissions;
  permissions = fresh;
  if (notify_now) emit changed();
  if (permissions.screen_recording == PermissionState::Granted || full_probe_running) return;
  full_probe_running = true;
  auto probe = services_.probe_full;
  auto worker = vexil_core::spawn_named("vexil-perm-probe", [ticket = ticket_of(this), probe] {
    const PermissionSnapshot full = probe();
    ticket.post([full](AppState& state) {
      state.full_probe_running = false;
      // A quick probe since this one started found the screen can be recorded: that is the
      // newer answer, and this one may have been read before the grant.
      if (state.permissions.screen_recording == PermissionState::Granted) return;
      if (full.screen_recording != state.permissions.screen_recording) {
        state.permissions.screen_recording = full.screen_recording;
        emit state.changed();
      }
    });
  });
  if (!worker.ok()) full_probe_running = false;
}

void AppState::scan_incomplete_recordings() {
  // A recordings folder may hold many files: looked through off the interface thread, and the
  // interrupted recording offered once found (unless a recording has begun meanwhile).
  auto find = services_.find_incomplete_recordings;
  auto worker = vexil_core::spawn_named(
      "vexil-incomplete",
      [ticket = ticket_of(this), find, folder = settings.advanced.recordings_dir()] {
        auto found = find(folder);
        if (found.empty()) return;
        ticket.post([first = std::move(found.front())](AppState& state) {
          if (state.phase != RecordPhase::Idle || state.incomplete) return;
          state.incomplete = first;
          emit state.changed();
        });
      });
  if (!worker.ok()) shell::dlog::warn("state: the incomplete scan did not start");
}

void AppState::set_bar_style(settings::RecordBarStyle style) {
  settings.recording.bar_style = style;
  write_settings();
}

void AppState::set_camera_device(std::optional<std::string> device) {
  settings.recording.camera_device = std::move(device);
  write_settings();
}

void AppState::set_sys_audio_app(std::optional<std::string> app) {
  auto& rec = settings.recording;
  if (app && !app->empty()) {
    rec.sys_audio_app = std::move(app);
    rec.sys_audio_mode = settings::SysAudioMode::App;
    rec.sys_audio = true;
  } else {
    rec.sys_audio_app.reset();
    rec.sys_audio = rec.sys_audio_mode != settings::SysAudioMode::Off;
  }
  write_settings();
}

void AppState::set_sys_audio_mode(settings::SysAudioMode mode) {
  settings.recording.sys_audio_mode = mode;
  settings.recording.sys_audio = mode != settings::SysAudioMode::Off;
  write_settings();
}

void AppState::toggle_camera() {
  if (phase == RecordPhase::Recording || phase == RecordPhase::Paused) return;
  if (permissions.camera == PermissionState::Denied ||
      permissions.camera == PermissionState::NotDetermined)
    return;
  settings.recording.camera = !settings.recording.camera;
  write_settings();
}

void AppState::write_settings() {
  http::apply_proxy(settings.advanced.proxy);
  writer_->save(settings);
}

void AppState::flush_settings() { writer_->wait_idle(); }

}  // namespace vexil_ui::state
