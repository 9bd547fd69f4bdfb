// The readers of every section of settings.json: what each accepts and the exact message that
// rejects the whole file.
#include <gtest/gtest.h>

#include <string>

#include "vexil_app/settings/json.h"
#include "vexil_app/settings/settings.h"

namespace vexil_app::settings {
namespace {

Settings read_ok(const std::string& text) {
  auto r = read_settings_json(text);
  EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? *r : Settings{};
}

struct Rejection {
  const char* text;
  const char* message;
};

void expect_rejections(std::initializer_list<Rejection> cases) {
  for (const Rejection& c : cases) {
    auto r = read_settings_json(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().to_string(), c.message) << c.text;
  }
}

TEST(SettingsReaders, General) {
  Settings s = read_ok(R"({"general": {"theme": "dark"}})");
  EXPECT_EQ(s.general.locale, "en-US");
  EXPECT_TRUE(s.general.show_in_menubar);
  EXPECT_TRUE(s.general.hide_dock_icon);
  EXPECT_EQ(read_ok(R"({"general": {"theme": {"light": null}, "hide_dock_migrated": true}})")
                .general.theme,
            ThemeMode::Light);
  EXPECT_EQ(read_ok(R"({"general": ["light"]})").general.theme, ThemeMode::Light);
  s = read_ok(R"({"general": {"theme": "dark", "brand_colors": [], "beta": {"x": [1, 2]}}})");
  EXPECT_TRUE(s.general.brand_colors.empty());
  expect_rejections({
      {R"({"general": {}})", "missing field `theme`"},
      {R"({"general": {"locale": "en-US"}})", "missing field `theme`"},
      {R"({"general": []})", "invalid length 0, expected struct GeneralSettings with 10 elements"},
      {R"({"general": {"theme": "Dark"}})",
       "unknown variant `Dark`, expected one of `dark`, `light`, `system`"},
      {R"({"general": {"theme": "dark", "locale": null}})",
       "invalid type: null, expected a string"},
      {R"({"general": {"theme": "dark", "hide_dock_icon": "true"}})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"general": {"theme": "dark", "open_at_login": 1}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"general": {"theme": "dark", "brand_colors": ["#1C1C1E", 7]}})",
       "invalid type: integer `7`, expected a string"},
      {R"({"general": null})", "invalid type: null, expected struct GeneralSettings"},
  });
}

TEST(SettingsReaders, RecordingAndItsNestedValues) {
  Settings s = read_ok(R"({"recording": {}})");
  EXPECT_EQ(s.recording, RecordingSettings{});
  s = read_ok(R"({"recording": {"bar_position": [10, 20.5], "camera_device": null,
                               "pip_corner": {"top_left": null}, "hide_menu_bar_icons": {"clock": false}}})");
  EXPECT_EQ(s.recording.bar_position, (std::pair<float, float>{10.0f, 20.5f}));
  EXPECT_FALSE(s.recording.camera_device.has_value());
  EXPECT_EQ(s.recording.pip_corner, PipCorner::TopLeft);
  EXPECT_FALSE(s.recording.hide_menu_bar_icons.clock);
  EXPECT_EQ(s.recording.hide_menu_bar_icons.keys_to_hide().size(), 14u);
  EXPECT_EQ(read_ok(R"({"recording": ["labeled"]})").recording.bar_style, RecordBarStyle::Labeled);
  expect_rejections({
      {R"({"recording": {"countdown_secs": 300}})", "invalid value: integer `300`, expected u8"},
      {R"({"recording": {"countdown_secs": 256}})", "invalid value: integer `256`, expected u8"},
      {R"({"recording": {"countdown_secs": 2.5}})",
       "invalid type: floating point `2.5`, expected u8"},
      {R"({"recording": {"bar_position": [10]}})", "invalid length 1, expected a tuple of size 2"},
      {R"({"recording": {"speaker_notes": null}})", "invalid type: null, expected a string"},
      {R"({"recording": {"sys_audio_mode": "some"}})",
       "unknown variant `some`, expected one of `off`, `all_apps`, `app`"},
      {R"({"recording": {"bar_style": {"compact": 1}}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"recording": {"hide_menu_bar_icons": {"clock": 0}}})",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"recording": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24]})",
       "invalid type: integer `0`, expected string or map"},
      {R"({"recording": ["compact", 3, true, false, "off", null, false, false, "bottom_right",
                         null, null, true, false, {}, false, false, false, false, true, false,
                         {}, false, "", true, 1]})",
       "invalid length 25, expected fewer elements in array"},
  });
}

TEST(SettingsReaders, CameraResolutionIsReadLeniently) {
  struct Case {
    const char* value;
    uint32_t width, height;
  } cases[] = {
      {R"({"width": 100, "height": 99999})", 160, 4320},
      {R"({"width": 100, "height": 5000})", 160, 4320},
      {R"({"width": 100000})", 7680, 1080},
      {R"({"width": 1280})", 1280, 1080},
      {R"({"width": -5})", 1920, 1080},
      {R"({"width": -1, "height": 720.0})", 1920, 1080},
      {R"({"width": 4294967396})", 160, 1080},
      {R"({"width": "1280", "other": 1})", 1920, 1080},
      {R"("4K")", 3840, 2160},
      {R"("UHD4K")", 3840, 2160},
      {R"("u_hd4k")", 3840, 2160},
      {R"("720P")", 1280, 720},
      {R"("p720")", 1280, 720},
      {R"("1080p")", 1920, 1080},
      {R"("p1080")", 1920, 1080},
      {R"("original")", 1920, 1080},
      {R"("")", 1920, 1080},
      {"12", 1920, 1080},
      {"720", 1920, 1080},
      {"true", 1920, 1080},
      {"null", 1920, 1080},
      {"[1280, 720]", 1920, 1080},
  };
  for (const Case& c : cases) {
    std::string text = std::string(R"({"recording": {"camera_max_resolution": )") + c.value + "}}";
    Settings s = read_ok(text);
    EXPECT_EQ(s.recording.camera_max_resolution, (CameraMaxResolution{c.width, c.height}))
        << c.value;
  }
  // The text path reads it the same way.
  auto text_path =
      vexil_core::json::from_json<RecordingSettings>(R"({"camera_max_resolution": "4k"})");
  ASSERT_TRUE(text_path.ok());
  EXPECT_EQ(text_path->camera_max_resolution, (CameraMaxResolution{3840, 2160}));
}

TEST(SettingsReaders, EditingAndQuickExport) {
  Settings s = read_ok(
      R"({"editing": {"zoom_scale": 2, "cursor_scale": -3.5}, "quick_export": {"fps": 30, "resolution": {"uhd4k": null}}})");
  EXPECT_EQ(s.editing.zoom_scale, 2.0f);
  EXPECT_EQ(s.editing.cursor_scale, -3.5f);
  EXPECT_EQ(s.quick_export.resolution, ExportResolution::Uhd4k);
  expect_rejections({
      {R"({"editing": {"zoom_scale": "2"}})", "invalid type: string \"2\", expected f32"},
      {R"({"quick_export": {"fps": 30.0}})", "invalid type: floating point `30.0`, expected u32"},
      {R"({"quick_export": {"fps": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"quick_export": {"format": "webm"}})",
       "unknown variant `webm`, expected one of `mp4`, `mov`, `mov_hevc`, `mov_pro_res`, `gif`, "
       "`fcp_xml`"},
      {R"({"quick_export": {"resolution": {"uhd4k": null, "p720": null}}})",
       "invalid value: map, expected map with a single key"},
      {R"({"quick_export": {"compression": null}})", "invalid type: null, expected string or map"},
  });
}

TEST(SettingsReaders, Screenshot) {
  Settings s = read_ok(R"({"screenshot": {}})");
  EXPECT_EQ(s.screenshot, ScreenshotSettings{});
  s = read_ok(R"({"screenshot": {"overlay_auto_close_secs": 0, "annotate_done_action": "save",
                                "translate_target_lang": null, "save_dir": null,
                                "last_area": [10, -20, 300, 200], "what": {"x": []}}})");
  EXPECT_EQ(s.screenshot.overlay_auto_close_secs, 0u);
  EXPECT_EQ(s.screenshot.annotate_done_action, AnnotateDoneAction::Export);
  EXPECT_FALSE(s.screenshot.translate_target_lang.has_value());
  EXPECT_EQ(s.screenshot.last_area, (CaptureArea{10, -20, 300, 200}));
  s = read_ok(R"({"screenshot": ["/shots", false]})");
  EXPECT_EQ(s.screenshot.save_dir, "/shots");
  EXPECT_FALSE(s.screenshot.overlay_enabled);
  EXPECT_EQ(s.screenshot.overlay_corner, ShotOverlayCorner::BottomRight);

  // "zh-TW" is the traditional Chinese target, written back as "zh-hant".
  s = read_ok(R"({"screenshot": {"translate_target_lang": "zh-TW"}})");
  EXPECT_EQ(s.screenshot.translate_target_lang, TranslateLang::ZhHant);
  EXPECT_NE(write_settings_json(s).value().find("\"translate_target_lang\": \"zh-hant\""),
            std::string::npos);
  EXPECT_EQ(read_ok(R"({"screenshot": {"translate_target_lang": "zh-Hant"}})")
                .screenshot.translate_target_lang,
            TranslateLang::ZhHant);

  expect_rejections({
      {R"({"screenshot": {"overlay_auto_close_secs": -1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"screenshot": {"overlay_auto_close_secs": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"screenshot": {"overlay_auto_close_secs": 8.5}})",
       "invalid type: floating point `8.5`, expected u32"},
      {R"({"screenshot": {"annotate_export_jpeg_quality": 256}})",
       "invalid value: integer `256`, expected u8"},
      {R"({"screenshot": {"save_dir": 5}})", "invalid type: integer `5`, expected a string"},
      {R"({"screenshot": {"overlay_corner": null}})", "invalid type: null, expected string or map"},
      {R"({"screenshot": {"annotate_export_format": "bmp"}})",
       "unknown variant `bmp`, expected one of `png`, `webp`, `jpeg`, `gif`"},
      {R"({"screenshot": {"annotate_done_action": "close"}})",
       "unknown variant `close`, expected one of `copy`, `export`, `save`"},
      {R"({"screenshot": {"translate_target_lang": "zh-Hans"}})",
       "unknown variant `zh-Hans`, expected one of `zh`, `zh-CN`, `zh-cn`, `zh-hans`, `en`, "
       "`en-US`, "
       "`en-us`, `ja`, `ko`, `zh-Hant`, `zh-TW`, `zh-hant`, `zh-tw`"},
      {R"({"screenshot": {"last_area": [10, 20, -300, 200]}})",
       "invalid value: integer `-300`, expected u32"},
      {R"({"screenshot": {"last_area": [1, 2, 3]}})",
       "invalid length 3, expected a tuple of size 4"},
      {R"({"screenshot": {"last_area": [1, 2, 3, 4, 5]}})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"screenshot": {"last_area": {"x": 1}}})",
       "invalid type: map, expected a tuple of size 4"},
      {R"({"screenshot": [null, true, "bottom_right", 8, false, false, false, false, true, true, 30,
                          "copy", "png", false, 50, 90, 500, true, true, {}, true, false, null, 3,
                          1000, false, false, null, [], null, {}, 0, 0, 1]})",
       "invalid length 34, expected fewer elements in array"},
      {R"({"screenshot": "x"})", "invalid type: string \"x\", expected struct ScreenshotSettings"},
  });
}

TEST(SettingsReaders, FixedSizePresets) {
  Settings s = read_ok(
      R"({"screenshot": {"fixed_size_presets": [{"id": "a1", "name": "Square", "width": 800, "height": 800}]}})");
  ASSERT_EQ(s.screenshot.fixed_size_presets.size(), 1u);
  EXPECT_EQ(
      s.screenshot.fixed_size_presets[0],
      (FixedSizePreset{"a1", "Square", 800, 800, std::nullopt, std::nullopt, std::nullopt, false}));
  EXPECT_EQ(
      read_ok(R"({"screenshot": {"fixed_size_presets": [["a1", "Square", 800, 800]]}})").screenshot,
      s.screenshot);
  s = read_ok(
      R"({"screenshot": {"fixed_size_presets": [{"id": "", "name": "", "width": 0, "height": 0,
                  "x": -40, "y": null, "delay_secs": 3, "lock_aspect": true}]}})");
  EXPECT_EQ(s.screenshot.fixed_size_presets[0].x, -40);
  EXPECT_FALSE(s.screenshot.fixed_size_presets[0].y.has_value());
  EXPECT_EQ(s.screenshot.fixed_size_presets[0].delay_secs, 3.0f);
  EXPECT_TRUE(read_ok(R"({"screenshot": {"fixed_size_presets": []}})")
                  .screenshot.fixed_size_presets.empty());
  expect_rejections({
      {R"({"screenshot": {"fixed_size_presets": [["a1","Square",800]]}})",
       "invalid length 3, expected struct FixedSizePreset with 8 elements"},
      {R"({"screenshot": {"fixed_size_presets": [{"id": "a1", "width": 800, "height": 800}]}})",
       "missing field `name`"},
      {R"({"screenshot": {"fixed_size_presets": [{"name": "Square", "width": 800, "height": 800}]}})",
       "missing field `id`"},
      {R"({"screenshot": {"fixed_size_presets": [{"id": "a1"}]}})", "missing field `name`"},
      {R"({"screenshot": {"fixed_size_presets": null}})",
       "invalid type: null, expected a sequence"},
      {R"({"screenshot": {"fixed_size_presets": [{"id": "a1", "name": "S", "width": 1, "height": 1, "x": 2147483648}]}})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"screenshot": {"fixed_size_presets": [{"id": "a1", "name": "S", "width": 1, "height": 1, "delay_secs": "3"}]}})",
       "invalid type: string \"3\", expected f32"},
      {R"({"screenshot": {"fixed_size_presets": [{"id": "a1", "name": "S", "width": 800, "height": 800}, 5]}})",
       "invalid type: integer `5`, expected struct FixedSizePreset"},
  });
}

TEST(SettingsReaders, RegionRecordPrefs) {
  Settings s = read_ok(
      R"({"screenshot": {"region_record": {"speed": 2, "last_dir": null, "fps": 60, "delay_secs": 7}}})");
  EXPECT_EQ(s.screenshot.region_record.speed, 2.0f);
  EXPECT_FALSE(s.screenshot.region_record.last_dir.has_value());
  EXPECT_EQ(s.screenshot.region_record.fps, 60u);  // the reader does not snap
  EXPECT_EQ(s.screenshot.region_record.delay_secs, 7u);
  EXPECT_EQ(
      read_ok(R"({"screenshot": {"region_record": {"speed": -1}}})").screenshot.region_record.speed,
      -1.0f);
  expect_rejections({
      {R"({"screenshot": {"region_record": {"fps": 12.0}}})",
       "invalid type: floating point `12.0`, expected u32"},
      {R"({"screenshot": {"region_record": {"quality": 300}}})",
       "invalid value: integer `300`, expected u8"},
      {R"({"screenshot": {"region_record": {"show_keys": null}}})",
       "invalid type: null, expected a boolean"},
      {R"({"screenshot": {"region_record": {"format": "MP4"}}})",
       "unknown variant `MP4`, expected one of `gif`, `webp`, `mp4`"},
      {R"({"screenshot": {"region_record": {"key_filter": null}}})",
       "invalid type: null, expected string or map"},
      {R"({"screenshot": {"region_record": [8, 75, 0, "gif", true, true, true, true, false, "all", false, 1.0, null, 1]}})",
       "invalid length 14, expected fewer elements in array"},
      {R"({"screenshot": {"region_record": 5}})",
       "invalid type: integer `5`, expected struct RegionRecordPrefs"},
  });
}

TEST(SettingsReaders, Shortcuts) {
  Settings s = read_ok(
      R"({"shortcuts": {"screenshot": {"area": "double-cmd", "Area": "x", "translate": ""}}})");
  EXPECT_EQ(s.shortcuts.screenshot.area, "double-cmd");
  EXPECT_EQ(s.shortcuts.screenshot.fullscreen, "shift-cmd-3");
  EXPECT_EQ(s.shortcuts.screenshot.translate, "");
  EXPECT_EQ(s.shortcuts.recording, RecordingShortcuts::default_());
  EXPECT_EQ(s.shortcuts.editing, EditingShortcuts::default_());
  s = read_ok(R"({"shortcuts": {"recording": {"start": "cmd-9"}, "editing": ["enter", "up"]}})");
  EXPECT_EQ(s.shortcuts.recording.start, "cmd-9");
  EXPECT_EQ(s.shortcuts.recording.stop, "cmd-shift-r");
  EXPECT_EQ(s.shortcuts.editing.play, "enter");
  EXPECT_EQ(s.shortcuts.editing.prev_frame, "up");
  EXPECT_EQ(s.shortcuts.editing.next_frame, "right");
  EXPECT_EQ(read_ok(R"({"shortcuts": {"editing": {"Play": "x", "undo": "u", "what": {"a": [1]}}}})")
                .shortcuts.editing.play,
            "space");
  EXPECT_EQ(default_shortcut_palette(), "cmd-shift-p");
  EXPECT_EQ(EditingShortcuts::default_().palette, default_shortcut_palette());
  expect_rejections({
      {R"({"shortcuts": {"editing": {"undo": null}}})", "invalid type: null, expected a string"},
      {R"({"shortcuts": {"recording": {"stop": 5}}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"shortcuts": {"screenshot": null}})",
       "invalid type: null, expected struct ScreenshotShortcuts"},
      {R"({"shortcuts": {"editing": ["a","b","c","d","e","f","g","h","i","j","k","l","m"]}})",
       "invalid length 13, expected fewer elements in array"},
      {R"({"shortcuts": [{}, {}, {}, {}]})", "invalid length 4, expected fewer elements in array"},
      {R"({"shortcuts": 1})", "invalid type: integer `1`, expected struct ShortcutSettings"},
  });
}

TEST(SettingsReaders, AdvancedAndProxy) {
  Settings s =
      read_ok(R"({"advanced": {"proxy": {"kind": "socks5", "host": "127.0.0.1", "port": 1080}}})");
  EXPECT_EQ(s.advanced.proxy, (ProxySettings{ProxyKind::Socks5, "127.0.0.1", 1080, "", ""}));
  EXPECT_EQ(read_ok(R"({"advanced": {"proxy": ["http", "10.0.0.2", 3128]}})").advanced.proxy,
            (ProxySettings{ProxyKind::Http, "10.0.0.2", 3128, "", ""}));
  EXPECT_EQ(read_ok(R"({"advanced": {"proxy": []}})").advanced.proxy, ProxySettings{});
  EXPECT_FALSE(read_ok(R"({"advanced": {"recordings_folder": null}})")
                   .advanced.recordings_folder.has_value());
  expect_rejections({
      {R"({"advanced": {"recordings_folder": 5}})",
       "invalid type: integer `5`, expected path string"},
      {R"({"advanced": {"crash_upload_url": 5}})", "invalid type: integer `5`, expected a string"},
      {R"({"advanced": {"proxy": {"port": 65536}}})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"advanced": {"proxy": {"port": "8080"}}})",
       "invalid type: string \"8080\", expected u16"},
      {R"({"advanced": {"proxy": {"kind": "HTTP"}}})",
       "unknown variant `HTTP`, expected one of `off`, `http`, `socks5`"},
      {R"({"advanced": {"unsplash_access_key": null}})", "invalid type: null, expected a string"},
  });
}

TEST(SettingsReaders, TranscriptionAndAiChat) {
  Settings s = read_ok(
      R"({"ai_chat": {"provider": "open_ai"}, "transcription": {"language": "", "audio_track": {"mix": null}, "whisper_bin": null}})");
  EXPECT_EQ(s.ai_chat, (AiChatSettings{AiProvider::OpenAi, "", "", ""}));
  EXPECT_EQ(s.transcription.language, "");
  EXPECT_EQ(s.transcription.audio_track, TranscriptionAudioTrack::Mix);
  // Written back with all four keys.
  const std::string text = write_settings_json(s).value();
  EXPECT_NE(text.find("\"ai_chat\": {\n    \"provider\": \"open_ai\",\n    \"api_key\": \"\",\n"
                      "    \"model\": \"\",\n    \"base_url\": \"\"\n  }"),
            std::string::npos);
  EXPECT_FALSE(
      read_ok(R"({"transcription": {"language": null}})").transcription.language.has_value());
  expect_rejections({
      {R"({"ai_chat": {"provider": "openai"}})",
       "unknown variant `openai`, expected one of `off`, `open_ai`, `anthropic`"},
      {R"({"transcription": {"provider": "local"}})",
       "unknown variant `local`, expected `elevenlabs` or `whisper`"},
      {R"({"ai_chat": {"api_key": null}})", "invalid type: null, expected a string"},
      {R"({"transcription": {"whisper_model": "large"}})",
       "unknown variant `large`, expected one of `tiny`, `base`, `small`"},
  });
}

TEST(SettingsReaders, TopLevelValues) {
  Settings s = read_ok(R"({"last_source": "ios_device", "last_window": null, "last_area": null,
                           "disabled_plugins": ["x"], "last_bundle": "/b.quorrel"})");
  EXPECT_EQ(s.last_source, RecordSource::IosDevice);
  EXPECT_FALSE(s.last_window.has_value());
  EXPECT_EQ(s.disabled_plugins, std::vector<std::string>{"x"});
  EXPECT_EQ(s.last_bundle, std::filesystem::path("/b.quorrel"));
  expect_rejections({
      {R"({"last_source": "iphone"})",
       "unknown variant `iphone`, expected one of `display`, `window`, `area`, `ios_device`"},
      {R"({"last_window": 12.5})", "invalid type: floating point `12.5`, expected u64"},
      {R"({"last_display": null})", "invalid type: null, expected u32"},
      {R"({"last_area": [10, 20, -300, 200]})", "invalid value: integer `-300`, expected u32"},
      {R"({"last_area": "x"})", "invalid type: string \"x\", expected a tuple of size 4"},
      {R"({"disabled_plugins": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"last_bundle": 1})", "invalid type: integer `1`, expected path string"},
  });
}

TEST(SettingsReaders, SyntaxErrorsCarryTheirPosition) {
  auto r = read_settings_json("{}x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "trailing characters at line 1 column 3");
  EXPECT_FALSE(read_settings_json("").ok());
  EXPECT_FALSE(read_settings_json("\xEF\xBB\xBF{}").ok());
  EXPECT_FALSE(read_settings_json(std::string(129, '[') + std::string(129, ']')).ok());
}

}  // namespace
}  // namespace vexil_app::settings
