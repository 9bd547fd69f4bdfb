#include "vexil_app/testing/settings_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "vexil_core/fs.h"

namespace vexil_app::settings::testing {

namespace stdfs = std::filesystem;

std::string read_text(const stdfs::path& file) {
  return vexil_core::fs::read_file(file).value_or(std::string());
}

void write_text(const stdfs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

unsigned mode_of(const stdfs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

Settings full_settings() {
  Settings s;
  GeneralSettings& g = s.general;
  g.theme = ThemeMode::System;
  g.locale = "zh-CN";
  g.show_in_menubar = false;
  g.open_at_login = true;
  g.permissions_prompted = true;
  g.hide_dock_icon = false;
  g.auto_check_updates = false;
  g.installation_id = "6f1c-\"id\"";
  g.brand_colors = {"#ff0000", "blue", "\t00ff00 "};

  RecordingSettings& r = s.recording;
  r.bar_style = RecordBarStyle::Labeled;
  r.countdown_secs = 255;
  r.screen = false;
  r.sys_audio = true;
  r.sys_audio_mode = SysAudioMode::App;
  r.sys_audio_app = "org.example.Player";
  r.mic = true;
  r.camera = true;
  r.pip_corner = PipCorner::TopLeft;
  r.camera_device = "/dev/video2";
  r.bar_position = std::pair<float, float>{-12.5f, 1e-7f};
  r.include_menu_bar = false;
  r.hide_system_icons = true;
  r.hide_menu_bar_icons.clock = false;
  r.hide_menu_bar_icons.user_switcher = false;
  r.hide_desktop_icons = true;
  r.hide_dock = true;
  r.hide_menu_bar = true;
  r.hide_other_apps = true;
  r.hide_vexil = false;
  r.hide_camera_preview = true;
  r.camera_max_resolution = {3840, 2160};
  r.show_speaker_notes = true;
  r.speaker_notes = "line one\nline two — é";
  r.capture_keystrokes = false;

  s.editing = {false, 2.25f, false, false, false, 0.1f, false};
  s.quick_export = {QuickExportFormat::Gif,    24,    ExportResolution::P720,
                    ExportCompression::WebLow, false, true};

  ScreenshotSettings& sh = s.screenshot;
  sh.save_dir = "/home/u/Shots";
  sh.overlay_enabled = false;
  sh.overlay_corner = ShotOverlayCorner::TopLeft;
  sh.overlay_auto_close_secs = 4294967295u;
  sh.include_cursor = true;
  sh.retina_1x = true;
  sh.clean_desktop = true;
  sh.include_vexil = true;
  sh.auto_copy_to_clipboard = false;
  sh.auto_save_to_file = false;
  sh.history_retention_days = 0;
  sh.annotate_done_action = AnnotateDoneAction::Export;
  sh.annotate_export_format = ShotExportFormat::Jpeg;
  sh.annotate_export_scaled = true;
  sh.annotate_export_scale_pct = 255;
  sh.annotate_export_jpeg_quality = 0;
  sh.annotate_export_gif_delay_ms = 20;
  sh.auto_copy_on_annotate_close = false;
  sh.remember_annotate_style = false;
  sh.hotkey_takeover = false;
  sh.takeover_prompted = true;
  sh.last_area = CaptureArea{-2147483647 - 1, 20, 4294967295u, 200};
  sh.timed_delay_secs = 10;
  sh.picker_dwell_ms = 250;
  sh.dwell_capture_annotate = true;
  sh.scroll_horizontal = true;
  sh.translate_target_lang = TranslateLang::ZhHant;
  sh.fixed_size_presets = {
      FixedSizePreset{"a1", "Square", 800, 800, -40, 2147483647, 2.5f, true},
      FixedSizePreset{"b2", "Wide", 1920, 1080, std::nullopt, std::nullopt, std::nullopt, false},
  };
  sh.default_fixed_size_preset_id = "b2";
  sh.region_record = {24,        255,   10,   RegionRecordFormat::Mp4, false, false,
                      false,     false, true, KeyFilter::Letters,      true,  0.5f,
                      "/tmp/rec"};

  s.shortcuts.recording.start = "shift-cmd-2";
  s.shortcuts.editing.export_ = "";
  s.shortcuts.screenshot.area = "double-cmd";
  s.shortcuts.screenshot.translate = "shift-cmd-t";

  AdvancedSettings& a = s.advanced;
  a.hw_encode = false;
  a.verbose_log = true;
  a.recordings_folder = std::filesystem::path("/home/u/Videos/Recs");
  a.crash_reporting = false;
  a.crash_upload_url = "https://crash.example.org/upload";
  a.proxy = {ProxyKind::Socks5, "::1", 1080, "a b", "p@ss"};
  a.unsplash_access_key = "key-123";

  s.transcription = {
      TranscriptionProvider::Whisper, "el-key", WhisperModel::Small, "/usr/local/bin/whisper", "de",
      TranscriptionAudioTrack::Mix,   true};
  s.ai_chat = {AiProvider::Anthropic, "sk-xyz", "model-a", "https://ai.example.org"};

  s.disabled_plugins = {"alpha", "beta"};
  s.last_source = RecordSource::IosDevice;
  s.last_display = 4294967295u;
  s.last_window = UINT64_MAX;
  s.last_area = CaptureArea{10, -20, 300, 200};
  s.last_ios_device = "00008030-001A";
  s.last_bundle = std::filesystem::path("/home/u/Videos/Glimmet/a.quorrel");
  return s;
}

}  // namespace vexil_app::settings::testing
