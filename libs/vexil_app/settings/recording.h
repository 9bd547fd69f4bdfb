// The recording, editing and quick-export sections of settings.json, and the description of what
// the desktop stage tidies for a recording or a clean-desktop shot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/settings/enums.h"
#include "vexil_app/settings/general.h"

namespace vexil_app::settings {

// What the desktop stage tidies. Owned by the caller.
struct StageOptions {
  std::vector<std::string> control_center_items;  // as HideMenuBarIcons::keys_to_hide gives them
  bool hide_desktop_icons = false;
  bool hide_dock = false;
  bool hide_menu_bar = false;
  bool hide_other_apps = false;

  friend bool operator==(const StageOptions&, const StageOptions&) = default;
};

// The largest camera frame to capture. Stored as {"width", "height"}; read leniently (any value
// reads, unknown forms as 1920 x 1080).
struct CameraMaxResolution {
  uint32_t width = 1920;
  uint32_t height = 1080;

  friend bool operator==(const CameraMaxResolution&, const CameraMaxResolution&) = default;
};

// "recording".
struct RecordingSettings {
  RecordBarStyle bar_style = RecordBarStyle::Compact;
  uint8_t countdown_secs = 3;
  bool screen = true;
  bool sys_audio = false;  // kept equal to sys_audio_mode != Off by the load repair
  SysAudioMode sys_audio_mode = SysAudioMode::Off;
  std::optional<std::string> sys_audio_app;
  bool mic = false;
  bool camera = false;
  PipCorner pip_corner = PipCorner::BottomRight;
  std::optional<std::string> camera_device;
  std::optional<std::pair<float, float>> bar_position;  // where the user left the record bar
  bool include_menu_bar = true;
  bool hide_system_icons = false;
  HideMenuBarIcons hide_menu_bar_icons;
  bool hide_desktop_icons = false;
  bool hide_dock = false;
  bool hide_menu_bar = false;
  bool hide_other_apps = false;
  bool hide_vexil = true;
  bool hide_camera_preview = false;
  CameraMaxResolution camera_max_resolution;
  bool show_speaker_notes = false;
  std::string speaker_notes;
  bool capture_keystrokes = true;

  // What to tidy: the Control Center items only while hide_system_icons is on, and the four
  // flags of the same names.
  StageOptions stage_options() const;

  friend bool operator==(const RecordingSettings&, const RecordingSettings&) = default;
};

// "editing": presentation defaults of new recording projects.
struct EditingSettings {
  bool auto_zoom = true;
  float zoom_scale = 1.5f;
  bool show_cursor = true;
  bool smooth_cursor = true;
  bool click_ripple = true;
  float cursor_scale = 1.5f;
  bool show_keystrokes = true;

  friend bool operator==(const EditingSettings&, const EditingSettings&) = default;
};

// "quick_export".
struct QuickExportSettings {
  QuickExportFormat format = QuickExportFormat::Mp4;
  uint32_t fps = 60;  // snapped on load to the rates of the format
  ExportResolution resolution = ExportResolution::Original;
  ExportCompression compression = ExportCompression::Social;
  bool show_widget_after_record = true;
  bool always_save_project = false;

  friend bool operator==(const QuickExportSettings&, const QuickExportSettings&) = default;
};

// The quick-export rate allowed for `format` nearest to `fps`: 10, 12, 15, 20 or 24 for gif (30
// and more give 15), 30 or 60 otherwise; the smaller of two equally near rates wins.
uint32_t snap_quick_export_fps(QuickExportFormat format, uint32_t fps);

}  // namespace vexil_app::settings
