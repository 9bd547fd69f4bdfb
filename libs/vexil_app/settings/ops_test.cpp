// The operations the settings sections offer: palette, proxy address, Control Center items, stage
// options, preset management, snapping of area-recording values, export format of a file name
// and the service API address.
#include <gtest/gtest.h>

#include <limits>

#include "vexil_app/config.h"
#include "vexil_app/settings/settings.h"

namespace vexil_app::settings {
namespace {

const std::vector<std::string> kDefaultPalette = {"#EF4444", "#F97316", "#EAB308", "#22C55E",
                                                  "#06B6D4", "#3B82F6", "#A855F7", "#FFFFFF"};

TEST(SettingsOps, AnnotatePaletteKeepsValidBrandColoursInNormalForm) {
  struct Case {
    std::vector<std::string> brand;
    std::vector<std::string> palette;
  } cases[] = {
      {{"#ef4444", "banana", " 22c55e "}, {"#EF4444", "#22C55E"}},
      {{"##abcdef", "\t#0a0B0c\n", "#0a0B0c"}, {"#ABCDEF", "#0A0B0C", "#0A0B0C"}},
      {{"#fff", "#12345g", "#1234567", "", "#"}, kDefaultPalette},
      {{}, kDefaultPalette},
      {{"\xC2\xA0#102030\xE3\x80\x80"}, {"#102030"}},  // Unicode blanks around it
  };
  for (const Case& c : cases) {
    GeneralSettings g;
    g.brand_colors = c.brand;
    EXPECT_EQ(g.annotate_palette(), c.palette);
  }
}

TEST(SettingsOps, ProxyAddress) {
  struct Case {
    ProxySettings proxy;
    std::optional<std::string> uri;
  } cases[] = {
      {{ProxyKind::Http, " host ", 0, "", ""}, "http://host:8080"},
      {{ProxyKind::Socks5, "h", 0, "", ""}, "socks5://h:1080"},
      {{ProxyKind::Http, "h", 3128, "a b", "p@ss"}, "http://a%20b:p%40ss@h:3128"},
      {{ProxyKind::Http, "h", 1, " user ", " pa:ss "}, "http://user:%20pa%3Ass%20@h:1"},
      {{ProxyKind::Http, "h", 1, "   ", "secret"}, "http://h:1"},
      {{ProxyKind::Socks5, "::1", 0, "", ""}, "socks5://[::1]:1080"},
      {{ProxyKind::Http, "[::1]", 8888, "", ""}, "http://[::1]:8888"},
      {{ProxyKind::Http, "h", 1, "é~-._", "/?#"}, "http://%C3%A9~-._:%2F%3F%23@h:1"},
      {{ProxyKind::Off, "host", 80, "u", "p"}, std::nullopt},
      {{ProxyKind::Http, " \t ", 80, "", ""}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.proxy.uri(), c.uri) << c.proxy.host;
}

TEST(SettingsOps, ControlCenterItemsAndStageOptions) {
  HideMenuBarIcons all;
  EXPECT_EQ(all.keys_to_hide(),
            (std::vector<std::string_view>{"WiFi", "Bluetooth", "Sound", "Clock", "Battery",
                                           "FocusModes", "AirDrop", "NowPlaying", "ScreenMirroring",
                                           "Display", "KeyboardBrightness", "StageManager",
                                           "AccessibilityShortcuts", "Hearing", "UserSwitcher"}));
  HideMenuBarIcons none{false, false, false, false, false, false, false, false,
                        false, false, false, false, false, false, false};
  EXPECT_TRUE(none.keys_to_hide().empty());

  RecordingSettings r;
  EXPECT_EQ(r.stage_options(), StageOptions{});
  r.hide_system_icons = true;
  r.hide_menu_bar_icons = none;
  r.hide_menu_bar_icons.clock = true;
  r.hide_menu_bar_icons.battery = true;
  r.hide_dock = true;
  r.hide_other_apps = true;
  StageOptions o = r.stage_options();
  EXPECT_EQ(o.control_center_items, (std::vector<std::string>{"Clock", "Battery"}));
  EXPECT_FALSE(o.hide_desktop_icons);
  EXPECT_TRUE(o.hide_dock);
  EXPECT_FALSE(o.hide_menu_bar);
  EXPECT_TRUE(o.hide_other_apps);
}

TEST(SettingsOps, RegionRecordClampTables) {
  const std::pair<uint32_t, uint32_t> delays[] = {
      {0, 0}, {1, 0},  {2, 3},   {3, 3},   {4, 3},     {5, 5},           {6, 5},
      {7, 5}, {8, 10}, {10, 10}, {11, 10}, {1000, 10}, {4294967295u, 10}};
  for (auto [in, out] : delays) EXPECT_EQ(clamp_region_record_delay(in), out) << in;

  struct Fps {
    uint32_t in;
    bool allow_24;
    uint32_t out;
  } rates[] = {{0, false, 8},          {8, false, 8},   {9, false, 8},   {10, true, 10},
               {11, false, 10},        {12, false, 12}, {13, false, 12}, {14, false, 15},
               {15, true, 15},         {20, true, 24},  {20, false, 15}, {19, true, 15},
               {24, false, 15},        {24, true, 24},  {60, true, 24},  {60, false, 15},
               {4294967295u, true, 24}};
  for (const Fps& f : rates)
    EXPECT_EQ(clamp_region_record_fps_for(f.in, f.allow_24), f.out) << f.in << " " << f.allow_24;
}

TEST(SettingsOps, ExportFormatFromPath) {
  struct Case {
    const char* path;
    std::optional<ShotExportFormat> format;
  } cases[] = {
      {"a.png", ShotExportFormat::Png},
      {"/x/Shot.JPG", ShotExportFormat::Jpeg},
      {"shot.jpeg", ShotExportFormat::Jpeg},
      {"x.WebP", ShotExportFormat::Webp},
      {"archive.tar.gif", ShotExportFormat::Gif},
      {"dir.png/", ShotExportFormat::Png},
      {"a.png/.", ShotExportFormat::Png},
      {"..png", ShotExportFormat::Png},
      {"noext", std::nullopt},
      {".gif", std::nullopt},
      {"a.", std::nullopt},
      {"a.bmp", std::nullopt},
      {"a.p\xffng", std::nullopt},
      {"/", std::nullopt},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shot_export_format_from_path(c.path), c.format) << c.path;
}

FixedSizePreset preset(std::string id, std::string name) {
  return FixedSizePreset{std::move(id), std::move(name), 100,          50,
                         std::nullopt,  std::nullopt,    std::nullopt, false};
}

std::vector<std::string> ids(const ScreenshotSettings& s) {
  std::vector<std::string> out;
  for (const auto& p : s.fixed_size_presets) out.push_back(p.id + ":" + p.name);
  return out;
}

TEST(SettingsOps, FixedSizePresetManagement) {
  ScreenshotSettings s;
  s.upsert_fixed_size_preset(preset("a", "A"));
  s.upsert_fixed_size_preset(preset("b", "B"));
  s.upsert_fixed_size_preset(preset("c", "C"));
  s.upsert_fixed_size_preset(preset("a", "A2"));  // keeps its place
  EXPECT_EQ(ids(s), (std::vector<std::string>{"a:A2", "b:B", "c:C"}));
  s.fixed_size_presets.push_back(preset("b", "B-dup"));

  EXPECT_EQ(s.default_fixed_size_preset(), nullptr);
  s.set_default_fixed_size_preset("b");
  ASSERT_NE(s.default_fixed_size_preset(), nullptr);
  EXPECT_EQ(s.default_fixed_size_preset()->name, "B");  // the first with that id
  s.set_default_fixed_size_preset("zzz");               // unknown: the old default stays
  EXPECT_EQ(s.default_fixed_size_preset_id, "b");
  s.remove_fixed_size_preset("zzz");  // nothing changes
  EXPECT_EQ(ids(s), (std::vector<std::string>{"a:A2", "b:B", "c:C", "b:B-dup"}));
  EXPECT_EQ(s.default_fixed_size_preset_id, "b");
  s.remove_fixed_size_preset("b");  // every "b" goes, and the default with them
  EXPECT_EQ(ids(s), (std::vector<std::string>{"a:A2", "c:C"}));
  EXPECT_FALSE(s.default_fixed_size_preset_id.has_value());
  s.set_default_fixed_size_preset("c");
  s.remove_fixed_size_preset("a");
  EXPECT_EQ(s.default_fixed_size_preset_id, "c");
  s.set_default_fixed_size_preset(std::nullopt);
  EXPECT_FALSE(s.default_fixed_size_preset_id.has_value());
  // A default id that no preset has gives none.
  s.default_fixed_size_preset_id = "gone";
  EXPECT_EQ(s.default_fixed_size_preset(), nullptr);

  // A delay that is not finite is not stored.
  FixedSizePreset timed = preset("t", "T");
  timed.delay_secs = std::numeric_limits<float>::infinity();
  s.upsert_fixed_size_preset(timed);
  EXPECT_FALSE(s.fixed_size_presets.back().delay_secs.has_value());
  timed.delay_secs = 2.5f;
  s.upsert_fixed_size_preset(timed);
  EXPECT_EQ(s.fixed_size_presets.back().delay_secs, 2.5f);
}

TEST(SettingsOps, ServiceApiAddress) {
  const std::string base = "https://" + std::string(config::API_HOST) + "/api/v1";
  EXPECT_EQ(config::api_url("shot/translate/text"), base + "/shot/translate/text");
  EXPECT_EQ(config::api_url("///shot/translate/text"), base + "/shot/translate/text");
  EXPECT_EQ(config::api_url("  /shot/translate/image \n"), base + "/shot/translate/image");
  EXPECT_EQ(config::api_url(""), base);
  EXPECT_EQ(config::api_url("///"), base);
  EXPECT_EQ(config::api_url(" "), base);
}

}  // namespace
}  // namespace vexil_app::settings
