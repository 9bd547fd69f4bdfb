// Property: any settings record the program can hold, extreme and non-finite values pushed
// through the public operations included, is written as a document that reads back and writes
// again to the same text.
#include <gtest/gtest.h>

#include <string>

#include "vexil_app/settings/settings.h"
#include "vexil_core/testing/random_gen.h"

namespace vexil_app::settings {
namespace {

using overlay::OverlayColor;
using overlay::OverlayLayer;
using overlay::OverlayMode;

using Gen = vexil_core::testing::RandomGen;

OverlayLayer random_layer(Gen& g, OverlayMode mode) {
  OverlayLayer layer = OverlayLayer::for_mode(mode);
  layer.color = OverlayColor{static_cast<uint32_t>(g.u64() % 0x1800000)};
  layer.opacity = g.any_float();
  layer.stroke_px = g.any_float();
  layer.size = g.any_float();
  layer.round = g.any_float();
  layer.polygon_sides = g.integer<uint8_t>();
  layer.shape = g.pick<overlay::OverlayShape>(6);
  layer.stroke_style = g.pick<overlay::OverlayStrokeStyle>(7);
  layer.dashed = g.coin();
  layer.arrow_head = g.pick<overlay::OverlayArrowHead>(8);
  layer.both_ends = g.coin();
  layer.path_kind = g.pick<overlay::OverlayPathKind>(2);
  if (g.coin()) {
    overlay::OverlayContent& c = layer.content_mut();
    if (g.coin()) c.text_size = g.any_float();
    c.text_bold = g.coin();
    if (g.coin()) c.text_bg_color = OverlayColor{static_cast<uint32_t>(g.u64() % 0x1800000)};
    if (g.coin()) c.text_color = OverlayColor{static_cast<uint32_t>(g.u64() % 0x1800000)};
    if (g.coin()) c.text_bg_radius_px = g.any_float();
    c.font = g.text();
    c.mosaic_style = g.pick<overlay::OverlayMosaicStyle>(8);
    c.mosaic_cell = g.any_float();
    c.highlight_style = g.pick<overlay::OverlayHighlightStyle>(5);
    c.step_style = g.pick<overlay::OverlayStepStyle>(4);
    if (g.coin()) c.blur_radius = g.any_float();
    if (g.coin()) c.magnify = g.any_float();
  }
  return layer;
}

Settings random_settings(Gen& g) {
  Settings s;
  GeneralSettings& ge = s.general;
  ge.theme = g.pick<ThemeMode>(3);
  ge.locale = g.coin(4) ? std::nullopt : std::optional<std::string>(g.text());
  if (ge.locale == "system") ge.locale.reset();  // the stored form of unset
  ge.show_in_menubar = g.coin();
  ge.open_at_login = g.coin();
  ge.permissions_prompted = g.coin();
  ge.hide_dock_icon = g.coin();
  ge.auto_check_updates = g.coin();
  ge.installation_id = g.text();
  ge.brand_colors = g.texts();

  RecordingSettings& r = s.recording;
  r.bar_style = g.pick<RecordBarStyle>(2);
  r.countdown_secs = g.integer<uint8_t>();
  r.screen = g.coin();
  r.sys_audio_mode = g.pick<SysAudioMode>(3);
  r.sys_audio = r.sys_audio_mode != SysAudioMode::Off;  // as every load leaves it
  r.sys_audio_app = g.maybe_text();
  r.mic = g.coin();
  r.camera = g.coin();
  r.pip_corner = g.pick<PipCorner>(4);
  r.camera_device = g.maybe_text();
  if (g.coin()) r.bar_position = std::pair<float, float>{g.any_float(), g.any_float()};
  r.include_menu_bar = g.coin();
  r.hide_system_icons = g.coin();
  for (bool* flag : {&r.hide_menu_bar_icons.wifi, &r.hide_menu_bar_icons.clock,
                     &r.hide_menu_bar_icons.user_switcher, &r.hide_menu_bar_icons.hearing})
    *flag = g.coin();
  r.hide_desktop_icons = g.coin();
  r.hide_dock = g.coin();
  r.hide_vexil = g.coin();
  r.camera_max_resolution = {160 + static_cast<uint32_t>(g.below(7521)),
                             120 + static_cast<uint32_t>(g.below(4201))};
  r.speaker_notes = g.text();
  r.capture_keystrokes = g.coin();

  s.editing.auto_zoom = g.coin();
  s.editing.zoom_scale = g.any_float();
  s.editing.cursor_scale = g.any_float();
  s.quick_export.format = g.pick<QuickExportFormat>(6);
  s.quick_export.fps = snap_quick_export_fps(s.quick_export.format, g.integer<uint32_t>());
  s.quick_export.resolution = g.pick<ExportResolution>(4);
  s.quick_export.compression = g.pick<ExportCompression>(4);

  ScreenshotSettings& sh = s.screenshot;
  sh.save_dir = g.maybe_text();
  sh.overlay_corner = g.pick<ShotOverlayCorner>(4);
  sh.overlay_auto_close_secs = g.integer<uint32_t>();
  sh.history_retention_days = g.integer<uint32_t>();
  sh.history_width = g.integer<uint32_t>();
  sh.history_height = g.integer<uint32_t>();
  sh.annotate_done_action = g.pick<AnnotateDoneAction>(2);
  sh.annotate_export_format = g.pick<ShotExportFormat>(4);
  sh.annotate_export_scale_pct = g.integer<uint8_t>();
  sh.annotate_export_jpeg_quality = g.integer<uint8_t>();
  sh.annotate_export_gif_delay_ms = g.integer<uint32_t>();
  if (g.coin())
    sh.last_area = CaptureArea{g.integer<int32_t>(), g.integer<int32_t>(), g.integer<uint32_t>(),
                               g.integer<uint32_t>()};
  sh.picker_dwell_ms = g.integer<uint32_t>();
  if (g.coin()) sh.translate_target_lang = g.pick<TranslateLang>(5);
  for (uint64_t i = g.below(4); i > 0; --i) {
    FixedSizePreset p{g.text(),     g.text(),     g.integer<uint32_t>(), g.integer<uint32_t>(),
                      std::nullopt, std::nullopt, std::nullopt,          g.coin()};
    if (g.coin()) p.x = g.integer<int32_t>();
    if (g.coin()) p.y = g.integer<int32_t>();
    if (g.coin()) p.delay_secs = g.any_float();
    sh.upsert_fixed_size_preset(std::move(p));
  }
  if (!sh.fixed_size_presets.empty() && g.coin())
    sh.set_default_fixed_size_preset(
        sh.fixed_size_presets[g.below(sh.fixed_size_presets.size())].id);
  sh.region_record.fps = clamp_region_record_fps_for(g.integer<uint32_t>(), g.coin());
  sh.region_record.delay_secs = clamp_region_record_delay(g.integer<uint32_t>());
  sh.region_record.quality = g.integer<uint8_t>();
  sh.region_record.format = g.pick<RegionRecordFormat>(3);
  sh.region_record.key_filter = g.pick<KeyFilter>(3);
  sh.region_record.speed = g.any_float();
  sh.region_record.last_dir = g.maybe_text();

  // Tool styles through the public operations, from layers that may hold any number.
  static const std::pair<const char*, OverlayMode> kTools[] = {
      {"arrow", OverlayMode::arrow},
      {"shape", OverlayMode::box},
      {"highlighter", OverlayMode::highlighter},
      {"spotlight", OverlayMode::highlight},
      {"mosaic", OverlayMode::mosaic},
      {"blur", OverlayMode::blur},
      {"text", OverlayMode::text},
      {"step", OverlayMode::step},
      {"pen", OverlayMode::pen},
      {"magnifier", OverlayMode::magnifier}};
  ShotAnnotateMemory& memory = sh.annotate_style_memory;
  for (const auto& [tool, mode] : kTools) {
    if (!g.coin(3)) continue;
    ShotAnnotateToolPrefs prefs = ShotAnnotateToolPrefs::from_layer(mode, random_layer(g, mode));
    if (g.coin()) prefs.stroke_px = g.any_float();
    if (g.coin()) prefs.step_format = g.pick<overlay::StepNumberFormat>(5);
    memory.set(tool, std::move(prefs));
  }
  if (g.coin(3)) {
    shot_watermark::ShotWatermark w;
    w.text = g.text();
    w.anchor = g.pick<shot_watermark::WatermarkAnchor>(5);
    w.opacity = g.any_float();
    w.size = g.any_float();
    w.spacing = g.any_float();
    w.angle = g.any_float();
    w.font = g.text();
    w.color = g.text();
    w.bold = g.coin();
    w.digital = g.coin();
    memory.watermark = w;
  }

  s.shortcuts.recording.start = g.text();
  s.shortcuts.recording.pause = g.coin() ? "ctrl-shift-p" : g.text() + "x";
  s.shortcuts.editing.export_ = g.text();
  s.shortcuts.screenshot.translate = g.text();

  AdvancedSettings& a = s.advanced;
  a.hw_encode = g.coin();
  if (g.coin()) a.recordings_folder = std::filesystem::path("/rec/" + std::to_string(g.u64()));
  a.crash_upload_url = g.maybe_text();
  a.proxy = {g.pick<ProxyKind>(3), g.text(), g.integer<uint16_t>(), g.text(), g.text()};
  a.unsplash_access_key = g.text();
  s.transcription = {g.pick<TranscriptionProvider>(2),
                     g.text(),
                     g.pick<WhisperModel>(3),
                     g.maybe_text(),
                     g.maybe_text(),
                     g.pick<TranscriptionAudioTrack>(3),
                     g.coin()};
  s.ai_chat = {g.pick<AiProvider>(3), g.text(), g.text(), g.text()};

  s.disabled_plugins = g.texts();
  s.last_source = g.pick<RecordSource>(4);
  s.last_display = g.integer<uint32_t>();
  if (g.coin()) s.last_window = g.integer<uint64_t>();
  if (g.coin())
    s.last_area = CaptureArea{g.integer<int32_t>(), g.integer<int32_t>(), g.integer<uint32_t>(),
                              g.integer<uint32_t>()};
  s.last_ios_device = g.maybe_text();
  if (g.coin()) s.last_bundle = std::filesystem::path("/b/" + std::to_string(g.u64()) + ".quorrel");
  return s;
}

TEST(SettingsProperty, EveryRecordWritesReadsAndWritesTheSameText) {
  Gen g(0x5E771465);
  for (int i = 0; i < 10000; ++i) {
    g.lossless = i % 2 == 0;
    const Settings s = random_settings(g);
    auto first = write_settings_json(s);
    ASSERT_TRUE(first.ok()) << "record " << i << ": " << first.error();
    auto back = read_settings_json(*first);
    ASSERT_TRUE(back.ok()) << "record " << i << ": " << back.error().to_string() << "\n" << *first;
    auto second = write_settings_json(*back);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(*second, *first) << "record " << i;
    // A record of finite values and valid texts is stored without loss.
    if (g.lossless) {
      ASSERT_TRUE(*back == s) << "record " << i << " reads back changed:\n" << *first;
    }
  }
}

}  // namespace
}  // namespace vexil_app::settings
