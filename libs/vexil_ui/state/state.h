// The application state: one QObject that owns the running copy of the settings and the runtime
// state that outlives single windows (recording phase, permissions, free-space and microphone
// warnings, the interrupted recording found at start, the global hotkeys). It lives on the main
// thread; blocking work runs elsewhere and comes back through queued calls. The application
// context (vexil_ui/app_context.h) owns it and hands it down by reference.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/settings/settings.h"
#include "vexil_capture/permissions.h"
#include "vexil_core/result.h"
#include "vexil_ui/state/flow_state.h"
#include "vexil_ui/state/recording_fields.h"
#include "vexil_ui/state/window_handles.h"

namespace vexil_app::shot_delivery {
struct ShotImage;
}

namespace vexil_ui::x11 {
class GlobalHotkeys;
}

namespace vexil_ui::state {

class SettingsWriter;

using vexil_capture::permissions::PermissionState;
// Screen recording, microphone, camera, input monitoring.
using PermissionSnapshot = vexil_capture::permissions::PermissionStatus;

// "Granted", "Denied", "NotDetermined".
const char* permission_state_name(PermissionState state);

enum class RecordPhase : uint8_t { Idle, Countdown, Starting, Recording, Paused, Saving };
// "Idle", "Countdown", "Starting", "Recording", "Paused", "Saving".
const char* phase_name(RecordPhase phase);

// Which of our windows captures may see, as the main thread last set it
// (windows/shared/exclusion.h decides and reads it). Atomic: a capture's own thread reads it.
// Release stores, acquire loads.
struct CaptureSharing {
  // A recording is in an active phase (Countdown to Saving): the capture-UI windows may be seen.
  std::atomic<bool> recording_active{false};
  // The bar window (and the record bar, the area guide, small untitled panels) may be seen.
  std::atomic<bool> bar_shareable{false};
  // Screenshots may include the program's own windows (the copy of screenshot.include_vexil).
  std::atomic<bool> include_own_windows{false};
  // X window id of the window most recently styled as a bar; below 1: none yet.
  std::atomic<int64_t> bar_window{0};
};

// "0 B", "1023 B", "1.5 KB", "1024.0 KB", "3.2 MB", "1.0 GB": powers of 1024, one decimal.
std::string format_bytes(uint64_t bytes);

// Bytes a second of a full recording: the screen (7,500,000) plus 32,000 for each audio track.
uint64_t recording_bytes_per_second(bool sys_audio, bool mic);

struct DiskWarning {
  std::string free_text;  // format_bytes of the free space
  uint64_t minutes = 0;   // estimated minutes of recording left
  bool critical = false;  // critical, else low

  // "error-disk-critical" or "error-disk-low" with `free` and `minutes`.
  std::string message() const;
  friend bool operator==(const DiskWarning&, const DiskWarning&) = default;
};

// Critical below 300 MiB or one minute of recording, low below 1 GiB or five minutes.
std::optional<DiskWarning> disk_warning_for(uint64_t free_bytes, uint64_t bytes_per_second);

// A recording whose bundle still carries its lock marker.
struct IncompleteRecording {
  std::filesystem::path bundle_path;
  std::string title;
  std::optional<uint64_t> duration_ms;
  uint64_t size_bytes = 0;
};

// What the state asks of the system; tests replace any of them.
struct StateServices {
  std::function<PermissionSnapshot()> probe_fast;
  std::function<PermissionSnapshot()> probe_full;  // may block: runs on a worker thread
  std::function<vexil_core::Result<uint64_t, std::string>(const std::filesystem::path&)>
      free_disk_space;
  std::function<bool()> default_mic_is_bluetooth;
  // The interrupted recordings of a recordings folder, sorted. The session store answers this
  // later; until then there are none.
  std::function<std::vector<IncompleteRecording>(const std::filesystem::path&)>
      find_incomplete_recordings;
  // Runs on the settings writer's thread.
  std::function<vexil_core::Result<void, vexil_app::settings::SettingsIoError>(
      const vexil_app::settings::Settings&)>
      save_settings;
  // Whether a recording can hide other applications' windows (a window manager runs); unset
  // answers no.
  std::function<bool()> can_hide_other_apps;

  static StateServices system();
};

// The window handles are fields of the state (`WindowHandles`); the window functions change them
// without a notification. `FlowState` holds the fields of the capture flow.
class AppState : public QObject, public WindowHandles, public FlowState, public RecordingFields {
  Q_OBJECT

 public:
  // Loads the settings, sets the catalogues' language, switches the microphone and camera off,
  // probes the permissions, computes the warnings and looks for an interrupted recording,
  // logging "state: …" after each stage.
  explicit AppState(StateServices services = StateServices::system(), QObject* parent = nullptr);
  ~AppState() override;

  vexil_app::settings::Settings settings;
  RecordPhase phase = RecordPhase::Idle;
  PermissionSnapshot permissions;
  bool full_probe_running = false;
  std::optional<DiskWarning> disk_warning;
  bool bluetooth_mic_warning = false;
  std::optional<IncompleteRecording> incomplete;
  std::optional<std::string> last_error;
  // The shot of the text window (the translated picture once one came back).
  std::shared_ptr<const vexil_app::shot_delivery::ShotImage> ocr_shot;
  bool bars_hidden = false;
  // The tracks of the running session (the estimate follows them while recording).
  bool live_sys_audio = false;
  bool live_mic = false;
  // The take's rate was lowered to keep up and the user was told (once a take).
  bool rate_lowered_told = false;
  // What captures may see of our windows.
  CaptureSharing sharing;
  // The global hotkeys, while they are to work.
  std::unique_ptr<x11::GlobalHotkeys> hotkeys;

  // A fast probe; observers hear of a change. Without screen recording a full probe runs on a
  // worker thread, one at a time.
  void refresh_permissions();
  // Recomputes the disk and microphone warnings; answers the microphone warning.
  bool refresh_preflight_warnings();
  uint64_t estimated_minutes() const;
  // The system answers the state was made with (the settings window measures disk space with
  // them off the main thread).
  const StateServices& services() const { return services_; }
  void scan_incomplete_recordings();
  // Free bytes of the recordings folder's volume (0 when unanswered).
  uint64_t recording_free_bytes() const { return free_bytes(); }

  // Setters of the settings copy: each changes it and writes it (no notification).
  void set_bar_style(vexil_app::settings::RecordBarStyle style);
  void set_camera_device(std::optional<std::string> device);
  void set_sys_audio_app(std::optional<std::string> app);
  void set_sys_audio_mode(vexil_app::settings::SysAudioMode mode);
  void toggle_camera();

  // Re-applies the proxy, then queues a save of the copy on the serial writer.
  void write_settings();
  // Waits until queued saves are written (tests, and the end of the process).
  void flush_settings();

  void notify() { emit changed(); }

 signals:
  void changed();
  // The screenshot history on disk changed (a shot saved or rewritten): open lists reload.
  void shots_changed();

 private:
  uint64_t free_bytes() const;

  StateServices services_;
  std::unique_ptr<SettingsWriter> writer_;
  uint64_t after_apply_hook_ = 0;
};

}  // namespace vexil_ui::state
