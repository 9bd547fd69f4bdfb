// The stored names of the settings, background, shot-mode and click-button enumerations.
#include <gtest/gtest.h>

#include "vexil_app/project/mouse_button.h"
#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/settings/enums.h"
#include "vexil_app/shot_package/background_enums.h"
#include "vexil_core/json/json.h"

namespace vexil_app {
namespace {

namespace json = vexil_core::json;
using namespace settings;
using namespace shot_package;

template <class E>
void expect_names(std::initializer_list<std::string_view> names) {
  const auto& table = json::enum_table<E>();
  ASSERT_EQ(table.size(), names.size());
  int i = 0;
  for (std::string_view name : names) {
    auto e = static_cast<E>(i++);
    EXPECT_EQ(json::enum_name(e), name);
    std::string text = "\"" + std::string(name) + "\"";
    EXPECT_EQ(json::to_json(e).value(), text);
    EXPECT_EQ(json::from_json<E>(text).value(), e) << name;
    EXPECT_EQ(json::from_value<E>(json::Value::string(std::string(name))).value(), e) << name;
  }
}

TEST(StoredEnums, EveryMemberIsWrittenAndReadUnderItsName) {
  expect_names<ThemeMode>({"dark", "light", "system"});
  expect_names<RecordBarStyle>({"compact", "labeled"});
  expect_names<PipCorner>({"bottom_right", "bottom_left", "top_right", "top_left"});
  expect_names<SysAudioMode>({"off", "all_apps", "app"});
  expect_names<RecordSource>({"display", "window", "area", "ios_device"});
  expect_names<ShotOverlayCorner>({"top_left", "top_right", "bottom_left", "bottom_right"});
  expect_names<ShotExportFormat>({"png", "webp", "jpeg", "gif"});
  expect_names<AnnotateDoneAction>({"copy", "export"});
  expect_names<TranslateLang>({"zh-hans", "en", "ja", "ko", "zh-hant"});
  expect_names<QuickExportFormat>({"mp4", "mov", "mov_hevc", "mov_pro_res", "gif", "fcp_xml"});
  expect_names<ExportResolution>({"p720", "p1080", "uhd4k", "original"});
  expect_names<ExportCompression>({"studio", "social", "web", "web_low"});
  expect_names<RegionRecordFormat>({"gif", "webp", "mp4"});
  expect_names<KeyFilter>({"all", "modifiers", "letters"});
  expect_names<ProxyKind>({"off", "http", "socks5"});
  expect_names<TranscriptionProvider>({"elevenlabs", "whisper"});
  expect_names<WhisperModel>({"tiny", "base", "small"});
  expect_names<TranscriptionAudioTrack>({"mic", "system", "mix"});
  expect_names<AiProvider>({"off", "open_ai", "anthropic"});
  expect_names<BackgroundFill>({"solid", "gradient", "wallpaper", "image", "transparent", "blur"});
  expect_names<BackgroundAspect>(
      {"original", "widescreen", "portrait", "square", "classic", "tall", "four_five"});
  expect_names<BackgroundAlign>({"top_left", "top_center", "top_right", "middle_left", "center",
                                 "middle_right", "bottom_left", "bottom_center", "bottom_right"});
  expect_names<BackgroundFrame>({"none", "mac_window", "iphone", "ipad", "chrome", "safari"});
  expect_names<WallpaperPack>({"star", "macos", "spring", "sunset", "radial", "unsplash"});
  expect_names<BackgroundImageFit>({"cover", "contain"});
  expect_names<GradientSpread>({"linear", "radial"});
  expect_names<screenshot::ShotCaptureMode>({"display", "window", "area", "scrolling"});
  expect_names<project::MouseButton>({"left", "right", "middle"});
}

TEST(StoredEnums, ExtraNamesAndTheirErrorLists) {
  EXPECT_EQ(json::from_json<TranslateLang>("\"zh-TW\"").value(), TranslateLang::ZhHant);
  EXPECT_EQ(json::to_json(json::from_json<TranslateLang>("\"zh\"").value()).value(), "\"zh-hans\"");
  EXPECT_EQ(json::from_json<TranslateLang>("\"zh-Hant\"").value(), TranslateLang::ZhHant);
  EXPECT_EQ(json::from_value<TranslateLang>(json::Value::string("zh-Hans")).error().message,
            "unknown variant `zh-Hans`, expected one of `zh`, `zh-CN`, `zh-cn`, `zh-hans`, `en`, "
            "`en-US`, `en-us`, `ja`, `ko`, `zh-Hant`, `zh-TW`, `zh-hant`, `zh-tw`");
  EXPECT_EQ(json::from_json<AnnotateDoneAction>("\"save\"").value(), AnnotateDoneAction::Export);
  EXPECT_EQ(json::from_json<AnnotateDoneAction>("\"keep\"").error().message,
            "unknown variant `keep`, expected one of `copy`, `export`, `save`");
  EXPECT_EQ(json::from_value<ThemeMode>(json::Value::string("Dark")).error().message,
            "unknown variant `Dark`, expected one of `dark`, `light`, `system`");
  EXPECT_EQ(json::from_json<BackgroundAlign>("\"center\"").value(), BackgroundAlign::Center);
  EXPECT_EQ(static_cast<int>(BackgroundAlign::Center), 4);
  EXPECT_FALSE(json::from_json<BackgroundAlign>("\"middle_center\"").ok());
}

TEST(StoredEnums, OneKeyObjectForm) {
  auto tree = [](const char* text) { return json::parse_value(text).value(); };
  EXPECT_EQ(json::from_value<RecordBarStyle>(tree(R"({"compact": null})")).value(),
            RecordBarStyle::Compact);
  EXPECT_EQ(json::from_value<RecordBarStyle>(tree(R"({"compact": 1})")).error().message,
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(json::from_json<RecordBarStyle>(R"({"labeled": null})").value(),
            RecordBarStyle::Labeled);
}

}  // namespace
}  // namespace vexil_app
