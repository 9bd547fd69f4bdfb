#include "vexil_ui/windows/app/settings/model.h"

#include <gtest/gtest.h>

namespace vexil_ui::windows::app::settings {
namespace {

TEST(SettingsModel, TabNamesMapToPages) {
  struct Case {
    std::string_view name;
    std::optional<SettingsPage> page;
  } cases[] = {
      {" Quick-Export ", SettingsPage::Export},
      {"QUICKACCESS", SettingsPage::Export},
      {"quickexport", SettingsPage::Export},
      {"transcript", SettingsPage::Transcription},
      {"Screenshots", SettingsPage::Screenshot},
      {"annotate", SettingsPage::Editing},
      {"\tgeneral\n", SettingsPage::General},
      {"advanced", SettingsPage::Advanced},
      {"ai", std::nullopt},
      {"", std::nullopt},
      {"quick export", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(from_tab(c.name), c.page) << "'" << c.name << "'";
  EXPECT_EQ(page_name(SettingsPage::Screenshot), "screenshot");
  EXPECT_EQ(page_name(SettingsPage::Advanced), "advanced");
}

TEST(SettingsModel, BrandHexParsesOrFallsBackToGrey) {
  struct Case {
    std::string_view text;
    uint32_t value;
  } cases[] = {
      {"#FF6B8A", 0xFF6B8A},    {" #FF6B8A ", 0xFF6B8A},     {"##FF6B8A", 0xFF6B8A},
      {"FF6B8A", 0xFF6B8A},     {"#ff6b8a", 0xFF6B8A},       {"+FF", 0xFF},
      {"0000000FF", 0xFF},      {"#FFFFFFFF", 0xFFFFFFFF},   {"#", kBrandFallback},
      {"", kBrandFallback},     {"#G12345", kBrandFallback}, {"-FF", kBrandFallback},
      {"#+", kBrandFallback},   {"#-", kBrandFallback},      {"1FF6B8A00", kBrandFallback},
      {"++FF", kBrandFallback},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_brand_hex(c.text), c.value) << "'" << c.text << "'";
}

TEST(SettingsModel, PresetTogglesAcrossLetterCase) {
  std::vector<std::string> saved{"#1d4ed8"};
  toggle_brand_preset(saved, "#1D4ED8");
  EXPECT_TRUE(saved.empty());
  toggle_brand_preset(saved, "#1D4ED8");
  EXPECT_EQ(saved, std::vector<std::string>{"#1D4ED8"});
}

TEST(SettingsModel, EightSavedColoursRefuseAnUnsavedPreset) {
  std::vector<std::string> saved{"#000001", "#000002", "#000003", "#000004",
                                 "#000005", "#000006", "#000007", "#0F172A"};
  const auto before = saved;
  toggle_brand_preset(saved, "#1D4ED8");
  EXPECT_EQ(saved, before);
  toggle_brand_preset(saved, "#0f172a");  // a saved one goes
  EXPECT_EQ(saved.size(), 7u);
  toggle_brand_preset(saved, "#1D4ED8");  // and then there is room again
  EXPECT_EQ(saved.back(), "#1D4ED8");
}

TEST(SettingsModel, DuplicateColourSwatchRemovesAllPresetOnlyTheFirst) {
  std::vector<std::string> saved{"#DC2626", "#111111", "#dc2626"};
  auto by_preset = saved;
  toggle_brand_preset(by_preset, "#DC2626");
  EXPECT_EQ(by_preset, (std::vector<std::string>{"#111111", "#dc2626"}));
  remove_brand(saved, "#dc2626");
  EXPECT_EQ(saved, std::vector<std::string>{"#111111"});
  // Unequal lengths never match: no trimming in the comparison.
  EXPECT_FALSE(brand_equal(" #111111", "#111111"));
}

TEST(SettingsModel, DwellSnapsToTheNearestShownChoice) {
  struct Case {
    uint32_t stored, shown;
  } cases[] = {{0, 0},       {250, 0},     {251, 500},   {750, 500},        {1000, 1000},
               {1250, 1000}, {1251, 1500}, {2600, 2000}, {UINT32_MAX, 2000}};
  for (const Case& c : cases) EXPECT_EQ(snap_dwell(c.stored), c.shown) << c.stored;
}

TEST(SettingsModel, ChipTablesTakeTheLastValuePastTheEnd) {
  EXPECT_EQ(chip_value(kDwellMs, 0), 0u);
  EXPECT_EQ(chip_value(kDwellMs, 4), 2000u);
  EXPECT_EQ(chip_value(kDelaySecs, 9), 10u);
  EXPECT_EQ(chip_value(kThemes, 7), ThemeMode::System);
  EXPECT_EQ(chip_index(kAutoCloseSecs, 10u), std::nullopt);
  EXPECT_EQ(chip_index(kAutoCloseSecs, 0u), 0u);
  EXPECT_EQ(chip_index(kRetentionDays, 30u), 1u);
}

TEST(SettingsModel, LanguageChips) {
  EXPECT_EQ(chip_for_locale(std::nullopt), 0u);
  EXPECT_EQ(chip_for_locale(std::string("EN-us")), 1u);
  EXPECT_EQ(chip_for_locale(std::string("zh-cn")), 2u);
  EXPECT_EQ(chip_for_locale(std::string("fr")), std::nullopt);
  EXPECT_EQ(locale_for_chip(0), std::nullopt);
  EXPECT_EQ(locale_for_chip(1), "en-US");
  EXPECT_EQ(locale_for_chip(5), "zh-CN");
}

TEST(SettingsModel, FrameRateFitsTheNewContainer) {
  using F = QuickExportFormat;
  struct Case {
    F format;
    uint32_t fps, fitted;
  } cases[] = {
      {F::Gif, 60, 15}, {F::Mp4, 24, 30}, {F::Mov, 12, 30}, {F::Mov, 45, 30}, {F::Gif, 11, 10},
      {F::Gif, 29, 24}, {F::Gif, 30, 15}, {F::Mp4, 60, 60}, {F::Gif, 12, 12}, {F::FcpXml, 100, 60},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_fps(c.format, c.fps), c.fitted) << static_cast<int>(c.format) << "@" << c.fps;
  const auto xml = export_fps_choices(F::FcpXml);
  EXPECT_EQ(std::vector<uint32_t>(xml.begin(), xml.end()), (std::vector<uint32_t>{30, 60}));
  EXPECT_EQ(export_fps_choices(F::Gif).size(), 5u);
}

TEST(SettingsModel, PortTextParsesToAStoredPort) {
  struct Case {
    std::string_view text;
    uint16_t port;
  } cases[] = {{"8080", 8080}, {"+8080", 8080}, {"70000", 65535},      {"", 0}, {"+", 0}, {"-1", 0},
               {"80a", 0},     {" 443 ", 443},  {"99999999999", 65535}};
  for (const Case& c : cases) EXPECT_EQ(parse_port(c.text), c.port) << "'" << c.text << "'";
  EXPECT_EQ(filter_field_text(Field::ProxyPort, "80a8-0"), "8080");
  EXPECT_EQ(filter_field_text(Field::ProxyHost, "80a8-0"), "80a8-0");
  EXPECT_EQ(field_limit(Field::ProxyPort), 5u);
  EXPECT_EQ(field_limit(Field::ProxyHost), 200u);
  EXPECT_EQ(field_limit(Field::AiKey), 256u);
  EXPECT_EQ(trim_field("  key \t"), "key");
}

}  // namespace
}  // namespace vexil_ui::windows::app::settings
