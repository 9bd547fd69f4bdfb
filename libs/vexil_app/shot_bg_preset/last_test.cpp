// The remembered look of the editor ("last" of the preset index) and the transform and 3D tilt
// records it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_core/json/json.h"

namespace vexil_app::shot_bg_preset {
namespace {

namespace json = vexil_core::json;

template <class T>
std::string read_error(std::string_view text) {
  auto r = json::from_json<T>(text);
  return r.ok() ? std::string() : r.error().message;
}

TEST(ShotBgLast, EmptyLookIsAnEmptyObject) {
  EXPECT_EQ(json::to_json(ShotBgLast{}).value(), "{}");
  ShotBgLast unset;
  unset.canvas_radius = std::numeric_limits<float>::quiet_NaN();
  unset.transform.rotate = 45;  // no quarter turn: nothing to keep
  EXPECT_EQ(json::to_json(unset).value(), "{}");
  EXPECT_EQ(json::from_json<ShotBgLast>("{}").value(), ShotBgLast{});
}

TEST(ShotBgLast, KeysInOrderWhenSet) {
  ShotBgLast last;
  last.preset_id = "s1";
  last.bg = shot_package::BackgroundStyle{};
  last.canvas_radius = 6;
  last.out_size = shot_package::OutSize{1920, 1080};
  last.watermark = shot_watermark::ShotWatermark{};
  last.transform.rotate = 90;
  last.three_d = shot_3d::Shot3d{};
  const std::string text = json::to_json(last).value();
  size_t at = 0;
  for (const char* key : {"\"preset_id\"", "\"bg\"", "\"canvas_radius\"", "\"out_size\"",
                          "\"watermark\"", "\"transform\"", "\"three_d\""}) {
    const size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << "\n" << text;
    at = found;
  }
  EXPECT_EQ(json::from_json<ShotBgLast>(text).value(), last);
}

TEST(ShotBgLast, ReadsEachPartAndRefusesBadOnes) {
  const auto only_id = json::from_json<ShotBgLast>("{\"preset_id\": \"s1\"}").value();
  ShotBgLast want;
  want.preset_id = "s1";
  EXPECT_EQ(only_id, want);

  const auto nulls = json::from_json<ShotBgLast>(
      "{\"preset_id\": null, \"bg\": null, \"out_size\": null, \"watermark\": null, "
      "\"three_d\": null}");
  ASSERT_TRUE(nulls.ok()) << nulls.error().to_string();
  EXPECT_EQ(*nulls, ShotBgLast{});

  const auto empty_3d = json::from_json<ShotBgLast>("{\"three_d\": {}}").value();
  ASSERT_TRUE(empty_3d.three_d.has_value());
  EXPECT_EQ(*empty_3d.three_d, shot_3d::Shot3d{});
  EXPECT_EQ(empty_3d.three_d->focal_mm, 50.0f);
  EXPECT_EQ(empty_3d.three_d->aperture, 8.0f);
  EXPECT_EQ(empty_3d.three_d->shadow, 0.4f);

  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"{\"transform\": null}", "invalid type: null, expected struct ShotTransform"},
      {"{\"three_d\": {\"bokeh\": \"Hexagon\"}}",
       "unknown variant `Hexagon`, expected one of `circle`, `hexagon`, `anamorphic`"},
      {"{\"three_d\": {\"bokeh\": null}}", "expected value"},
      {"{\"out_size\": [1]}", "invalid length 1, expected a tuple of size 2"},
      {"{\"out_size\": [1, 2, 3]}", "trailing characters"},
      {"{\"out_size\": [1, -2]}", "invalid value: integer `-2`, expected u32"},
      {"{\"transform\": {\"rotate\": 90.0}}", "invalid type: floating point `90.0`, expected u16"},
      {"{\"transform\": {\"rotate\": 65536}}", "invalid value: integer `65536`, expected u16"},
      {"{\"transform\": {\"rotate\": -1}}", "invalid value: integer `-1`, expected u16"},
      {"{\"preset_id\": \"a\", \"preset_id\": \"b\"}", "duplicate field `preset_id`"},
      {"{\"bg\": {\"shadow\": true}}",
       "invalid type: boolean `true`, expected 0\xE2\x80\x93"
       "1"},
      {"[null, null, 0, null, null, {}, null, 1]", "trailing characters"},
  };
  for (const auto& c : bad) {
    const std::string error = read_error<ShotBgLast>(c.text);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
  }
  EXPECT_EQ(
      json::from_json<ShotBgLast>("{\"transform\": {\"rotate\": 450}}").value().transform.rotate,
      450);
  EXPECT_EQ(json::from_json<ShotBgLast>("{\"transform\": {}}").value().transform,
            shot_transform::ShotTransform{});
  EXPECT_EQ(json::from_json<ShotBgLast>("{\"canvas_radius\": 12}").value().canvas_radius, 12.0f);
}

TEST(ShotBgLast, TiltAndWatermarkThatAreNotFiniteStillWriteReadableText) {
  ShotBgLast last;
  last.three_d = shot_3d::Shot3d{};
  last.three_d->yaw_deg = std::numeric_limits<float>::quiet_NaN();
  last.three_d->focal_mm = std::numeric_limits<float>::infinity();
  last.watermark = shot_watermark::ShotWatermark{};
  last.watermark->opacity = std::numeric_limits<float>::quiet_NaN();
  const std::string text = json::to_json(last).value();
  const auto back = json::from_json<ShotBgLast>(text);
  ASSERT_TRUE(back.ok()) << back.error().to_string() << "\n" << text;
  EXPECT_EQ(*back->three_d, shot_3d::Shot3d{});
  EXPECT_EQ(back->watermark->opacity, 0.22f);
  EXPECT_EQ(json::to_json(*back).value(), text);
}

}  // namespace
}  // namespace vexil_app::shot_bg_preset
