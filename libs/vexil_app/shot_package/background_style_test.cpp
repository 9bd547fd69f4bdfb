// The stored form of a shot's background: defaults, the lenient shadow, the nested gradient and
// the written key order.
#include "vexil_app/shot_package/background_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "vexil_core/json/json.h"
#include "vexil_core/testing/testdata.h"

namespace vexil_app::shot_package {
namespace {

namespace json = vexil_core::json;

using Style = std::optional<BackgroundStyle>;

std::string read_text(const std::string& name) {
  std::ifstream in(vexil_core::testing::testdata_dir().string() + "/shot_package/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The message of a failed read, or "" when it read.
template <class T>
std::string read_error(std::string_view text) {
  auto r = json::from_json<T>(text);
  return r.ok() ? std::string() : r.error().message;
}

TEST(BackgroundStyle, EmptyObjectAndEmptyArrayReadAsTheDefaults) {
  for (const char* text : {"{}", "[]", "{\"unknown\": [1, {\"x\": 2}]}"}) {
    SCOPED_TRACE(text);
    const auto s = json::from_json<Style>(text);
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    ASSERT_TRUE(s->has_value());
    const BackgroundStyle& b = **s;
    EXPECT_EQ(b.fill, BackgroundFill::Solid);
    EXPECT_EQ(b.color, "#1C1C1E");
    EXPECT_EQ(b.color2, "#3A2A6A");
    EXPECT_EQ(b.aspect, BackgroundAspect::Original);
    EXPECT_EQ(b.align, BackgroundAlign::Center);
    EXPECT_EQ(static_cast<int>(b.align), 4);  // the fifth name, not the first
    EXPECT_EQ(b.frame, BackgroundFrame::None);
    EXPECT_EQ(b.image_fit, BackgroundImageFit::Cover);
    EXPECT_EQ(b.wallpaper_pack, WallpaperPack::Star);
    for (float v : {b.radius, b.canvas_radius, b.shadow, b.padding, b.inset, b.blur})
      EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(b.aspect_label_key || b.gradient_id || b.custom_gradient || b.wallpaper ||
                 b.wallpaper_key || b.wallpaper_random);
    EXPECT_EQ(b, BackgroundStyle{});
  }
  EXPECT_FALSE(json::from_json<Style>("null").value().has_value());
  EXPECT_EQ(default_bg_color2(), "#3A2A6A");
}

TEST(BackgroundStyle, ShadowReadsLeniently) {
  const struct {
    const char* value;
    float want;
  } cases[] = {
      {"60", 0.6f},
      {"1", 1.0f},
      {"0", 0.0f},
      {"2", 0.02f},
      {"50", 0.5f},
      {"150", 1.0f},
      {"250", 1.0f},
      {"1.5", 0.015f},
      {"0.3", 0.3f},
      {"-3", 0.0f},
      {"-0.5", 0.0f},
      {"\"75\"", 0.75f},
      {"\"0.3\"", 0.3f},
      {"\"soft\"", 0.4f},
      {"\"strong\"", 1.0f},
      {"\"off\"", 0.0f},
      {"\"medium\"", 0.4f},
      {"\"abc\"", 0.4f},
      {"\"Soft\"", 0.4f},
      {"\"nan\"", 0.0f},
      {"\"inf\"", 1.0f},
      {"1e300", 1.0f},
      {"18446744073709551615", 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = std::string("{\"shadow\": ") + c.value + "}";
    const auto text_path = json::from_json<Style>(text);
    ASSERT_TRUE(text_path.ok()) << text_path.error().to_string();
    EXPECT_FLOAT_EQ((*text_path)->shadow, c.want);
    const auto value_path = json::from_value<Style>(json::parse_value(text).value());
    ASSERT_TRUE(value_path.ok()) << value_path.error().to_string();
    EXPECT_FLOAT_EQ((*value_path)->shadow, c.want);
  }
  for (const char* bad : {"true", "false", "null", "[]", "{}"}) {
    SCOPED_TRACE(bad);
    const std::string text = std::string("{\"shadow\": ") + bad + "}";
    EXPECT_NE(read_error<Style>(text).find("expected 0\xE2\x80\x93"
                                           "1 shadow strength, or off/soft/strong"),
              std::string::npos)
        << read_error<Style>(text);
    EXPECT_EQ(read_error<Style>(text).rfind("invalid type: ", 0), 0u);
  }
}

TEST(BackgroundStyle, ShadowIsWrittenWithinZeroToOne) {
  const struct {
    float stored;
    const char* written;
  } cases[] = {{1.5f, "1.0"},
               {0.25f, "0.25"},
               {-2.0f, "0.0"},
               {std::numeric_limits<float>::quiet_NaN(), "0.0"},
               {std::numeric_limits<float>::infinity(), "0.0"}};
  for (const auto& c : cases) {
    BackgroundStyle b;
    b.shadow = c.stored;
    const std::string text = json::to_json(b).value();
    EXPECT_NE(text.find(std::string("\"shadow\": ") + c.written + ",\n"), std::string::npos)
        << text;
    EXPECT_TRUE(json::from_json<BackgroundStyle>(text).ok());
  }
}

TEST(BackgroundStyle, BadValuesFailTheRecord) {
  EXPECT_EQ(read_error<Style>("{\"gradient_id\": 256}")
                .rfind("invalid value: integer `256`, expected u8", 0),
            0u);
  EXPECT_EQ(json::from_json<Style>("{\"gradient_id\": null}").value()->gradient_id, std::nullopt);
  EXPECT_EQ(json::from_json<Style>("{\"gradient_id\": 255}").value()->gradient_id, 255);
  EXPECT_EQ(read_error<Style>("{\"align\": \"centre\"}"),
            "unknown variant `centre`, expected one of `top_left`, `top_center`, `top_right`, "
            "`middle_left`, `center`, `middle_right`, `bottom_left`, `bottom_center`, "
            "`bottom_right`");
  EXPECT_EQ(read_error<Style>("5"), "invalid type: integer `5`, expected struct BackgroundStyle");
  EXPECT_EQ(read_error<Style>("\"solid\""),
            "invalid type: string \"solid\", expected struct BackgroundStyle");
  EXPECT_EQ(read_error<Style>("{\"fill\": \"solid\", \"fill\": \"blur\"}"),
            "duplicate field `fill`");
  EXPECT_EQ(read_error<Style>("{\"color\": 3}"), "invalid type: integer `3`, expected a string");
  EXPECT_EQ(read_error<Style>("{\"custom_gradient\": {\"stops\": null}}"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(read_error<Style>("{\"custom_gradient\": {\"stops\": [{\"at\": 1}]}}"),
            "missing field `color`");
  EXPECT_EQ(read_error<Style>("{\"custom_gradient\": {\"stops\": [[]]}}"),
            "invalid length 0, expected struct GradientStop with 2 elements");
  EXPECT_EQ(read_error<Style>("{\"custom_gradient\": 1}"),
            "invalid type: integer `1`, expected struct CustomGradient");
}

TEST(BackgroundStyle, GradientDefaultsAndStopForms) {
  const auto g = json::from_json<Style>(
                     "{\"custom_gradient\": {\"stops\": [[\"#fff\"], {\"color\": \"#000\", "
                     "\"at\": 0.75}]}}")
                     .value()
                     ->custom_gradient;
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->spread, GradientSpread::Linear);
  EXPECT_EQ(g->angle, 180.0f);
  EXPECT_EQ(g->cx, 0.5f);
  EXPECT_EQ(g->cy, 0.5f);
  EXPECT_EQ(g->size, 1.0f);
  ASSERT_EQ(g->stops.size(), 2u);
  EXPECT_EQ(g->stops[0], (GradientStop{"#fff", 0}));
  EXPECT_EQ(g->stops[1], (GradientStop{"#000", 0.75f}));

  const auto empty = json::from_json<CustomGradient>("{}").value();
  EXPECT_EQ(empty, CustomGradient{});
  EXPECT_TRUE(empty.stops.empty());
  // The array form of the record takes its values in key order; the second colour defaults.
  const auto arr = json::from_json<BackgroundStyle>("[\"square\", null, \"gradient\", \"#111\"]");
  ASSERT_TRUE(arr.ok()) << arr.error().to_string();
  EXPECT_EQ(arr->aspect, BackgroundAspect::Square);
  EXPECT_EQ(arr->fill, BackgroundFill::Gradient);
  EXPECT_EQ(arr->color, "#111");
  EXPECT_EQ(arr->color2, "#3A2A6A");
}

TEST(BackgroundStyle, WriterKeepsTheKeyOrderAndLeavesOutOnlyTheThreeOptionalKeys) {
  BackgroundStyle full;
  full.aspect = BackgroundAspect::FourFive;
  full.aspect_label_key = "bg-aspect-45";
  full.fill = BackgroundFill::Gradient;
  full.color = "#112233";
  full.color2 = "#445566";
  full.gradient_id = 7;
  full.custom_gradient = CustomGradient{GradientSpread::Radial,          90, 0.25f, 0.75f, 1.5f,
                                        {{"#FF0000", 0}, {"#00FF00", 1}}};
  full.radius = 12;
  full.canvas_radius = 4.5f;
  full.shadow = 0.6f;
  full.padding = 0.1f;
  full.inset = 2;
  full.wallpaper = "/tmp/w.png";
  full.wallpaper_pack = WallpaperPack::Sunset;
  full.wallpaper_key = "sunset-3";
  full.wallpaper_random = true;
  full.blur = 8;
  full.image_fit = BackgroundImageFit::Contain;
  full.align = BackgroundAlign::BottomRight;
  full.frame = BackgroundFrame::MacWindow;
  const std::string golden = read_text("background_style.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(json::to_json(full).value(), golden);
  EXPECT_EQ(json::from_json<BackgroundStyle>(golden).value(), full);

  const std::string bare = json::to_json(BackgroundStyle{}).value();
  for (const char* absent : {"aspect_label_key", "gradient_id", "custom_gradient"})
    EXPECT_EQ(bare.find(absent), std::string::npos) << absent;
  EXPECT_NE(bare.find("\"wallpaper\": null"), std::string::npos);
  EXPECT_NE(bare.find("\"wallpaper_key\": null"), std::string::npos);
  EXPECT_EQ(json::from_json<BackgroundStyle>(bare).value(), BackgroundStyle{});
}

}  // namespace
}  // namespace vexil_app::shot_package
