// Event lines of older recording bundles: the accepted forms and the errors of each cause.
#include "vexil_app/project/capture_event.h"

#include <gtest/gtest.h>

#include <string>

#include "vexil_core/json/writer.h"
#include "vexil_core/testing/random_gen.h"

namespace vexil_app::project {
namespace {

CaptureEvent read_ok(std::string_view line) {
  auto r = capture_event_from_json_line(line);
  EXPECT_TRUE(r.ok()) << line << ": " << (r.ok() ? "" : r.error().to_string());
  return r.ok() ? *r : CaptureEvent{};
}

TEST(CaptureEventLine, ReadsEveryKindInObjectAndArrayForm) {
  struct Case {
    const char* line;
    CaptureEvent event;
  };
  const Case cases[] = {
      {R"({"t_ms": 1500, "x": 3, "y": 4, "type": "cursor_move"})", CursorMove{1500, 3.0, 4.0}},
      {R"({"type": "cursor_move", "t_ms": 0, "x": -1.5, "y": 1e3})", CursorMove{0, -1.5, 1000.0}},
      {R"(["cursor_move", 7, 1.25, 2])", CursorMove{7, 1.25, 2.0}},
      {R"({"type": "click", "t_ms": 9, "x": 1, "y": 2, "button": "middle"})",
       Click{9, 1, 2, MouseButton::Middle}},
      {R"({"type": "click", "t_ms": 9, "x": 1, "y": 2, "button": {"right": null}})",
       Click{9, 1, 2, MouseButton::Right}},
      {R"({"type": "click", "t_ms": 9, "x": 1, "y": 2, "button": {"left": {}}})",
       Click{9, 1, 2, MouseButton::Left}},
      {R"(["click", 18446744073709551615, 0.5, 0.25, "right"])",
       Click{18446744073709551615ull, 0.5, 0.25, MouseButton::Right}},
      {R"({"type": "key_press", "t_ms": 20, "key": "command"})", KeyPress{20, "command"}},
      {R"(["key_press", 20, "command"])", KeyPress{20, "command"}},
      // Keys a kind lacks are dropped, also fields of other kinds and arrays of modifiers.
      {R"({"type": "key_press", "t_ms": 5, "key": "a", "x": 3, "mods": ["shift", {"n": [1]}]})",
       KeyPress{5, "a"}},
      {R"({"type": "key_press", "x": 1, "x": 2, "t_ms": 5, "key": "\u00e9"})",
       KeyPress{5, "\xc3\xa9"}},
      {" \t{\"type\":\"key_press\",\"t_ms\":1,\"key\":\"\"}  \r", KeyPress{1, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_ok(c.line), c.event) << c.line;
  EXPECT_EQ(event_t_ms(read_ok(R"(["key_press", 42, "b"])")), 42u);
}

TEST(CaptureEventLine, ErrorsByCause) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {R"({"t_ms": 1, "x": 1, "y": 2})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type": "click", "type": "click", "t_ms": 1})", "duplicate field `type`"},
      {R"({"type": "scroll", "t_ms": 1})",
       "unknown variant `scroll`, expected one of `cursor_move`, `click`, `key_press`"},
      {R"({"type": "Click", "t_ms": 1})",
       "unknown variant `Click`, expected one of `cursor_move`, `click`, `key_press`"},
      {R"({"type": 1, "t_ms": 1})", "invalid type: integer `1`, expected variant identifier"},
      {R"([null, 1])", "invalid type: null, expected variant identifier"},
      {R"("cursor_move")",
       "invalid type: string \"cursor_move\", expected internally tagged enum CaptureEvent"},
      {"12", "invalid type: integer `12`, expected internally tagged enum CaptureEvent"},
      {R"({"type": "key_press", "t_ms": 5})", "missing field `key`"},
      {R"({"type": "click", "x": 1, "button": "left"})", "missing field `t_ms`"},
      {R"({"type": "click", "t_ms": 1, "x": 1, "button": "left"})", "missing field `y`"},
      {R"({"type": "cursor_move", "t_ms": 1, "x": 1, "x": 2, "y": 3})", "duplicate field `x`"},
      {R"({"type": "cursor_move", "t_ms": -5, "x": 1, "y": 3})",
       "invalid value: integer `-5`, expected u64"},
      {R"({"type": "cursor_move", "t_ms": 12.0, "x": 1, "y": 3})",
       "invalid type: floating point `12.0`, expected u64"},
      {R"({"type": "cursor_move", "t_ms": 1500.0, "x": 1, "y": 3})",
       "invalid type: floating point `1500.0`, expected u64"},
      {R"({"type": "cursor_move", "t_ms": 18446744073709551616, "x": 1, "y": 3})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {R"({"type": "cursor_move", "t_ms": 1, "x": "1", "y": 3})",
       "invalid type: string \"1\", expected f64"},
      {R"({"type": "key_press", "t_ms": 1, "key": 5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"type": "click", "t_ms": 1, "x": 1, "y": 2, "button": "Left"})",
       "unknown variant `Left`, expected one of `left`, `right`, `middle`"},
      {R"({"type": "click", "t_ms": 1, "x": 1, "y": 2, "button": 1})",
       "invalid type: integer `1`, expected string or map"},
      {R"({"type": "click", "t_ms": 1, "x": 1, "y": 2, "button": null})",
       "invalid type: null, expected string or map"},
      {R"({"type": "click", "t_ms": 1, "x": 1, "y": 2, "button": {"left": null, "right": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"type": "click", "t_ms": 1, "x": 1, "y": 2, "button": {}})",
       "invalid value: map, expected map with a single key"},
      // A name given twice is two keys, as written.
      {R"({"type": "click", "t_ms": 1, "x": 1, "y": 2, "button": {"left": null, "left": null}})",
       "invalid value: map, expected map with a single key"},
      {R"(["click", 1, 1, 2, {"right": {}, "right": {}}])",
       "invalid value: map, expected map with a single key"},
      {R"({"type": "click", "t_ms": 1, "x": 1, "y": 2, "button": {"left": 1}})",
       "invalid type: integer `1`, expected unit"},
      {R"(["cursor_move", 1, 2])",
       "invalid length 2, expected struct variant CaptureEvent::CursorMove with 3 elements"},
      {R"(["click", 1, 2, 3])",
       "invalid length 3, expected struct variant CaptureEvent::Click with 4 elements"},
      {R"(["key_press"])",
       "invalid length 0, expected struct variant CaptureEvent::KeyPress with 2 elements"},
      {R"(["key_press", 1, "a", "b"])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["key_press", "a", 1])", "invalid type: string \"a\", expected u64"},
      {R"({"type": "key_press", "t_ms": 1, "key": "a"} x)", "trailing characters"},
      {R"({"type": "key_press", "t_ms": 1, "key": "a"}{})", "trailing characters"},
      {R"({"type": "cursor_move", "t_ms": 1, "x": 1, "y)", "EOF while parsing a string"},
      {R"({"type": "cursor_move", "t_ms": 1, "x": 1, "y": [)", "EOF while parsing a list"},
      {"", "EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    auto r = capture_event_from_json_line(c.line);
    ASSERT_FALSE(r.ok()) << c.line;
    EXPECT_EQ(r.error().message, c.message) << c.line;
    EXPECT_TRUE(r.error().has_position()) << c.line;
  }
}

TEST(CaptureEventLine, NestingStopsAtTheRecursionLimit) {
  auto nested = [](int levels) {
    std::string held(static_cast<size_t>(levels - 1), '[');
    held += std::string(static_cast<size_t>(levels - 1), ']');
    return R"({"type": "key_press", "t_ms": 1, "key": "a", "deep": )" + held + "}";
  };
  EXPECT_TRUE(capture_event_from_json_line(nested(127)).ok());
  auto r = capture_event_from_json_line(nested(128));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
}

// An event written as a line the way older bundles held it.
std::string write_line(const CaptureEvent& e) {
  vexil_core::json::Writer w;
  w.begin_object();
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        w.key("type");
        if constexpr (std::is_same_v<T, CursorMove>) {
          w.string("cursor_move");
        } else if constexpr (std::is_same_v<T, Click>) {
          w.string("click");
        } else {
          w.string("key_press");
        }
        w.key("t_ms");
        w.u64(v.t_ms);
        if constexpr (std::is_same_v<T, KeyPress>) {
          w.key("key");
          w.string(v.key);
        } else {
          w.key("x");
          w.f64(v.x);
          w.key("y");
          w.f64(v.y);
          if constexpr (std::is_same_v<T, Click>) {
            w.key("button");
            w.string(v.button == MouseButton::Left    ? "left"
                     : v.button == MouseButton::Right ? "right"
                                                      : "middle");
          }
        }
      },
      e);
  w.end_object();
  return w.finish();
}

TEST(CaptureEventLine, RandomEventsSurviveWritingAndReading) {
  vexil_core::testing::RandomGen g(20261214);
  for (int i = 0; i < 10000; ++i) {
    CaptureEvent e;
    const uint64_t t = g.integer<uint64_t>();
    switch (g.below(3)) {
      case 0:
        e = CursorMove{t, g.finite_double(), g.finite_double()};
        break;
      case 1:
        e = Click{t, g.finite_double(), g.finite_double(), g.pick<MouseButton>(3)};
        break;
      default:
        e = KeyPress{t, g.text()};
        break;
    }
    const std::string text = write_line(e);
    auto back = capture_event_from_json_line(text);
    ASSERT_TRUE(back.ok()) << text << ": " << back.error().to_string();
    ASSERT_EQ(write_line(*back), text);
  }
}

}  // namespace
}  // namespace vexil_app::project
