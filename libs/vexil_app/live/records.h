// The records that pass between a running recording's thread and the handle the program holds:
// what to record (LiveConfig), the control commands (LiveCommand), the statistics the thread keeps
// current (LiveTelemetry), the small camera picture for display (CameraPreview) and the summary
// of a finished recording (LiveSummary).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vexil_app/settings/recording.h"
#include "vexil_capture/error.h"
#include "vexil_capture/target.h"

namespace vexil_app::live {

// One recording, moved into its thread at start.
struct LiveConfig {
  std::filesystem::path bundle;          // the bundle folder to create and fill
  settings::StageOptions stage;          // what to tidy on the desktop
  std::optional<std::string> audio_app;  // the application whose sound system audio keeps
  vexil_capture::CaptureTarget target = vexil_capture::CaptureTarget::Display{};
  // Planned length; only the disk-space estimate uses it (a few minutes when absent).
  std::optional<std::chrono::milliseconds> max_duration;
  // The expected size of the screen frames; the disk-space estimate uses it.
  std::pair<uint32_t, uint32_t> video_size{1920, 1080};
  uint32_t camera_index = 0;                                  // position in the camera list
  std::pair<uint32_t, uint32_t> camera_max_size{1920, 1080};  // each side raised to at least 2
  bool mic = false;                                           // "audio_mic.wav"
  bool system_audio = false;       // "audio_sys.wav" (ignored for an iOS device)
  bool screen = true;              // "screen.mov" (an iOS device's video is always recorded)
  bool camera = false;             // "camera.mov"
  bool record_keystrokes = false;  // key presses as events; moves and clicks always
  bool include_menu_bar = false;   // passed to the screen capturer
  bool filter_by_windows = false;  // passed to the screen capturer
  // The bundle exists and is recorded into again: a failed start clears its media and keeps
  // its title instead of deleting the folder.
  bool keep_title = false;
};

// Messages from the owner to the thread.
struct LiveCommand {
  struct Pause {};
  struct Resume {};
  struct Stop {};
  struct SetCameraEnabled {
    bool enabled = true;
  };
  std::variant<Pause, Resume, Stop, SetCameraEnabled> value;
};

// Written by the thread, copied out by the handle, behind one mutex. The default record is what a
// fresh session holds.
struct LiveTelemetry {
  std::optional<std::string> input_warning;  // the input monitor's warning, at "ready"
  std::optional<std::string> warning;        // "camera did not open: {}"
  // The first failure that ends the recording.
  std::optional<vexil_capture::CaptureError> fatal_error;
  uint64_t recorded_ms = 0;     // session time minus pauses
  uint64_t bundle_bytes = 0;    // size of everything under the bundle folder
  uint64_t events = 0;          // input events accepted by the event database
  uint64_t screen_frames = 0;   // frames written to "screen.mov"
  uint64_t dropped_frames = 0;  // screen frames the busy writer could not take
  float screen_fps = 0;
  // The screen rate in use when it was lowered below the configured one to keep up.
  std::optional<uint32_t> lowered_fps;
  uint32_t configured_fps = 0;  // the screen rate asked for (0 without a screen track)
  bool camera_failed = false;   // the camera was asked for but did not start
  // Why the computer's sound, asked for, is not recorded while the other tracks are.
  std::optional<std::string> system_audio_error;
  bool finished = false;  // the manifest has been written

  friend bool operator==(const LiveTelemetry&, const LiveTelemetry&) = default;
};

// A recent camera frame for display: BGRA, at most 320 pixels on its longer side.
struct CameraPreview {
  std::vector<uint8_t> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
};

// What a finished session returns.
struct LiveSummary {
  std::filesystem::path bundle;
  std::chrono::milliseconds duration{0};  // recorded time, pauses excluded
  uint64_t bundle_bytes = 0;
  uint64_t events = 0;
  uint64_t screen_frames = 0;   // 0 without "screen.mov"
  uint64_t camera_frames = 0;   // 0 without "camera.mov"
  uint64_t dropped_frames = 0;  // screen frames the busy writer could not take
  // The write failure that ended the take early (DiskFull when the disk filled up); what was
  // written before it is kept.
  std::optional<vexil_capture::CaptureError> ended_by;
  // Why the computer's sound, asked for, was left out of the take.
  std::optional<std::string> system_audio_error;
};

}  // namespace vexil_app::live
