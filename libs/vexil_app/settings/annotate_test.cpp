// The remembered annotation styles: lookup and update by tool, the style a layer carries, the
// stored forms of the memory, of one tool's style and of the watermark.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vexil_app/settings/json.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_watermark/json.h"

namespace vexil_app::settings {
namespace {

namespace json = vexil_core::json;
using overlay::OverlayColor;
using overlay::OverlayLayer;
using overlay::OverlayMode;
using shot_watermark::ShotWatermark;
using shot_watermark::WatermarkAnchor;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

ShotAnnotateMemory memory_of(const std::string& value) {
  auto r = read_settings_json(R"({"screenshot": {"annotate_style_memory": )" + value + "}}");
  EXPECT_TRUE(r.ok()) << value << "\n" << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? r->screenshot.annotate_style_memory : ShotAnnotateMemory{};
}

std::string memory_error(const std::string& value) {
  auto r = read_settings_json(R"({"screenshot": {"annotate_style_memory": )" + value + "}}");
  EXPECT_FALSE(r.ok()) << value;
  return r.ok() ? "" : r.error().to_string();
}

std::string written_memory(const ShotAnnotateMemory& m) {
  Settings s;
  s.screenshot.annotate_style_memory = m;
  return write_settings_json(s).value();
}

TEST(AnnotateMemory, GetAndSetByToolName) {
  ShotAnnotateMemory m;
  EXPECT_TRUE(m.is_empty());
  ShotAnnotateToolPrefs red;
  red.color = "#EF4444";
  EXPECT_TRUE(m.set("arrow", red));
  EXPECT_FALSE(m.set("arrow", red));  // equal, member by member
  EXPECT_FALSE(m.is_empty());
  ASSERT_NE(m.get("arrow"), nullptr);
  EXPECT_EQ(m.get("arrow")->color, "#EF4444");
  EXPECT_EQ(m.get("Arrow"), nullptr);
  EXPECT_EQ(m.get("watermark"), nullptr);
  EXPECT_EQ(m.get("shape"), nullptr);
  EXPECT_FALSE(m.set("Arrow", red));
  EXPECT_FALSE(m.set("watermark", red));
  red.stroke_px = 4.0f;
  EXPECT_TRUE(m.set("arrow", red));
  EXPECT_EQ(m.get("arrow")->stroke_px, 4.0f);
  for (const char* tool : {"shape", "highlighter", "spotlight", "mosaic", "blur", "text", "step",
                           "pen", "magnifier"}) {
    EXPECT_TRUE(m.set(tool, ShotAnnotateToolPrefs{})) << tool;
    EXPECT_NE(m.get(tool), nullptr) << tool;
  }
  // Only the watermark remembered is not empty either.
  ShotAnnotateMemory w;
  w.watermark = ShotWatermark{};
  EXPECT_FALSE(w.is_empty());

  // Numbers that are not finite are not stored; prefs that differ only there compare equal.
  ShotAnnotateToolPrefs odd;
  odd.stroke_px = kNaN;
  odd.magnify = kInf;
  odd.opacity = 0.5f;
  EXPECT_TRUE(m.set("pen", odd));
  EXPECT_FALSE(m.get("pen")->stroke_px.has_value());
  EXPECT_FALSE(m.get("pen")->magnify.has_value());
  EXPECT_FALSE(m.set("pen", odd));
}

OverlayLayer layer_with(OverlayMode mode) { return OverlayLayer::for_mode(mode); }

TEST(AnnotateMemory, StyleTakenFromLayers) {
  // Text: white text without background gets the dark contrast colour, black text white.
  OverlayLayer text = layer_with(OverlayMode::text);
  text.color = OverlayColor{0xFFFFFF};
  ShotAnnotateToolPrefs p = ShotAnnotateToolPrefs::from_layer(OverlayMode::text, text);
  EXPECT_EQ(p.color, "#FFFFFF");
  EXPECT_FALSE(p.stroke_px.has_value());
  EXPECT_EQ(p.opacity, 1.0f);
  EXPECT_EQ(p.text_size, 14.0f);  // no text size: the stroke width
  EXPECT_EQ(p.text_bold, false);
  EXPECT_EQ(p.text_bg, false);
  EXPECT_EQ(p.text_bg_color, "#1C1C1E");
  EXPECT_EQ(p.text_bg_radius_px, 6.0f);
  EXPECT_FALSE(p.font.has_value());
  text.color = OverlayColor{0x000000};
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::text, text).text_bg_color, "#FFFFFF");
  text.color = OverlayColor::transparent();
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::text, text);
  EXPECT_EQ(p.color, "#00000000");
  EXPECT_EQ(p.text_bg_color, "#FFFFFF");
  // The threshold: (299 R + 587 G + 114 B) >> 8 above 624.
  text.color = OverlayColor{0xD0D0D0};  // 208 * 1000 >> 8 = 812
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::text, text).text_bg_color, "#1C1C1E");
  text.color = OverlayColor{0xA0A0A0};  // 160 * 1000 >> 8 = 625
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::text, text).text_bg_color, "#1C1C1E");
  text.color = OverlayColor{0x9F9F9F};  // 159 * 1000 >> 8 = 621
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::text, text).text_bg_color, "#FFFFFF");
  // With a background, content values.
  text.content_mut().text_bg_color = OverlayColor{0x123456};
  text.content_mut().text_size = 30.0f;
  text.content_mut().text_bold = true;
  text.content_mut().text_bg_radius_px = 12.0f;
  text.content_mut().font = "Noto Sans";
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::text, text);
  EXPECT_EQ(p.text_bg, true);
  EXPECT_EQ(p.text_bg_color, "#123456");
  EXPECT_EQ(p.text_size, 30.0f);
  EXPECT_EQ(p.text_bold, true);
  EXPECT_EQ(p.text_bg_radius_px, 12.0f);
  EXPECT_EQ(p.font, "Noto Sans");

  // Magnifier: the factor limited to 1.5..8, 2 when none.
  OverlayLayer mag = layer_with(OverlayMode::magnifier);
  for (auto [factor, expected] :
       std::initializer_list<std::pair<std::optional<float>, float>>{{10.0f, 8.0f},
                                                                     {1.0f, 1.5f},
                                                                     {std::nullopt, 2.0f},
                                                                     {3.0f, 3.0f},
                                                                     {kNaN, 2.0f},
                                                                     {kInf, 8.0f}}) {
    mag.content_mut().magnify = factor;
    p = ShotAnnotateToolPrefs::from_layer(OverlayMode::magnifier, mag);
    EXPECT_EQ(p.magnify, expected);
    EXPECT_FALSE(p.opacity.has_value());
    EXPECT_EQ(p.color, "#F8FAFC");
  }

  // Mask takes nothing; spotlight and blur take their blur value as stored.
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::mask, layer_with(OverlayMode::mask)),
            ShotAnnotateToolPrefs{});
  OverlayLayer spot = layer_with(OverlayMode::highlight);
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::highlight, spot);
  EXPECT_FALSE(p.color.has_value());
  EXPECT_FALSE(p.opacity.has_value());
  EXPECT_EQ(p.spotlight_opacity, 0.36f);
  EXPECT_FALSE(p.spotlight_blur.has_value());
  spot.content_mut().blur_radius = 9.0f;
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::highlight, spot).spotlight_blur, 9.0f);
  OverlayLayer blur = layer_with(OverlayMode::blur);
  blur.content_mut().blur_radius = 20.0f;
  ShotAnnotateToolPrefs bp;
  bp.blur_radius = 20.0f;
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::blur, blur), bp);

  // Shapes: fill for box and circle, not for outline.
  OverlayLayer box = layer_with(OverlayMode::box);
  box.shape = overlay::OverlayShape::polygon;
  box.polygon_sides = 7;
  box.dashed = true;  // no primary stroke style: the dashed flag stands in
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::box, box);
  EXPECT_EQ(p.shape, overlay::OverlayShape::polygon);
  EXPECT_EQ(p.fill, true);
  EXPECT_EQ(p.round, 0.12f);
  EXPECT_EQ(p.polygon_sides, 7);
  EXPECT_EQ(p.stroke_style, overlay::OverlayStrokeStyle::dashed);
  EXPECT_EQ(p.stroke_px, 8.0f);
  EXPECT_EQ(
      ShotAnnotateToolPrefs::from_layer(OverlayMode::outline, layer_with(OverlayMode::outline))
          .fill,
      false);
  EXPECT_EQ(
      ShotAnnotateToolPrefs::from_layer(OverlayMode::circle, layer_with(OverlayMode::circle)).fill,
      true);

  // Arrow and pen: the primary stroke style wins over the dashed flag.
  OverlayLayer arrow = layer_with(OverlayMode::arrow);
  arrow.stroke_style = overlay::OverlayStrokeStyle::dotted;
  arrow.dashed = true;
  arrow.both_ends = true;
  arrow.arrow_head = overlay::OverlayArrowHead::diamond;
  arrow.path_kind = overlay::OverlayPathKind::curved;
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::arrow, arrow);
  EXPECT_EQ(p.stroke_style, overlay::OverlayStrokeStyle::dotted);
  EXPECT_EQ(p.both_ends, true);
  EXPECT_EQ(p.arrow_head, overlay::OverlayArrowHead::diamond);
  EXPECT_EQ(p.path_kind, overlay::OverlayPathKind::curved);
  EXPECT_FALSE(p.shape.has_value());
  EXPECT_EQ(ShotAnnotateToolPrefs::from_layer(OverlayMode::pen, layer_with(OverlayMode::pen))
                .stroke_style,
            overlay::OverlayStrokeStyle::solid);

  // Step, mosaic and highlighter.
  OverlayLayer step = layer_with(OverlayMode::step);
  step.content_mut().step_style = overlay::OverlayStepStyle::square_outline;
  step.content_mut().text_color = OverlayColor{0x00FF00};
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::step, step);
  EXPECT_FALSE(p.stroke_px.has_value());
  EXPECT_EQ(p.step_size, 0.11f);
  EXPECT_EQ(p.step_style, overlay::OverlayStepStyle::square_outline);
  EXPECT_EQ(p.step_text_color, "#00FF00");
  EXPECT_FALSE(p.step_format.has_value());
  EXPECT_FALSE(ShotAnnotateToolPrefs::from_layer(OverlayMode::step, layer_with(OverlayMode::step))
                   .step_text_color.has_value());
  OverlayLayer mosaic = layer_with(OverlayMode::mosaic);
  mosaic.content_mut().mosaic_style = overlay::OverlayMosaicStyle::frost;
  mosaic.content_mut().mosaic_cell = 14.0f;
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::mosaic, mosaic);
  EXPECT_EQ(p.color, "#FFFFFF");
  EXPECT_FALSE(p.stroke_px.has_value());
  EXPECT_FALSE(p.opacity.has_value());
  EXPECT_EQ(p.mosaic_style, overlay::OverlayMosaicStyle::frost);
  EXPECT_EQ(p.mosaic_cell, 14.0f);
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::highlighter,
                                        layer_with(OverlayMode::highlighter));
  EXPECT_EQ(p.highlight_style, overlay::OverlayHighlightStyle::marker);
  EXPECT_EQ(p.stroke_px, 24.0f);

  // A layer's numbers that are not finite are not taken.
  OverlayLayer broken = layer_with(OverlayMode::text);
  broken.stroke_px = kNaN;
  broken.opacity = -kInf;
  broken.content_mut().text_bg_radius_px = kInf;
  p = ShotAnnotateToolPrefs::from_layer(OverlayMode::text, broken);
  EXPECT_FALSE(p.text_size.has_value());
  EXPECT_FALSE(p.opacity.has_value());
  EXPECT_EQ(p.text_bg_radius_px, 6.0f);
}

TEST(AnnotateMemory, StoredForm) {
  // Missing key, empty object, empty array and null members: the empty memory, left out again.
  EXPECT_TRUE(
      read_settings_json(R"({"screenshot": {}})")->screenshot.annotate_style_memory.is_empty());
  for (const char* value : {"{}", "[]", R"({"arrow": null})", R"({"Arrow": {}, "ruler": 5})"}) {
    ShotAnnotateMemory m = memory_of(value);
    EXPECT_TRUE(m.is_empty()) << value;
    EXPECT_EQ(written_memory(m).find("annotate_style_memory"), std::string::npos);
  }
  // A present, empty tool entry stays and is written as {}.
  ShotAnnotateMemory m = memory_of(R"({"arrow": {}})");
  EXPECT_FALSE(m.is_empty());
  EXPECT_NE(written_memory(m).find(
                "\"remember_annotate_style\": true,\n    \"annotate_style_memory\": {\n"
                "      \"arrow\": {}\n    },\n    \"hotkey_takeover\""),
            std::string::npos);
  // Positional form: element 2 is "shape".
  m = memory_of(R"([null, ["#00FF00"]])");
  EXPECT_FALSE(m.arrow.has_value());
  ASSERT_TRUE(m.shape.has_value());
  EXPECT_EQ(m.shape->color, "#00FF00");
  // Any member order reads alike; writing restores the stored order, watermark last.
  m = memory_of(
      R"({"watermark": {"text": "W"}, "pen": {"stroke_px": 3}, "arrow": {"color": "red"}})");
  EXPECT_EQ(m.arrow->color, "red");  // colour text is not checked
  EXPECT_EQ(m.pen->stroke_px, 3.0f);
  EXPECT_EQ(m.watermark->text, "W");
  std::string text = written_memory(m);
  EXPECT_LT(text.find("\"arrow\""), text.find("\"pen\""));
  EXPECT_LT(text.find("\"pen\""), text.find("\"watermark\""));
  EXPECT_EQ(read_settings_json(text)->screenshot.annotate_style_memory, m);

  EXPECT_EQ(memory_error("null"), "invalid type: null, expected struct ShotAnnotateMemory");
  EXPECT_EQ(memory_error("5"), "invalid type: integer `5`, expected struct ShotAnnotateMemory");
  EXPECT_EQ(memory_error(R"({"arrow": "#FF0000"})"),
            "invalid type: string \"#FF0000\", expected struct ShotAnnotateToolPrefs");
  EXPECT_EQ(
      memory_error("[null, null, null, null, null, null, null, null, null, null, null, null]"),
      "invalid length 12, expected fewer elements in array");
  EXPECT_EQ(memory_error(R"({"watermark": 1})"),
            "invalid type: integer `1`, expected struct ShotWatermark");
}

TEST(AnnotateMemory, ToolPrefsForms) {
  auto prefs = [](const std::string& value) {
    ShotAnnotateMemory m = memory_of(R"({"arrow": )" + value + "}");
    return m.arrow.value_or(ShotAnnotateToolPrefs{});
  };
  auto prefs_error = [](const std::string& value) {
    return memory_error(R"({"arrow": )" + value + "}");
  };
  EXPECT_EQ(prefs(R"({"stroke_px": 3})").stroke_px, 3.0f);
  EXPECT_EQ(prefs(R"({"polygon_sides": 6})").polygon_sides, 6);
  EXPECT_EQ(prefs(R"({"shape": {"ellipse": null}, "path_kind": "curved"})").shape,
            overlay::OverlayShape::ellipse);
  EXPECT_EQ(prefs(R"({"color": "not a colour"})").color, "not a colour");
  EXPECT_EQ(prefs(R"({"shape": null, "stroke_px": null})"), ShotAnnotateToolPrefs{});
  EXPECT_EQ(prefs(R"({"feather": 1, "text_color": "#000"})"), ShotAnnotateToolPrefs{});
  EXPECT_EQ(prefs(R"(["#ABCDEF"])").color, "#ABCDEF");
  EXPECT_EQ(
      prefs(
          R"({"step_format": "upper_roman", "highlight_style": "spotlight", "mosaic_style": "blur_secure"})")
          .step_format,
      overlay::StepNumberFormat::upper_roman);
  EXPECT_EQ(prefs_error(R"({"stroke_px": "3"})"), "invalid type: string \"3\", expected f32");
  EXPECT_EQ(prefs_error(R"({"polygon_sides": 6.0})"),
            "invalid type: floating point `6.0`, expected u8");
  EXPECT_EQ(prefs_error(R"({"polygon_sides": 6.5})"),
            "invalid type: floating point `6.5`, expected u8");
  EXPECT_EQ(prefs_error(R"({"polygon_sides": 300})"), "invalid value: integer `300`, expected u8");
  EXPECT_EQ(prefs_error(R"({"polygon_sides": -1})"), "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(prefs_error(R"({"text_bold": 1})"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(prefs_error(R"({"shape": "hexagon"})"),
            "unknown variant `hexagon`, expected one of `circle`, `rounded_rect`, `rectangle`, "
            "`square`, `ellipse`, `polygon`");
  EXPECT_EQ(prefs_error(R"({"path_kind": {"curved": 1}})"),
            "invalid type: integer `1`, expected unit");
  std::string nulls = "[null";
  for (int i = 0; i < 28; ++i) nulls += ", null";
  EXPECT_EQ(prefs_error(nulls + "]"), "invalid length 29, expected fewer elements in array");

  // Every field set: written in stored order, read back equal.
  ShotAnnotateToolPrefs all{"#112233",
                            2.5f,
                            0.75f,
                            18.0f,
                            true,
                            false,
                            "#FFFFFF",
                            4.0f,
                            "Mono",
                            overlay::OverlayHighlightStyle::chisel,
                            overlay::OverlayMosaicStyle::dots,
                            6.0f,
                            overlay::OverlayStepStyle::outline,
                            0.1f,
                            overlay::StepNumberFormat::lower_alpha,
                            "#000000",
                            overlay::OverlayShape::square,
                            false,
                            0.25f,
                            overlay::OverlayArrowHead::taper,
                            true,
                            overlay::OverlayPathKind::curved,
                            overlay::OverlayStrokeStyle::dash_dot_dot,
                            12,
                            0.5f,
                            3.0f,
                            16.0f,
                            4.0f};
  ShotAnnotateMemory m;
  m.text = all;
  std::string text = written_memory(m);
  const char* keys[] = {"color",
                        "stroke_px",
                        "opacity",
                        "text_size",
                        "text_bold",
                        "text_bg",
                        "text_bg_color",
                        "text_bg_radius_px",
                        "font",
                        "highlight_style",
                        "mosaic_style",
                        "mosaic_cell",
                        "step_style",
                        "step_size",
                        "step_format",
                        "step_text_color",
                        "shape",
                        "fill",
                        "round",
                        "arrow_head",
                        "both_ends",
                        "path_kind",
                        "stroke_style",
                        "polygon_sides",
                        "spotlight_opacity",
                        "spotlight_blur",
                        "blur_radius",
                        "magnify"};
  size_t at = 0;
  for (const char* key : keys) {
    size_t next = text.find("\"" + std::string(key) + "\": ", at);
    ASSERT_NE(next, std::string::npos) << key;
    at = next;
  }
  EXPECT_EQ(read_settings_json(text)->screenshot.annotate_style_memory.text, all);
}

TEST(AnnotateMemory, NumbersThatAreNotFiniteAreWrittenSoTheFileReadsBack) {
  Settings s;
  ShotAnnotateToolPrefs p;
  p.stroke_px = kNaN;
  p.magnify = kInf;
  p.opacity = 0.5f;
  s.screenshot.annotate_style_memory.pen = p;  // set directly, not through set()
  ShotWatermark w;
  w.opacity = kInf;
  w.size = kNaN;
  w.angle = -kInf;
  s.screenshot.annotate_style_memory.watermark = w;
  const std::string text = write_settings_json(s).value();
  // A tool-style number that is not finite is written null and reads back as absent.
  EXPECT_NE(text.find("\"stroke_px\": null,\n        \"opacity\": 0.5,"), std::string::npos);
  EXPECT_NE(text.find("\"magnify\": null\n"), std::string::npos);
  Settings back = read_settings_json(text).value();
  EXPECT_EQ(back.screenshot.annotate_style_memory.pen->opacity, 0.5f);
  EXPECT_FALSE(back.screenshot.annotate_style_memory.pen->stroke_px.has_value());
  EXPECT_FALSE(back.screenshot.annotate_style_memory.pen->magnify.has_value());
  // The watermark's numbers have no null form: they are held within the drawing range.
  const ShotWatermark& bw = *back.screenshot.annotate_style_memory.watermark;
  EXPECT_EQ(bw.opacity, 1.0f);
  EXPECT_EQ(bw.size, 0.38f);
  EXPECT_EQ(bw.angle, -60.0f);
  const std::string again = write_settings_json(back).value();
  EXPECT_EQ(again.find("stroke_px"), std::string::npos);
  EXPECT_EQ(read_settings_json(again).value(), back);
}

TEST(Watermark, BothReadPathsAgree) {
  const ShotWatermark defaults;
  for (const char* text : {"{}", "[]"}) {
    EXPECT_EQ(json::from_json<ShotWatermark>(text).value(), defaults) << text;
    EXPECT_EQ(json::from_value<ShotWatermark>(json::parse_value(text).value()).value(), defaults);
  }
  EXPECT_EQ(defaults.opacity, 0.22f);
  EXPECT_EQ(defaults.size, 0.38f);
  EXPECT_EQ(defaults.spacing, 0.55f);
  EXPECT_EQ(defaults.angle, -28.0f);
  EXPECT_EQ(defaults.color, "#FFFFFF");
  EXPECT_EQ(defaults.anchor, WatermarkAnchor::Tile);

  const char* doc = R"({"digital": true, "anchor": {"top_left": null}, "opacity": 2, "text": "©",
                        "angle": 90, "unknown": [1], "bold": true, "color": "#000", "font": "F",
                        "size": 0, "spacing": 1})";
  ShotWatermark a = json::from_json<ShotWatermark>(doc).value();
  ShotWatermark b = json::from_value<ShotWatermark>(json::parse_value(doc).value()).value();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.anchor, WatermarkAnchor::TopLeft);
  EXPECT_EQ(a.opacity, 2.0f);  // kept as stored
  EXPECT_EQ(a.angle, 90.0f);
  EXPECT_TRUE(a.digital);
  EXPECT_EQ(json::from_json<ShotWatermark>(json::to_json(a).value()).value(), a);
  EXPECT_EQ(
      json::to_json(ShotWatermark{}).value(),
      "{\n  \"text\": \"\",\n  \"anchor\": \"tile\",\n  \"opacity\": 0.22,\n  \"size\": 0.38,\n"
      "  \"spacing\": 0.55,\n  \"angle\": -28.0,\n  \"font\": \"\",\n  \"color\": \"#FFFFFF\",\n"
      "  \"bold\": false,\n  \"digital\": false\n}");
  EXPECT_EQ(json::from_json<std::optional<ShotWatermark>>("null").value(), std::nullopt);
  EXPECT_EQ(json::from_json<ShotWatermark>(R"({"anchor": "bottom_right"})")->anchor,
            WatermarkAnchor::BottomRight);

  EXPECT_EQ(json::from_json<ShotWatermark>(R"({"anchor": "center"})").error().message,
            "unknown variant `center`, expected one of `tile`, `top_left`, `top_right`, "
            "`bottom_left`, `bottom_right`");
  auto value_error = [](const char* text) {
    return json::from_value<ShotWatermark>(json::parse_value(text).value()).error().to_string();
  };
  EXPECT_EQ(value_error(R"({"anchor": {"tile": 1}})"), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(value_error(R"({"anchor": {"tile": null, "top_left": null}})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(value_error(R"({"anchor": 3})"), "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(value_error(R"({"text": null})"), "invalid type: null, expected a string");
  EXPECT_EQ(value_error(R"(["", "tile", 0, 0, 0, 0, "", "", false, false, 1])"),
            "invalid length 11, expected fewer elements in array");
  EXPECT_EQ(json::from_json<ShotWatermark>(R"(["", "tile", 0, 0, 0, 0, "", "", false, false, 1])")
                .error()
                .message,
            "trailing characters");
  EXPECT_EQ(value_error("\"x\""), "invalid type: string \"x\", expected struct ShotWatermark");
}

}  // namespace
}  // namespace vexil_app::settings
