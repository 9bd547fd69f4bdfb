// Both read paths on small records: the forms accepted and the exact error messages.
#include <gtest/gtest.h>

#include <limits>

#include "vexil_core/json/json.h"

namespace demo {

struct CaptureRect {
  double x = 0, y = 0, width = 0, height = 0;
};
constexpr auto json_record(vexil_core::json::Tag<CaptureRect>) {
  using namespace vexil_core::json;
  return record<CaptureRect>("CaptureRect", required("x", &CaptureRect::x),
                             required("y", &CaptureRect::y), required("width", &CaptureRect::width),
                             required("height", &CaptureRect::height));
}

enum class Corner { TopLeft, TopRight, BottomLeft };
inline const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<Corner>) {
  static const vexil_core::json::EnumTable table{"top_left", "top_right", "bottom_left"};
  return table;
}
enum class Pair { A, B };
inline const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<Pair>) {
  static const vexil_core::json::EnumTable table{"a", "b"};
  return table;
}
enum class Lang { Hans, En, Hant };
inline const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<Lang>) {
  static const vexil_core::json::EnumTable table{{"zh-hans", "en", "zh-hant"},
                                                 {{"zh", 0},
                                                  {"zh-CN", 0},
                                                  {"zh-hans", 0},
                                                  {"en", 1},
                                                  {"zh-Hant", 2},
                                                  {"zh-TW", 2},
                                                  {"zh-hant", 2}}};
  return table;
}

struct Prefs {
  uint32_t count = 3;
  std::optional<std::string> label;
  float scale = 1.5f;
  std::vector<std::string> tags;
  Corner corner = Corner::TopRight;
  std::optional<Corner> other;
  bool on = false;
  uint8_t small = 0;
  int32_t offset = 0;
  std::pair<float, float> center{0.5f, 0.5f};
};
constexpr auto json_record(vexil_core::json::Tag<Prefs>) {
  using namespace vexil_core::json;
  return record<Prefs>("Prefs", field("count", &Prefs::count), field("label", &Prefs::label),
                       field("scale", &Prefs::scale), field("tags", &Prefs::tags),
                       field("corner", &Prefs::corner), field("other", &Prefs::other),
                       field("on", &Prefs::on).skip_if(is_false), field("small", &Prefs::small),
                       field("offset", &Prefs::offset), field("center", &Prefs::center));
}

struct Named {
  std::string name;
  uint32_t n = 7;
};
constexpr auto json_record(vexil_core::json::Tag<Named>) {
  using namespace vexil_core::json;
  return record<Named>("Named", required("name", &Named::name), field("n", &Named::n));
}

// A flag that is true in a new record but false when a present object lacks its key.
struct Flagged {
  bool migrated = true;
  uint32_t n = 1;
};
inline bool read_as_false() { return false; }
constexpr auto json_record(vexil_core::json::Tag<Flagged>) {
  using namespace vexil_core::json;
  return record<Flagged>(
      "Flagged", field("migrated", &Flagged::migrated).skip_if(is_false).default_to(&read_as_false),
      field("n", &Flagged::n));
}

}  // namespace demo

namespace vexil_core::json {
namespace {

using demo::CaptureRect;
using demo::Corner;
using demo::Named;
using demo::Prefs;

template <class T>
std::string text_error(std::string_view text) {
  auto r = from_json<T>(text);
  EXPECT_FALSE(r.ok()) << text;
  return r.ok() ? std::string() : r.error().to_string();
}

template <class T>
std::string value_error(std::string_view text) {
  auto v = parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  auto r = from_value<T>(*v);
  EXPECT_FALSE(r.ok()) << text;
  return r.ok() ? std::string() : r.error().to_string();
}

TEST(JsonRead, RecordsFromObjectsAndArraysOnBothPaths) {
  for (std::string_view text :
       {R"({"y": 2, "x": 1, "width": 3, "height": 4, "extra": {"deep": [1, [2, {"a": null}]]}})",
        "[1, 2, 3, 4]"}) {
    auto t = from_json<CaptureRect>(text);
    ASSERT_TRUE(t.ok()) << t.error().to_string();
    EXPECT_EQ(t->x, 1);
    EXPECT_EQ(t->height, 4);
    auto v = from_value<CaptureRect>(parse_value(text).value());
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->width, 3);
  }
  // All-default records read from {} and [].
  for (std::string_view text : {"{}", "[]"}) {
    auto p = from_json<Prefs>(text);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->count, 3u);
    EXPECT_EQ(p->corner, Corner::TopRight);
  }
}

TEST(JsonRead, ScalarRules) {
  EXPECT_EQ(text_error<Prefs>(R"({"count": 8.0})"),
            "invalid type: floating point `8.0`, expected u32 at line 1 column 13");
  EXPECT_EQ(text_error<Prefs>(R"({"count": -1})"),
            "invalid value: integer `-1`, expected u32 at line 1 column 12");
  EXPECT_EQ(text_error<Prefs>(R"({"small": 256})"),
            "invalid value: integer `256`, expected u8 at line 1 column 13");
  EXPECT_EQ(text_error<Prefs>(R"({"offset": 2147483648})"),
            "invalid value: integer `2147483648`, expected i32 at line 1 column 21");
  EXPECT_EQ(text_error<Prefs>(R"({"count": "3"})"),
            "invalid type: string \"3\", expected u32 at line 1 column 13");
  EXPECT_EQ(text_error<Prefs>(R"({"count": null})"),
            "invalid type: null, expected u32 at line 1 column 14");
  EXPECT_EQ(text_error<Prefs>(R"({"on": 1})"),
            "invalid type: integer `1`, expected a boolean at line 1 column 8");
  EXPECT_EQ(value_error<Prefs>(R"({"count": 8.0})"),
            "invalid type: floating point `8.0`, expected u32");
  EXPECT_EQ(value_error<Prefs>(R"({"count": -1})"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(value_error<Prefs>(R"({"tags": "x"})"),
            "invalid type: string \"x\", expected a sequence");
  // Integers read into floats; a 32-bit field takes the nearest float.
  EXPECT_EQ(from_json<Prefs>(R"({"scale": 7})")->scale, 7.0f);
  EXPECT_EQ(from_value<Prefs>(parse_value(R"({"scale": 7})").value())->scale, 7.0f);
  EXPECT_EQ(from_json<Prefs>(R"({"scale": 0.1})")->scale, 0.1f);
  // A number beyond the 32-bit range reads as the largest finite float of its sign (never as
  // infinity), on both paths, and is written so that it reads back the same.
  constexpr float kMax = std::numeric_limits<float>::max();
  for (auto [text, want] : {std::pair{R"({"scale": 1e39})", kMax},
                            {R"({"scale": -1e39})", -kMax},
                            {R"({"scale": 3.4028236e38})", kMax},
                            {R"({"scale": 1e308})", kMax}}) {
    auto t = from_json<Prefs>(text);
    ASSERT_TRUE(t.ok()) << text;
    EXPECT_EQ(t->scale, want) << text;
    auto v = from_value<Prefs>(parse_value(text).value());
    ASSERT_TRUE(v.ok()) << text;
    EXPECT_EQ(v->scale, want) << text;
    auto again = from_json<Prefs>(to_json(*t).value());
    ASSERT_TRUE(again.ok()) << text;
    EXPECT_EQ(again->scale, want) << text;
  }
  // A 64-bit field keeps its own range.
  EXPECT_EQ(text_error<CaptureRect>(R"({"x": 1e400, "y": 0, "width": 0, "height": 0})"),
            "number out of range at line 1 column 11");
  // A minus-signed integer literal is an integer: "-0" is 0 in an unsigned field on both paths;
  // only a fraction or an exponent makes a float.
  EXPECT_EQ(from_json<Prefs>(R"({"count": -0})")->count, 0u);
  EXPECT_EQ(from_value<Prefs>(parse_value(R"({"count": -0})").value())->count, 0u);
  EXPECT_EQ(from_json<Prefs>(R"({"offset": -0})")->offset, 0);
  EXPECT_EQ(text_error<Prefs>(R"({"count": -0.0})"),
            "invalid type: floating point `-0.0`, expected u32 at line 1 column 14");
  EXPECT_EQ(value_error<Prefs>(R"({"count": -0e0})"),
            "invalid type: floating point `-0.0`, expected u32");
  // null is a value: a default applies only to a missing key.
  EXPECT_EQ(value_error<Prefs>(R"({"scale": null})"), "invalid type: null, expected f32");
  EXPECT_FALSE(from_json<Prefs>(R"({"label": null})")->label.has_value());
}

TEST(JsonRead, DuplicateKeys) {
  EXPECT_EQ(text_error<Prefs>("{\"count\": 1,\n \"count\": 2}"),
            "duplicate field `count` at line 2 column 8");
  // The value tree keeps the later value in the first key's place.
  auto tree = parse_value(R"({"k": 1, "j": 2, "k": 3})").value();
  ASSERT_EQ(tree.as_object().size(), 2u);
  EXPECT_EQ(tree.as_object()[0].key, "k");
  EXPECT_EQ(tree.as_object()[0].value.as_u64(), 3u);
  EXPECT_EQ(from_value<Prefs>(parse_value(R"({"count": 1, "count": 9})").value())->count, 9u);
}

TEST(JsonRead, MissingAndPositionalFields) {
  EXPECT_EQ(text_error<Named>(R"({"n": 1})"), "missing field `name` at line 1 column 8");
  EXPECT_EQ(value_error<Named>(R"({"n": 1})"), "missing field `name`");
  EXPECT_EQ(text_error<Named>("[]"),
            "invalid length 0, expected struct Named with 2 elements at line 1 column 2");
  EXPECT_EQ(value_error<CaptureRect>("[]"),
            "invalid length 0, expected struct CaptureRect with 4 elements");
  EXPECT_EQ(value_error<CaptureRect>("[1, 2]"),
            "invalid length 2, expected struct CaptureRect with 4 elements");
  // Fields with defaults may be left off the end of a positional array.
  auto named = from_json<Named>(R"(["x"])");
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(named->n, 7u);
  // One element too many.
  EXPECT_EQ(text_error<CaptureRect>("[1, 2, 3, 4, 5]"), "trailing characters at line 1 column 14");
  EXPECT_EQ(value_error<CaptureRect>("[1, 2, 3, 4, 5]"),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(text_error<CaptureRect>(R"("r")"),
            "invalid type: string \"r\", expected struct CaptureRect at line 1 column 3");
  EXPECT_EQ(value_error<CaptureRect>("true"),
            "invalid type: boolean `true`, expected struct CaptureRect");
}

TEST(JsonRead, MissingKeyDefaultThatDiffersFromTheNewRecord) {
  EXPECT_TRUE(demo::Flagged{}.migrated);
  EXPECT_FALSE(from_json<demo::Flagged>("{}")->migrated);
  EXPECT_FALSE(from_value<demo::Flagged>(parse_value(R"({"n": 2})").value())->migrated);
  EXPECT_FALSE(from_json<demo::Flagged>("[]")->migrated);
  EXPECT_TRUE(from_json<demo::Flagged>(R"({"migrated": true})")->migrated);
  EXPECT_EQ(to_json(demo::Flagged{}).value(), "{\n  \"migrated\": true,\n  \"n\": 1\n}");
  EXPECT_EQ(to_json(demo::Flagged{false, 1}).value(), "{\n  \"n\": 1\n}");
}

TEST(JsonRead, Tuples) {
  EXPECT_EQ(value_error<Prefs>(R"({"center": [1]})"),
            "invalid length 1, expected a tuple of size 2");
  EXPECT_EQ(value_error<Prefs>(R"({"center": [1, 2, 3]})"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(text_error<Prefs>(R"({"center": [1, 2, 3]})"),
            "trailing characters at line 1 column 19");
  EXPECT_EQ(text_error<Prefs>(R"({"center": 1})"),
            "invalid type: integer `1`, expected a tuple of size 2 at line 1 column 12");
}

TEST(JsonRead, EnumerationsOnBothPaths) {
  EXPECT_EQ(from_json<Prefs>(R"({"corner": {"bottom_left": null}})")->corner, Corner::BottomLeft);
  EXPECT_EQ(from_value<Prefs>(parse_value(R"({"corner": {"bottom_left": null}})").value())->corner,
            Corner::BottomLeft);
  EXPECT_EQ(text_error<Prefs>(R"({"corner": {"top_left": 1}})"),
            "invalid type: integer `1`, expected unit at line 1 column 25");
  EXPECT_EQ(value_error<Prefs>(R"({"corner": {"top_left": 1}})"),
            "invalid type: integer `1`, expected unit");
  EXPECT_EQ(value_error<Prefs>(R"({"corner": {"top_left": null, "top_right": null}})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(value_error<Prefs>(R"({"corner": {}})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(value_error<Prefs>(R"({"corner": 3})"),
            "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(value_error<Prefs>(R"({"corner": null})"),
            "invalid type: null, expected string or map");
  EXPECT_FALSE(from_value<Prefs>(parse_value(R"({"other": null})").value())->other.has_value());
  EXPECT_EQ(text_error<Prefs>(R"({"corner": 3})"), "expected value at line 1 column 12");
  EXPECT_EQ(text_error<Prefs>(R"({"corner": {}})"), "expected value at line 1 column 13");
  EXPECT_EQ(text_error<Prefs>(R"({"corner": {3: null}})"),
            "key must be a string at line 1 column 13");

  // The unknown-variant list: one name, two names, three or more.
  EXPECT_EQ(text_error<Prefs>(R"({"corner": "Top_left"})"),
            "unknown variant `Top_left`, expected one of `top_left`, `top_right`, `bottom_left` at "
            "line 1 column 21");
  EXPECT_EQ(unknown_variant("c", std::vector<std::string_view>{"a"}),
            "unknown variant `c`, expected `a`");
  auto pair_err = from_json<demo::Pair>(R"("c")");
  EXPECT_EQ(pair_err.error().message, "unknown variant `c`, expected `a` or `b`");

  // Extra names read; the first name is written.
  EXPECT_EQ(from_json<demo::Lang>(R"("zh-TW")").value(), demo::Lang::Hant);
  EXPECT_EQ(to_json(demo::Lang::Hant).value(), R"("zh-hant")");
  EXPECT_EQ(to_json(from_json<demo::Lang>(R"("zh")").value()).value(), R"("zh-hans")");
}

TEST(JsonRead, WriteReadWriteIsByteIdentical) {
  Prefs p;
  p.count = 4000000000u;
  p.label = "é \"q\"";
  p.scale = 0.1f;
  p.tags = {"a", "b"};
  p.other = Corner::BottomLeft;
  p.on = true;
  p.offset = -7;
  p.center = {0.25f, 1e-7f};
  std::string first = to_json(p).value();
  EXPECT_EQ(first,
            "{\n  \"count\": 4000000000,\n  \"label\": \"é \\\"q\\\"\",\n  \"scale\": 0.1,\n"
            "  \"tags\": [\n    \"a\",\n    \"b\"\n  ],\n  \"corner\": \"top_right\",\n"
            "  \"other\": \"bottom_left\",\n  \"on\": true,\n  \"small\": 0,\n  \"offset\": -7,\n"
            "  \"center\": [\n    0.25,\n    1e-7\n  ]\n}");
  auto back = from_json<Prefs>(first);
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(to_json(*back).value(), first);
  auto via_tree = from_value<Prefs>(parse_value(first).value());
  ASSERT_TRUE(via_tree.ok());
  EXPECT_EQ(to_json(*via_tree).value(), first);
  // "on" is left out when false.
  EXPECT_EQ(to_json(Prefs{}).value().find("\"on\""), std::string::npos);
}

TEST(JsonRead, PathsThatAreNotUtf8CannotBeWritten) {
  Writer w;
  w.begin_object();
  w.key("recordings_folder");
  Codec<std::optional<std::filesystem::path>>::write(w, std::filesystem::path("/tmp/\xff"));
  EXPECT_TRUE(w.failed());
  EXPECT_EQ(w.error(), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace vexil_core::json
