// The screenshot section of settings.json: where shots go, what follows a capture, the annotation
// editor's export choices and remembered styles, timings, the translation target, fixed-size
// presets and the preferences of area recordings; with the preset operations, the snapping of
// area-recording values and the export format of a file name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/settings/annotate.h"
#include "vexil_app/settings/enums.h"

namespace vexil_app::settings {

// A remembered capture area in global points (stored as [x, y, width, height]).
struct CaptureArea {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;

  friend bool operator==(const CaptureArea&, const CaptureArea&) = default;
};

// One element of "fixed_size_presets". id, name, width and height are required in the file.
struct FixedSizePreset {
  std::string id;
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  std::optional<float> delay_secs;
  bool lock_aspect = false;

  friend bool operator==(const FixedSizePreset&, const FixedSizePreset&) = default;
};

// "region_record": preferences of area recordings made from the area picker.
struct RegionRecordPrefs {
  uint32_t fps = 8;
  uint8_t quality = 75;
  uint32_t delay_secs = 0;
  RegionRecordFormat format = RegionRecordFormat::Gif;
  bool show_cursor = true;
  bool show_left_click = true;
  bool show_right_click = true;
  bool show_scroll = true;
  bool show_keys = false;
  KeyFilter key_filter = KeyFilter::All;
  bool progress = false;
  float speed = 1.0f;
  std::optional<std::string> last_dir;

  friend bool operator==(const RegionRecordPrefs&, const RegionRecordPrefs&) = default;
};

// "screenshot".
struct ScreenshotSettings {
  std::optional<std::string> save_dir;
  bool overlay_enabled = true;
  ShotOverlayCorner overlay_corner = ShotOverlayCorner::BottomRight;
  uint32_t overlay_auto_close_secs = 8;
  bool include_cursor = false;
  bool retina_1x = false;
  bool clean_desktop = false;
  bool include_vexil = false;
  bool auto_copy_to_clipboard = true;
  bool auto_save_to_file = true;
  uint32_t history_retention_days = 30;
  // The History window's size when it was last closed; 0 × 0 before it ever was.
  uint32_t history_width = 0;
  uint32_t history_height = 0;
  AnnotateDoneAction annotate_done_action = AnnotateDoneAction::Copy;
  ShotExportFormat annotate_export_format = ShotExportFormat::Png;
  bool annotate_export_scaled = false;
  uint8_t annotate_export_scale_pct = 50;
  uint8_t annotate_export_jpeg_quality = 90;
  uint32_t annotate_export_gif_delay_ms = 500;
  bool auto_copy_on_annotate_close = true;
  bool remember_annotate_style = true;
  ShotAnnotateMemory annotate_style_memory;  // left out of the file while empty
  bool hotkey_takeover = true;
  bool takeover_prompted = false;
  std::optional<CaptureArea> last_area;
  uint32_t timed_delay_secs = 3;
  uint32_t picker_dwell_ms = 1000;
  bool dwell_capture_annotate = false;
  bool scroll_horizontal = false;
  std::optional<TranslateLang> translate_target_lang;
  std::vector<FixedSizePreset> fixed_size_presets;
  std::optional<std::string> default_fixed_size_preset_id;
  RegionRecordPrefs region_record;

  // `save_dir` trimmed when that is set and not blank, else the XDG pictures folder joined with
  // "Glimmet". Does not create the folder.
  std::filesystem::path screenshot_dir() const;

  // Replaces the first preset with the same id in place, or appends. A delay that is not finite
  // is dropped.
  void upsert_fixed_size_preset(FixedSizePreset preset);
  // Removes every preset with this id; clears the default when it names this id.
  void remove_fixed_size_preset(std::string_view id);
  // The first preset whose id is the default id; none when unset or when no preset has it.
  const FixedSizePreset* default_fixed_size_preset() const;
  // Unset clears the default; an id becomes the default only when a preset has it.
  void set_default_fixed_size_preset(std::optional<std::string> id);

  friend bool operator==(const ScreenshotSettings&, const ScreenshotSettings&) = default;
};

// The one of 0, 3, 5 and 10 seconds nearest to `seconds` (the smaller of two equally near).
uint32_t clamp_region_record_delay(uint32_t seconds);
// The one of 8, 10, 12, 15 (and 24 when allowed) nearest to `fps` (the smaller of two equally
// near).
uint32_t clamp_region_record_fps_for(uint32_t fps, bool allow_24);

// The export format named by the extension of the last component of `path` (png, webp, jpeg or
// jpg, gif; ASCII case ignored); none for no extension or any other.
std::optional<ShotExportFormat> shot_export_format_from_path(const std::filesystem::path& path);

}  // namespace vexil_app::settings
