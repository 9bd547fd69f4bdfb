// The stored form of settings.json: one description per record (keys in writer order, defaults of
// missing keys, keys left out while unset) and the codecs of the special values (the locale, the
// lenient camera resolution, the remembered capture area). Included by the settings sources and
// tests only; users of the settings include settings.h.
#pragma once

#include <string>

#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_watermark/json.h"
#include "vexil_core/json/json.h"

namespace vexil_app::settings::json_forms {

namespace json = vexil_core::json;

// "locale": a string; "system" stands for unset. null is no string and fails.
struct LocaleCodec : json::CodecBase {
  static void write(json::Writer& w, const std::optional<std::string>& v);
  static json::Status read(json::TextReader& r, std::optional<std::string>& out);
  static json::Status from_value(const json::Value& v, std::optional<std::string>& out);
};

// "camera_max_resolution": never fails. An object gives "width" (160..7680) and "height"
// (120..4320) when they are non-negative integers (their low 32 bits), else 1920 / 1080; a string
// "4k", "uhd4k", "u_hd4k" (ASCII case ignored) gives 3840 x 2160, "p720" or "720p" 1280 x 720,
// any other value 1920 x 1080. Written as {"width", "height"}.
struct CameraResolutionCodec : json::CodecBase {
  static void write(json::Writer& w, const CameraMaxResolution& v);
  static json::Status read(json::TextReader& r, CameraMaxResolution& out);
  static json::Status from_value(const json::Value& v, CameraMaxResolution& out);
};
CameraMaxResolution camera_resolution_from_value(const json::Value& v);

inline bool read_as_false() { return false; }

}  // namespace vexil_app::settings::json_forms

// The remembered area is the array [x, y, width, height].
template <>
struct vexil_core::json::Codec<vexil_app::settings::CaptureArea> : vexil_core::json::CodecBase {
  using Area = vexil_app::settings::CaptureArea;
  static void write(Writer& w, const Area& a);
  static Status read(TextReader& r, Area& out);
  static Status from_value(const Value& v, Area& out);
};

namespace vexil_app::settings {

constexpr auto json_record(vexil_core::json::Tag<GeneralSettings>) {
  using namespace vexil_core::json;
  using R = GeneralSettings;
  return record<R>(
      "GeneralSettings", required("theme", &R::theme),
      field<json_forms::LocaleCodec>("locale", &R::locale),
      field("show_in_menubar", &R::show_in_menubar), field("open_at_login", &R::open_at_login),
      field("permissions_prompted", &R::permissions_prompted),
      field("hide_dock_icon", &R::hide_dock_icon),
      field("hide_dock_migrated", &R::hide_dock_migrated)
          .skip_if(is_false)
          .default_to(&json_forms::read_as_false),
      field("auto_check_updates", &R::auto_check_updates),
      field("installation_id", &R::installation_id), field("brand_colors", &R::brand_colors));
}

constexpr auto json_record(vexil_core::json::Tag<ProxySettings>) {
  using namespace vexil_core::json;
  using R = ProxySettings;
  return record<R>("ProxySettings", field("kind", &R::kind), field("host", &R::host),
                   field("port", &R::port), field("username", &R::username),
                   field("password", &R::password));
}

constexpr auto json_record(vexil_core::json::Tag<AdvancedSettings>) {
  using namespace vexil_core::json;
  using R = AdvancedSettings;
  return record<R>("AdvancedSettings", field("hw_encode", &R::hw_encode),
                   field("verbose_log", &R::verbose_log),
                   field("recordings_folder", &R::recordings_folder),
                   field("crash_reporting", &R::crash_reporting),
                   field("crash_upload_url", &R::crash_upload_url), field("proxy", &R::proxy),
                   field("unsplash_access_key", &R::unsplash_access_key));
}

constexpr auto json_record(vexil_core::json::Tag<HideMenuBarIcons>) {
  using namespace vexil_core::json;
  using R = HideMenuBarIcons;
  return record<R>(
      "HideMenuBarIcons", field("wifi", &R::wifi), field("bluetooth", &R::bluetooth),
      field("sound", &R::sound), field("clock", &R::clock), field("battery", &R::battery),
      field("focus", &R::focus), field("airdrop", &R::airdrop),
      field("now_playing", &R::now_playing), field("screen_mirroring", &R::screen_mirroring),
      field("display", &R::display), field("keyboard_brightness", &R::keyboard_brightness),
      field("stage_manager", &R::stage_manager), field("accessibility", &R::accessibility),
      field("hearing", &R::hearing), field("user_switcher", &R::user_switcher));
}

constexpr auto json_record(vexil_core::json::Tag<RecordingSettings>) {
  using namespace vexil_core::json;
  using R = RecordingSettings;
  return record<R>(
      "RecordingSettings", field("bar_style", &R::bar_style),
      field("countdown_secs", &R::countdown_secs), field("screen", &R::screen),
      field("sys_audio", &R::sys_audio), field("sys_audio_mode", &R::sys_audio_mode),
      field("sys_audio_app", &R::sys_audio_app), field("mic", &R::mic), field("camera", &R::camera),
      field("pip_corner", &R::pip_corner), field("camera_device", &R::camera_device),
      field("bar_position", &R::bar_position), field("include_menu_bar", &R::include_menu_bar),
      field("hide_system_icons", &R::hide_system_icons),
      field("hide_menu_bar_icons", &R::hide_menu_bar_icons),
      field("hide_desktop_icons", &R::hide_desktop_icons), field("hide_dock", &R::hide_dock),
      field("hide_menu_bar", &R::hide_menu_bar), field("hide_other_apps", &R::hide_other_apps),
      field("hide_vexil", &R::hide_vexil), field("hide_camera_preview", &R::hide_camera_preview),
      field<json_forms::CameraResolutionCodec>("camera_max_resolution", &R::camera_max_resolution),
      field("show_speaker_notes", &R::show_speaker_notes),
      field("speaker_notes", &R::speaker_notes),
      field("capture_keystrokes", &R::capture_keystrokes));
}

constexpr auto json_record(vexil_core::json::Tag<EditingSettings>) {
  using namespace vexil_core::json;
  using R = EditingSettings;
  return record<R>("EditingSettings", field("auto_zoom", &R::auto_zoom),
                   field("zoom_scale", &R::zoom_scale), field("show_cursor", &R::show_cursor),
                   field("smooth_cursor", &R::smooth_cursor),
                   field("click_ripple", &R::click_ripple), field("cursor_scale", &R::cursor_scale),
                   field("show_keystrokes", &R::show_keystrokes));
}

constexpr auto json_record(vexil_core::json::Tag<QuickExportSettings>) {
  using namespace vexil_core::json;
  using R = QuickExportSettings;
  return record<R>("QuickExportSettings", field("format", &R::format), field("fps", &R::fps),
                   field("resolution", &R::resolution), field("compression", &R::compression),
                   field("show_widget_after_record", &R::show_widget_after_record),
                   field("always_save_project", &R::always_save_project));
}

constexpr auto json_record(vexil_core::json::Tag<FixedSizePreset>) {
  using namespace vexil_core::json;
  using R = FixedSizePreset;
  return record<R>("FixedSizePreset", required("id", &R::id), required("name", &R::name),
                   required("width", &R::width), required("height", &R::height),
                   field("x", &R::x).skip_if(is_absent<int32_t>),
                   field("y", &R::y).skip_if(is_absent<int32_t>),
                   field("delay_secs", &R::delay_secs).skip_if(is_absent<float>),
                   field("lock_aspect", &R::lock_aspect));
}

constexpr auto json_record(vexil_core::json::Tag<RegionRecordPrefs>) {
  using namespace vexil_core::json;
  using R = RegionRecordPrefs;
  return record<R>(
      "RegionRecordPrefs", field("fps", &R::fps), field("quality", &R::quality),
      field("delay_secs", &R::delay_secs), field("format", &R::format),
      field("show_cursor", &R::show_cursor), field("show_left_click", &R::show_left_click),
      field("show_right_click", &R::show_right_click), field("show_scroll", &R::show_scroll),
      field("show_keys", &R::show_keys), field("key_filter", &R::key_filter),
      field("progress", &R::progress), field("speed", &R::speed),
      field("last_dir", &R::last_dir).skip_if(is_absent<std::string>));
}

constexpr auto json_record(vexil_core::json::Tag<ShotAnnotateToolPrefs>) {
  using namespace vexil_core::json;
  using R = ShotAnnotateToolPrefs;
  using overlay::OverlayArrowHead, overlay::OverlayHighlightStyle, overlay::OverlayMosaicStyle,
      overlay::OverlayPathKind, overlay::OverlayShape, overlay::OverlayStepStyle,
      overlay::OverlayStrokeStyle, overlay::StepNumberFormat;
  return record<R>(
      "ShotAnnotateToolPrefs", field("color", &R::color).skip_if(is_absent<std::string>),
      field("stroke_px", &R::stroke_px).skip_if(is_absent<float>),
      field("opacity", &R::opacity).skip_if(is_absent<float>),
      field("text_size", &R::text_size).skip_if(is_absent<float>),
      field("text_bold", &R::text_bold).skip_if(is_absent<bool>),
      field("text_bg", &R::text_bg).skip_if(is_absent<bool>),
      field("text_bg_color", &R::text_bg_color).skip_if(is_absent<std::string>),
      field("text_bg_radius_px", &R::text_bg_radius_px).skip_if(is_absent<float>),
      field("font", &R::font).skip_if(is_absent<std::string>),
      field("highlight_style", &R::highlight_style).skip_if(is_absent<OverlayHighlightStyle>),
      field("mosaic_style", &R::mosaic_style).skip_if(is_absent<OverlayMosaicStyle>),
      field("mosaic_cell", &R::mosaic_cell).skip_if(is_absent<float>),
      field("step_style", &R::step_style).skip_if(is_absent<OverlayStepStyle>),
      field("step_size", &R::step_size).skip_if(is_absent<float>),
      field("step_format", &R::step_format).skip_if(is_absent<StepNumberFormat>),
      field("step_text_color", &R::step_text_color).skip_if(is_absent<std::string>),
      field("shape", &R::shape).skip_if(is_absent<OverlayShape>),
      field("fill", &R::fill).skip_if(is_absent<bool>),
      field("round", &R::round).skip_if(is_absent<float>),
      field("arrow_head", &R::arrow_head).skip_if(is_absent<OverlayArrowHead>),
      field("both_ends", &R::both_ends).skip_if(is_absent<bool>),
      field("path_kind", &R::path_kind).skip_if(is_absent<OverlayPathKind>),
      field("stroke_style", &R::stroke_style).skip_if(is_absent<OverlayStrokeStyle>),
      field("polygon_sides", &R::polygon_sides).skip_if(is_absent<uint8_t>),
      field("spotlight_opacity", &R::spotlight_opacity).skip_if(is_absent<float>),
      field("spotlight_blur", &R::spotlight_blur).skip_if(is_absent<float>),
      field("blur_radius", &R::blur_radius).skip_if(is_absent<float>),
      field("magnify", &R::magnify).skip_if(is_absent<float>));
}

constexpr auto json_record(vexil_core::json::Tag<ShotAnnotateMemory>) {
  using namespace vexil_core::json;
  using R = ShotAnnotateMemory;
  using P = ShotAnnotateToolPrefs;
  return record<R>(
      "ShotAnnotateMemory", field("arrow", &R::arrow).skip_if(is_absent<P>),
      field("shape", &R::shape).skip_if(is_absent<P>),
      field("highlighter", &R::highlighter).skip_if(is_absent<P>),
      field("spotlight", &R::spotlight).skip_if(is_absent<P>),
      field("mosaic", &R::mosaic).skip_if(is_absent<P>),
      field("blur", &R::blur).skip_if(is_absent<P>), field("text", &R::text).skip_if(is_absent<P>),
      field("step", &R::step).skip_if(is_absent<P>), field("pen", &R::pen).skip_if(is_absent<P>),
      field("magnifier", &R::magnifier).skip_if(is_absent<P>),
      field("watermark", &R::watermark).skip_if(is_absent<shot_watermark::ShotWatermark>));
}

namespace json_forms {
inline bool memory_is_empty(const ShotAnnotateMemory& m) { return m.is_empty(); }
inline bool is_zero(const uint32_t& n) { return n == 0; }
}  // namespace json_forms

constexpr auto json_record(vexil_core::json::Tag<ScreenshotSettings>) {
  using namespace vexil_core::json;
  using R = ScreenshotSettings;
  return record<R>(
      "ScreenshotSettings", field("save_dir", &R::save_dir),
      field("overlay_enabled", &R::overlay_enabled), field("overlay_corner", &R::overlay_corner),
      field("overlay_auto_close_secs", &R::overlay_auto_close_secs),
      field("include_cursor", &R::include_cursor), field("retina_1x", &R::retina_1x),
      field("clean_desktop", &R::clean_desktop), field("include_vexil", &R::include_vexil),
      field("auto_copy_to_clipboard", &R::auto_copy_to_clipboard),
      field("auto_save_to_file", &R::auto_save_to_file),
      field("history_retention_days", &R::history_retention_days),
      field("annotate_done_action", &R::annotate_done_action),
      field("annotate_export_format", &R::annotate_export_format),
      field("annotate_export_scaled", &R::annotate_export_scaled),
      field("annotate_export_scale_pct", &R::annotate_export_scale_pct),
      field("annotate_export_jpeg_quality", &R::annotate_export_jpeg_quality),
      field("annotate_export_gif_delay_ms", &R::annotate_export_gif_delay_ms),
      field("auto_copy_on_annotate_close", &R::auto_copy_on_annotate_close),
      field("remember_annotate_style", &R::remember_annotate_style),
      field("annotate_style_memory", &R::annotate_style_memory)
          .skip_if(&json_forms::memory_is_empty),
      field("hotkey_takeover", &R::hotkey_takeover),
      field("takeover_prompted", &R::takeover_prompted), field("last_area", &R::last_area),
      field("timed_delay_secs", &R::timed_delay_secs),
      field("picker_dwell_ms", &R::picker_dwell_ms),
      field("dwell_capture_annotate", &R::dwell_capture_annotate),
      field("scroll_horizontal", &R::scroll_horizontal),
      field("translate_target_lang", &R::translate_target_lang).skip_if(is_absent<TranslateLang>),
      field("fixed_size_presets", &R::fixed_size_presets)
          .skip_if(is_empty<std::vector<FixedSizePreset>>),
      field("default_fixed_size_preset_id", &R::default_fixed_size_preset_id)
          .skip_if(is_absent<std::string>),
      field("region_record", &R::region_record),
      field("history_width", &R::history_width).skip_if(&json_forms::is_zero),
      field("history_height", &R::history_height).skip_if(&json_forms::is_zero));
}

constexpr auto json_record(vexil_core::json::Tag<RecordingShortcuts>) {
  using namespace vexil_core::json;
  using R = RecordingShortcuts;
  return record<R>("RecordingShortcuts", field("start", &R::start), field("stop", &R::stop),
                   field("pause", &R::pause), field("cancel", &R::cancel),
                   field("restart", &R::restart), field("hide", &R::hide),
                   field("settings", &R::settings), field("new_recording", &R::new_recording));
}

constexpr auto json_record(vexil_core::json::Tag<EditingShortcuts>) {
  using namespace vexil_core::json;
  using R = EditingShortcuts;
  return record<R>("EditingShortcuts", field("play", &R::play), field("prev_frame", &R::prev_frame),
                   field("next_frame", &R::next_frame), field("split", &R::split),
                   field("split_before", &R::split_before), field("split_after", &R::split_after),
                   field("undo", &R::undo), field("redo", &R::redo), field("fit", &R::fit),
                   field("actual_size", &R::actual_size), field("export", &R::export_),
                   field("palette", &R::palette));
}

constexpr auto json_record(vexil_core::json::Tag<ScreenshotShortcuts>) {
  using namespace vexil_core::json;
  using R = ScreenshotShortcuts;
  return record<R>("ScreenshotShortcuts", field("area", &R::area),
                   field("fullscreen", &R::fullscreen), field("window", &R::window),
                   field("previous", &R::previous), field("scrolling", &R::scrolling),
                   field("ocr", &R::ocr), field("translate", &R::translate),
                   field("dwell_ocr_copy", &R::dwell_ocr_copy), field("dwell_pin", &R::dwell_pin));
}

constexpr auto json_record(vexil_core::json::Tag<ShortcutSettings>) {
  using namespace vexil_core::json;
  using R = ShortcutSettings;
  return record<R>("ShortcutSettings", field("recording", &R::recording),
                   field("editing", &R::editing), field("screenshot", &R::screenshot));
}

constexpr auto json_record(vexil_core::json::Tag<TranscriptionSettings>) {
  using namespace vexil_core::json;
  using R = TranscriptionSettings;
  return record<R>("TranscriptionSettings", field("provider", &R::provider),
                   field("elevenlabs_api_key", &R::elevenlabs_api_key),
                   field("whisper_model", &R::whisper_model), field("whisper_bin", &R::whisper_bin),
                   field("language", &R::language), field("audio_track", &R::audio_track),
                   field("guided_setup_done", &R::guided_setup_done));
}

constexpr auto json_record(vexil_core::json::Tag<AiChatSettings>) {
  using namespace vexil_core::json;
  using R = AiChatSettings;
  return record<R>("AiChatSettings", field("provider", &R::provider), field("api_key", &R::api_key),
                   field("model", &R::model), field("base_url", &R::base_url));
}

constexpr auto json_record(vexil_core::json::Tag<Settings>) {
  using namespace vexil_core::json;
  using R = Settings;
  return record<R>(
      "Settings", field("general", &R::general), field("recording", &R::recording),
      field("editing", &R::editing), field("quick_export", &R::quick_export),
      field("screenshot", &R::screenshot), field("shortcuts", &R::shortcuts),
      field("advanced", &R::advanced), field("transcription", &R::transcription),
      field("ai_chat", &R::ai_chat),
      field("disabled_plugins", &R::disabled_plugins).skip_if(is_empty<std::vector<std::string>>),
      field("last_source", &R::last_source), field("last_display", &R::last_display),
      field("last_window", &R::last_window), field("last_area", &R::last_area),
      field("last_ios_device", &R::last_ios_device), field("last_bundle", &R::last_bundle));
}

}  // namespace vexil_app::settings

// The codec of the whole file (and with it every record above) is compiled once, in json.cpp.
VEXIL_JSON_RECORD_CODEC(vexil_app::settings::Settings);
