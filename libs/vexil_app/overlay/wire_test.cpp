#include "vexil_app/overlay/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vexil_app::overlay {
namespace {

namespace json = vexil_core::json;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

std::string write(const OverlayLayer& layer) {
  return json::to_json(OverlayLayerWire(layer)).value();
}

// Reads a stored layer on the text path, checking that the value path reads the same.
OverlayLayer read(std::string_view text) {
  auto wire = json::from_json<OverlayLayerWire>(text);
  EXPECT_TRUE(wire.ok()) << (wire.ok() ? "" : wire.error().to_string()) << "\n" << text;
  auto tree = json::parse_value(text);
  EXPECT_TRUE(tree.ok());
  if (tree.ok()) {
    auto by_value = json::from_value<OverlayLayerWire>(*tree);
    EXPECT_TRUE(by_value.ok());
    if (by_value.ok() && wire.ok()) {
      EXPECT_TRUE(*by_value == *wire) << text;
    }
  }
  return wire.ok() ? OverlayLayer(*wire) : OverlayLayer();
}

std::string read_error(std::string_view text) {
  auto wire = json::from_json<OverlayLayerWire>(text);
  EXPECT_FALSE(wire.ok()) << text;
  return wire.ok() ? std::string() : wire.error().to_string();
}

// The top-level keys of a written document, in order.
std::vector<std::string> keys_of(const std::string& text) {
  std::vector<std::string> keys;
  const std::string lead = "\n  \"";
  for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
    const std::size_t begin = at + lead.size();
    keys.push_back(text.substr(begin, text.find('"', begin) - begin));
  }
  return keys;
}

// A layer with every optional value present and nothing at its default.
OverlayLayer rich_layer() {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::text);
  l.enabled = false;
  l.shape = OverlayShape::polygon;
  l.center = {0.25f, 0.75f};
  l.rotate = 12.5f;
  l.color = OverlayColor::transparent();
  l.polygon_sides = 9;
  l.stroke_style = OverlayStrokeStyle::dash_dot_dot;
  l.dashed = true;
  l.arrow_head = OverlayArrowHead::taper;
  l.path_kind = OverlayPathKind::curved;
  l.stroke_motion = OverlayStrokeMotion::march;
  l.stroke_reverse = true;
  l.stroke_loop = false;
  l.fade_in_ms = 4294967295u;
  l.fade_out_ms = 150;
  OverlayContent& c = l.content_mut();
  c.text = "Tab\there \"quoted\" \xC3\xA9";
  c.font = "DejaVu Sans";
  c.points = {{0.1f, 0.2f}, {0.3f, 0.4f}};
  c.text_size = 24.5f;
  c.text_bold = true;
  c.text_color = OverlayColor{0x123456};
  c.text_bg_color = OverlayColor{0xFFFFFF};
  c.text_bg_radius_px = 6;
  c.text_tail = OverlayPoint{0.9f, -0.1f};
  c.step_style = OverlayStepStyle::square_outline;
  c.step_custom = true;
  c.highlight_style = OverlayHighlightStyle::spotlight;
  c.mosaic_style = OverlayMosaicStyle::blur_secure;
  c.mosaic_cell = 12;
  c.blur_radius = 8;
  c.magnify = 3;
  c.from = {0.1f, 0.1f};
  c.to = {0.9f, 0.9f};
  return l;
}

TEST(LayerWire, EmptyObjectReadsStoredDefaults) {
  for (const char* text : {"{}", "[]"}) {
    SCOPED_TRACE(text);
    const OverlayLayer l = read(text);
    EXPECT_FLOAT_EQ(l.opacity, 0.55f);
    EXPECT_FLOAT_EQ(l.size, 0.36f);
    EXPECT_EQ(l.aspect, 1.0f);
    EXPECT_FLOAT_EQ(l.round, 0.16f);
    EXPECT_EQ(l.center, (OverlayPoint{0.5f, 0.5f}));
    EXPECT_EQ(l.stroke_px, 8.0f);
    EXPECT_FLOAT_EQ(l.stroke_speed, 0.45f);
    EXPECT_EQ(l.polygon_sides, 6);
    EXPECT_EQ(l.arrow_head, OverlayArrowHead::open);
    EXPECT_TRUE(l.enabled);
    EXPECT_TRUE(l.stroke_loop);
    EXPECT_EQ(l.color, OverlayColor{0});
    EXPECT_EQ(l.shape, OverlayShape::circle);
    EXPECT_FALSE(l.has_content());
    EXPECT_EQ(l, OverlayLayer());
  }
}

TEST(LayerWire, KeysInStoredOrderAndLeftOutWhenAbsent) {
  const std::vector<std::string> all = {"enabled",
                                        "shape",
                                        "center",
                                        "size",
                                        "aspect",
                                        "opacity",
                                        "feather",
                                        "blur_radius",
                                        "round",
                                        "color",
                                        "stroke_px",
                                        "text",
                                        "text_size",
                                        "text_bold",
                                        "text_bg_color",
                                        "text_color",
                                        "text_bg_radius_px",
                                        "step_style",
                                        "step_custom",
                                        "highlight_style",
                                        "font",
                                        "polygon_sides",
                                        "rotate",
                                        "mosaic_style",
                                        "mosaic_cell",
                                        "magnify",
                                        "text_tail",
                                        "from",
                                        "to",
                                        "points",
                                        "dashed",
                                        "stroke_style",
                                        "arrow_head",
                                        "both_ends",
                                        "path_kind",
                                        "stroke_motion",
                                        "stroke_reverse",
                                        "stroke_loop",
                                        "stroke_speed",
                                        "fade_in_ms",
                                        "fade_out_ms"};
  ASSERT_EQ(all.size(), 41u);
  EXPECT_EQ(keys_of(write(rich_layer())), all);

  const std::string bare = write(OverlayLayer::for_mode(OverlayMode::box));
  std::vector<std::string> expected;
  for (const std::string& k : all) {
    if (k != "text_bg_color" && k != "text_color" && k != "text_bg_radius_px" && k != "magnify" &&
        k != "text_tail" && k != "font" && k != "points") {
      expected.push_back(k);
    }
  }
  EXPECT_EQ(keys_of(bare), expected);
  EXPECT_NE(bare.find("\"blur_radius\": null"), std::string::npos);
  EXPECT_NE(bare.find("\"text_size\": null"), std::string::npos);
}

TEST(LayerWire, WrittenText) {
  OverlayLayer l = OverlayLayer::for_mode(OverlayMode::arrow);
  l.content_mut().points = {{0.5f, 0.25f}};
  const std::string want = R"({
  "enabled": true,
  "shape": "circle",
  "center": [
    0.47,
    0.42
  ],
  "size": 0.36,
  "aspect": 1.0,
  "opacity": 1.0,
  "feather": 0.12,
  "blur_radius": null,
  "round": 0.16,
  "color": "#EF4444",
  "stroke_px": 12.0,
  "text": "",
  "text_size": null,
  "text_bold": false,
  "step_style": "filled",
  "step_custom": false,
  "highlight_style": "rect",
  "polygon_sides": 6,
  "rotate": 0.0,
  "mosaic_style": "classic",
  "mosaic_cell": 0.0,
  "from": [
    0.22,
    0.52
  ],
  "to": [
    0.72,
    0.32
  ],
  "points": [
    [
      0.5,
      0.25
    ]
  ],
  "dashed": false,
  "stroke_style": "solid",
  "arrow_head": "open",
  "both_ends": false,
  "path_kind": "straight",
  "stroke_motion": "static",
  "stroke_reverse": false,
  "stroke_loop": true,
  "stroke_speed": 0.45,
  "fade_in_ms": 0,
  "fade_out_ms": 0
})";
  EXPECT_EQ(write(l), want);
}

TEST(LayerWire, WriteReadWriteIsByteIdenticalForEveryMode) {
  std::vector<OverlayLayer> layers;
  for (std::size_t m = 0; m < OVERLAY_MODE_COUNT; ++m) {
    layers.push_back(OverlayLayer::for_mode(static_cast<OverlayMode>(m)));
  }
  layers.push_back(rich_layer());
  OverlayLayer odd = OverlayLayer::for_mode(OverlayMode::pen);
  odd.rotate = 540;  // stored layers are not clamped
  odd.size = 1e-7f;
  odd.stroke_px = 16777216;
  odd.content_mut().points = {{-0.0f, 1e13f}};
  layers.push_back(odd);
  for (const OverlayLayer& layer : layers) {
    const std::string first = write(layer);
    SCOPED_TRACE(first);
    const OverlayLayer back = read(first);
    EXPECT_EQ(write(back), first);
    EXPECT_EQ(back, layer);
    EXPECT_EQ(back.has_content(), layer.has_content() && !layer.content().is_default());
  }
}

TEST(LayerWire, ContentOnlyWhenSomeValueDiffers) {
  // A text layer keeps its content; a box has none, and default content is not stored as such.
  EXPECT_EQ(read(write(OverlayLayer::for_mode(OverlayMode::text))).content().text, "Text");
  EXPECT_FALSE(read(write(OverlayLayer::for_mode(OverlayMode::box))).has_content());
  EXPECT_FALSE(read(write(OverlayLayer::for_mode(OverlayMode::arrow))).has_content());

  const char* creating[] = {
      R"({"text": "a"})",
      R"({"font": "Mono"})",
      R"({"points": [[0, 0]]})",
      R"({"text_size": 12})",
      R"({"text_bg_color": "x"})",
      R"({"text_color": "#fff"})",
      R"({"text_bg_radius_px": 0})",
      R"({"blur_radius": 3})",
      R"({"magnify": 2})",
      R"({"text_tail": [0.1, 0.2]})",
      R"({"text_bold": true})",
      R"({"step_custom": true})",
      R"({"step_style": "outline"})",
      R"({"highlight_style": "soft"})",
      R"({"mosaic_style": "dots"})",
      R"({"mosaic_cell": 4})",
      R"({"from": [0.22, 0.5]})",
      R"({"to": [0.7, 0.32]})",
  };
  for (const char* text : creating) {
    EXPECT_TRUE(read(text).has_content()) << text;
  }
  const char* not_creating[] = {
      R"({"text": "", "font": "", "points": [], "text_size": null, "text_color": null})",
      R"({"from": [0.22, 0.52], "to": [0.72, 0.32], "mosaic_cell": 0, "step_style": "filled"})",
      R"({"from": [0.2200000001, 0.52]})",  // the same 32-bit float
  };
  for (const char* text : not_creating) {
    EXPECT_FALSE(read(text).has_content()) << text;
  }
}

TEST(LayerWire, ColoursArrowHeadsAndUnclampedValues) {
  OverlayLayer clear;
  clear.color = OverlayColor::transparent();
  const std::string text = write(clear);
  EXPECT_NE(text.find("\"color\": \"#00000000\""), std::string::npos);
  EXPECT_TRUE(read(text).color.is_transparent());

  EXPECT_EQ(read(R"({"color": "nonsense"})").color, OverlayColor{0});
  EXPECT_EQ(read(R"({"color": " #abc "})").color, OverlayColor{0xAABBCC});
  EXPECT_EQ(read(R"({"text_color": "red"})").content().text_color, OverlayColor{0});
  EXPECT_FALSE(read(R"({"text_color": null})").content().text_color.has_value());
  EXPECT_EQ(read(R"({"text_bg_color": "#00000000"})").content().text_bg_color,
            OverlayColor::transparent());

  const OverlayLayer both = read(R"({"arrow_head": "both", "both_ends": false})");
  EXPECT_TRUE(both.both_ends);
  EXPECT_EQ(both.arrow_head, OverlayArrowHead::both);
  EXPECT_NE(write(both).find("\"both_ends\": true"), std::string::npos);

  const OverlayLayer turned = read(R"({"rotate": 540, "size": 7, "polygon_sides": 0})");
  EXPECT_EQ(turned.rotate, 540.0f);
  EXPECT_EQ(turned.size, 7.0f);
  EXPECT_EQ(turned.polygon_sides, 0);
  EXPECT_EQ(OverlayLayer::clamped(turned).rotate, -180.0f);

  // The positional form, and enumerations given as one-key objects.
  const OverlayLayer positional = read(R"([false, {"square": null}, [0.1, 0.2], 0.5])");
  EXPECT_FALSE(positional.enabled);
  EXPECT_EQ(positional.shape, OverlayShape::square);
  EXPECT_EQ(positional.center, (OverlayPoint{0.1f, 0.2f}));
  EXPECT_EQ(positional.size, 0.5f);
  EXPECT_FLOAT_EQ(positional.opacity, 0.55f);
}

TEST(LayerWire, BadStoredLayersFail) {
  struct Case {
    const char* text;
    const char* error_start;
  };
  const Case cases[] = {
      {R"({"polygon_sides": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"fade_in_ms": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"fade_out_ms": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"shape": "Circle"})", "unknown variant `Circle`, expected one of `circle`"},
      {R"({"stroke_motion": "moving"})", "unknown variant `moving`, expected `static` or `march`"},
      {R"({"path_kind": 1})", "expected value"},
      {R"({"size": null})", "invalid type: null, expected f32"},
      {R"({"center": [0.5]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"color": 0})", "invalid type: integer `0`, expected a string"},
      {R"({"enabled": true, "enabled": true})", "duplicate field `enabled`"},
      {R"("layer")", "invalid type: string \"layer\", expected struct OverlayLayerWire"},
      {R"({"size": 0.5)", "EOF while parsing an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error(c.text).rfind(c.error_start, 0), 0u) << read_error(c.text);
  }
  // The positional form holds 41 values at most.
  const std::string full =
      R"([true, "circle", [0.5, 0.5], 0.36, 1, 0.55, 0, null, 0.16, "#000000", 8, "", null, )"
      R"(false, null, null, null, "filled", false, "rect", "", 6, 0, "classic", 0, null, null, )"
      R"([0.22, 0.52], [0.72, 0.32], [], false, "solid", "open", false, "straight", "static", )"
      R"(false, true, 0.45, 0, 7])";
  EXPECT_EQ(read(full).fade_out_ms, 7u);
  EXPECT_NE(read_error(full.substr(0, full.size() - 1) + ", 1]").find("trailing characters"),
            std::string::npos);
  // Keys it does not know are skipped.
  EXPECT_EQ(read(R"({"mode": "box", "extra": {"deep": [1, {"x": null}]}, "size": 0.5})").size,
            0.5f);
}

// One number too large for 32 bits must not refuse the whole layer (and with it a package): it
// reads as the largest finite float of its sign, which is written and read back unchanged.
TEST(LayerWire, FloatsBeyondThe32BitRangeReadAsTheLargestFinite) {
  constexpr float kMax = std::numeric_limits<float>::max();
  OverlayLayer layer = read(R"({"size": 1e39, "opacity": -1e300, "center": [0.25, 1e39]})");
  EXPECT_EQ(layer.size, kMax);
  EXPECT_EQ(layer.center.y, kMax);
  EXPECT_EQ(layer.center.x, 0.25f);
  OverlayLayer again = read(write(layer));
  EXPECT_EQ(again.size, kMax);
  EXPECT_EQ(write(again), write(layer));
  auto wire = json::from_json<OverlayLayerWire>(R"({"opacity": -1e39})");
  ASSERT_TRUE(wire.ok());
  EXPECT_EQ(wire->opacity, -kMax);
}

TEST(LayerWire, NonFiniteValuesNeverReachTheStoredText) {
  OverlayLayer l = rich_layer();
  l.size = NaN;
  l.center = {INF, 0.5f};
  l.rotate = -INF;
  l.stroke_speed = NaN;
  OverlayContent& c = l.content_mut();
  c.text_size = NaN;
  c.magnify = INF;
  c.text_bg_radius_px = NaN;
  c.text_tail = OverlayPoint{NaN, 0};
  c.from = {NaN, 0.3f};
  c.points = {{0.1f, NaN}, {0.4f, 0.5f}};
  c.mosaic_cell = INF;
  const std::string text = write(l);
  // Only the two keys written as null for an absent value carry null.
  std::size_t nulls = 0;
  for (std::size_t at = text.find("null"); at != std::string::npos;
       at = text.find("null", at + 1)) {
    ++nulls;
  }
  EXPECT_EQ(nulls, 1u) << text;  // text_size; blur_radius stays present
  const OverlayLayer back = read(text);
  EXPECT_FLOAT_EQ(back.size, 0.36f);
  EXPECT_EQ(back.center, (OverlayPoint{0.5f, 0.5f}));
  EXPECT_EQ(back.rotate, 0.0f);
  EXPECT_FALSE(back.content().magnify.has_value());
  EXPECT_FALSE(back.content().text_tail.has_value());
  EXPECT_EQ(back.content().from, (OverlayPoint{0.22f, 0.3f}));
  EXPECT_EQ(back.content().points, (std::vector<OverlayPoint>{{0.4f, 0.5f}}));
  EXPECT_EQ(back.content().mosaic_cell, 0.0f);
  EXPECT_EQ(write(back), text);

  // A stored form built by hand with non-finite numbers converts to a finite layer.
  OverlayLayerWire w;
  w.opacity = NaN;
  w.text_size = INF;
  w.to = {0.5f, NaN};
  const OverlayLayer from_w(w);
  EXPECT_FLOAT_EQ(from_w.opacity, 0.55f);
  EXPECT_FALSE(from_w.content().text_size.has_value());
  EXPECT_EQ(from_w.content().to, (OverlayPoint{0.5f, 0.32f}));
}

TEST(LayerWire, EnumerationNames) {
  using json::enum_name;
  const auto names = [](auto first, std::size_t count) {
    using E = decltype(first);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
      const auto e = static_cast<E>(i);
      out.emplace_back(enum_name(e));
      EXPECT_EQ(json::enum_from_name<E>(out.back()), e);
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(OverlayMode{}, 13),
            (V{"mask", "highlight", "arrow", "box", "outline", "circle", "text", "mosaic",
               "highlighter", "step", "blur", "pen", "magnifier"}));
  EXPECT_EQ(names(OverlayShape{}, 6),
            (V{"circle", "rounded_rect", "rectangle", "square", "ellipse", "polygon"}));
  EXPECT_EQ(names(OverlayArrowHead{}, 8),
            (V{"none", "open", "filled", "both", "stick", "diamond", "circle", "taper"}));
  EXPECT_EQ(names(OverlayStrokeStyle{}, 7), (V{"solid", "dashed", "dotted", "dash_dot", "long_dash",
                                               "short_dash", "dash_dot_dot"}));
  EXPECT_EQ(names(OverlayPathKind{}, 2), (V{"straight", "curved"}));
  EXPECT_EQ(names(OverlayStrokeMotion{}, 2), (V{"static", "march"}));
  EXPECT_EQ(names(OverlayStepStyle{}, 4), (V{"filled", "outline", "square", "square_outline"}));
  EXPECT_EQ(names(OverlayHighlightStyle{}, 5),
            (V{"rect", "marker", "chisel", "soft", "spotlight"}));
  EXPECT_EQ(names(OverlayMosaicStyle{}, 8), (V{"classic", "dots", "stripes", "frost", "brick",
                                               "solid", "blur_smooth", "blur_secure"}));
  EXPECT_EQ(names(StepNumberFormat{}, 5),
            (V{"decimal", "upper_alpha", "lower_alpha", "upper_roman", "lower_roman"}));
  // Both read paths of a step format, as the package and the settings read it.
  EXPECT_EQ(json::from_json<StepNumberFormat>(R"({"lower_roman": null})").value(),
            StepNumberFormat::lower_roman);
  EXPECT_EQ(json::from_value<StepNumberFormat>(json::Value::string("upper_alpha")).value(),
            StepNumberFormat::upper_alpha);
}

}  // namespace
}  // namespace vexil_app::overlay
